// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Shell.h"

#include <QStringList>
#include <QUrl>

// Stands in for the desktop's opener while it lives, and remembers every
// address it was asked to open, in order. It answers as it is told: a
// desktop without a browser answers false.
class StandInOpener {
public:
    explicit StandInOpener(bool answer = true)
        : m_previous(Shell::SetOpener([this, answer](const QUrl &url) {
              m_opened << url.toString();
              return answer;
          }))
    {
    }
    ~StandInOpener() { Shell::SetOpener(m_previous); }
    StandInOpener(const StandInOpener &) = delete;
    StandInOpener &operator=(const StandInOpener &) = delete;

    const QStringList &Opened() const { return m_opened; }
    void Forget() { m_opened.clear(); }

private:
    QStringList m_opened;
    Shell::Opener m_previous;
};
