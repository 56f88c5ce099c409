// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the program's main block decides before and after the application
// object exists.
namespace Startup {

// The command line, read before any display is opened. The program has
// options of its own only for help and version; Qt's standard options are
// recognised so that they can be passed on to the application object.
struct CommandLine {
    enum Action { Run, Help, Version, Refuse };
    Action action = Run;
    // Values of Qt's -platform and -display, empty when not given.
    QByteArray platform;
    QByteArray display;
    // For Refuse: the one line that says what was wrong.
    QByteArray complaint;
};

CommandLine ReadCommandLine(int argc, const char *const *argv);

// What --help and --version print, each ending in a newline.
QByteArray HelpText();
QByteArray VersionText();

// The Qt platforms the application object will try, in its order: the
// -platform option, else QT_QPA_PLATFORM, else Wayland where the session
// is one and then X11. Each name without the options after its colon.
QList<QByteArray> PlatformsToTry(const QByteArray &platformOption);

// Opens and closes the display of each platform in turn, as the platform
// would: X11's through xcb, Wayland's through libwayland-client. Empty when
// one of them opens or needs no display; otherwise the line to print, which
// names what could not be opened. Qt aborts when no platform starts.
QByteArray UnreachableDisplay(const CommandLine &commandLine);

// The application's title: the program file's name up to its first full
// stop, the first character as it is and the rest in lower case.
QString TitleFromProgramFile(const QString &path);

// Name, title, version, company, description and desktop entry name of the
// running application. The name, and so the window class, is "Compass"
// whatever file the program was started from.
void SetApplicationRecord(const QString &programPath);

} // namespace Startup
