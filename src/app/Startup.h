// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QSize>
#include <QString>

class QWidget;

// What the program's main block decides before and after the application
// object exists.
class QScreen;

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

// The platforms Qt has plugins for, by the names the plugins declare, read
// from the plugins' metadata without loading them; sorted.
QList<QByteArray> InstalledPlatforms();

// What the display check found. `platform`, where not empty, is the
// -platform value to give Qt: the platforms to try from the first that
// opens, where one before it would not (Qt would say so in lines of its
// own, or abort). `line` is the line to print: why the program cannot
// start when `usable` is false, else a note (the Wayland plugin missing
// where the X display is taken instead), or empty.
struct DisplayCheck {
    bool usable = true;
    QByteArray platform;
    QByteArray line;
    int xftDpi = 0; // the X display's Xft.dpi, where it is the one taken and sets one
};

// Opens and closes the display of each platform in turn, as the platform
// would: X11's through xcb, Wayland's through libwayland-client, among the
// `installed` platforms. Usable when one of them opens and can be painted
// on, or needs no display. Otherwise the line names what could not be
// opened, the platform that Qt has no plugin for, or the X display whose
// colours Qt cannot paint with: Qt aborts when no platform starts, and
// crashes painting on a display of too few colours.
DisplayCheck CheckDisplay(const CommandLine &commandLine, const QList<QByteArray> &installed);

// The line for an X display whose root window has `depth` bits and an
// xcb visual class of `visualClass`, empty where Qt paints on it: true
// colour of LeastColourDepth bits or more.
constexpr int LeastColourDepth = 15;
QByteArray UnpaintableColour(const QByteArray &display, int depth, int visualClass);

// Without XDG_RUNTIME_DIR, Qt says so on every start and makes a folder in
// the temporary folder (/tmp/runtime-USER) for its own use. The runtime
// folder a login session has, /run/user/UID, is taken where it is there
// and the user's alone; else a private folder of the user's cache is lent
// to Qt's start, until End or the end of this object: the window keeps
// nothing in it, and what the program starts finds the environment as it
// was.
class RuntimeFolder {
public:
    RuntimeFolder();
    ~RuntimeFolder() { End(); }
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

    void End();

private:
    QByteArray m_lent;
};

// The line for a QT_SCALE_FACTOR that Qt would take and cannot draw with:
// one not above 0, infinite or not a number. Empty for any other, and for
// text that is no number, which Qt ignores.
QByteArray UnusableScaleFactor();

// The screen resolutions the window is laid out for: below the least its
// text is under 6 pixels high and its controls run into each other; above
// the greatest the window outgrows the screens that have that resolution.
// A resolution outside, or none (infinite, not a number), is taken to the
// nearest of them.
constexpr int LeastPixelsPerInch = 48;
constexpr int GreatestPixelsPerInch = 288;
int BoundedPixelsPerInch(double logicalDotsPerInch);

// Qt scales its style's frames, margins and marks by its screen's
// resolution too: where the resolution Qt would take (QT_FONT_DPI, else the
// X display's `xftDpi`) lies outside the window's, the value to give Qt in
// QT_FONT_DPI, the nearest of the window's. Empty where Qt's is inside.
QByteArray BoundedQtResolution(int xftDpi);

// The line when the screen's scale leaves no window to show: the device
// pixels per logical one, `ratio`, would draw the window laid out at
// `pixelsPerInch` at fewer device pixels per inch than LeastPixelsPerInch,
// or the screen of `screen` logical pixels is too small for the window at
// that resolution. Before the window is made (`drawn` 0), a screen of under
// 4 x 3 inches at it is too small, since the window is about 7 x 5, and
// laying out at a ratio that leaves less would overflow; once it is made,
// fitted to the screen, where it is drawn at `drawn`, below the least.
// Empty otherwise.
QByteArray UnusableScale(double ratio, int pixelsPerInch, QSize screen, int drawn = 0);
// The same for the screen the window opens on, if there is one.
QByteArray UnusableScale(const QScreen *screen, int pixelsPerInch, int drawn = 0);

// Once the window exists: another client's destroying its X window ends the
// program with status 0, as closing it does.
void EndWithWindow(QWidget &window);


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
