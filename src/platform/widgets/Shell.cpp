// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Shell.h"

#include <QDesktopServices>

namespace Shell {
namespace {

// Opens addresses through one replaceable function, held for the whole program and set to the
// desktop's opener on first use.
bool OpenWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

Opener &Current()
{
    static Opener opener = OpenWithDesktop;
    return opener;
}

} // namespace

bool Open(const QUrl &url)
{
    return Current()(url);
}

Opener SetOpener(Opener opener)
{
    Opener previous = std::move(Current());
    // An empty function would throw when Open calls it, so the default takes its place.
    Current() = opener ? std::move(opener) : Opener(OpenWithDesktop);
    return previous;
}

} // namespace Shell
