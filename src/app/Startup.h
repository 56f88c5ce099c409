// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QFont>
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
// one of them opens and can be painted on, or needs no display; otherwise
// the line to print, which names what could not be opened, or the X
// display whose colours Qt cannot paint with. Qt aborts when no platform
// starts, and crashes painting on a display of too few colours.
QByteArray UnusableDisplay(const CommandLine &commandLine);

// The line for an X display whose root window has `depth` bits and an
// xcb visual class of `visualClass`, empty where Qt paints on it.
QByteArray UnpaintableColour(const QByteArray &display, int depth, int visualClass);

// Once the application object exists on X11: the end of the connection to
// the X display ends the program with one line and status 1, in place of
// the lines that Qt and Xlib print before they exit.
void EndWhenDisplayLost(const CommandLine &commandLine);

// The line to print when `font` has no face to draw with, as when no fonts
// are installed; empty when it has one.
QByteArray MissingFont(const QFont &font);

// The application's title: the program file's name up to its first full
// stop, the first character as it is and the rest in lower case.
QString TitleFromProgramFile(const QString &path);

// Name, title, version, company, description and desktop entry name of the
// running application. The name, and so the window class, is "Compass"
// whatever file the program was started from.
void SetApplicationRecord(const QString &programPath);

} // namespace Startup
