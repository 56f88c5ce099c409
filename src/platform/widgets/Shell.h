// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QUrl>

#include <functional>

// Opening a document or web page with the desktop's default application.
namespace Shell {

using Opener = std::function<bool(const QUrl &)>;

// Hands the address to the opener, QDesktopServices::openUrl unless replaced.
// Returns what the opener says; callers may ignore it.
bool Open(const QUrl &url);

// Replaces the opener, an empty one restoring the default, and returns the
// one it replaced.
Opener SetOpener(Opener opener);

} // namespace Shell
