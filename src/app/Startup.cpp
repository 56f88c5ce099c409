// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Startup.h"

#include "CompassVersion.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace Startup {
namespace {

// Qt's standard options, which the application object and its platform
// take off the command line: those of QGuiApplication, QApplication and the
// X11 platform. Each may be written with one dash or two.
struct QtOption {
    const char *name;
    bool takesValue;
};
constexpr QtOption QtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true},
    {"geometry", true}, {"title", true}, {"icon", true},
    {"style", true}, {"stylesheet", true}, {"session", true},
    {"display", true}, {"name", true}, {"visual", true},
    {"reverse", false}, {"widgetcount", false}, {"testability", false}, {"nograb", false}, {"dograb", false},
};
// Options Qt also takes as one word, the value after an equals sign.
constexpr const char *QtJoinedOptions[] = {"style=", "stylesheet=", "qmljsdebugger="};

const QtOption *FindQtOption(const char *name)
{
    for (const QtOption &option : QtOptions)
        if (std::strcmp(option.name, name) == 0)
            return &option;
    return nullptr;
}

bool IsQtJoinedOption(const char *name)
{
    for (const char *prefix : QtJoinedOptions)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

CommandLine Refusal(const QByteArray &complaint)
{
    CommandLine refused;
    refused.action = CommandLine::Refuse;
    refused.complaint = "Compass: " + complaint + " (see Compass --help)";
    return refused;
}

bool IsSet(const char *name)
{
    return std::getenv(name) != nullptr;
}

QByteArray Quoted(const QByteArray &text)
{
    return '"' + text + '"';
}

// Loads a display library as the platform plugin would; it stays loaded,
// since the plugin loads it next.
template <typename F>
F Lookup(const char *library, const char *function)
{
    void *handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    return handle ? reinterpret_cast<F>(dlsym(handle, function)) : nullptr;
}

bool XDisplayOpens(const QByteArray &display)
{
    static const auto connect = Lookup<decltype(&xcb_connect)>("libxcb.so.1", "xcb_connect");
    static const auto hasError = Lookup<decltype(&xcb_connection_has_error)>("libxcb.so.1", "xcb_connection_has_error");
    static const auto disconnect = Lookup<decltype(&xcb_disconnect)>("libxcb.so.1", "xcb_disconnect");
    if (!connect || !hasError || !disconnect)
        return false;
    xcb_connection_t *connection = connect(display.constData(), nullptr);
    const bool opened = hasError(connection) == 0;
    disconnect(connection);
    return opened;
}

// Connects as the Wayland platform does, to the socket that WAYLAND_DISPLAY
// names, or wayland-0, in XDG_RUNTIME_DIR.
bool WaylandDisplayOpens()
{
    struct wl_display;
    static const auto connect = Lookup<wl_display *(*)(const char *)>("libwayland-client.so.0", "wl_display_connect");
    static const auto disconnect = Lookup<void (*)(wl_display *)>("libwayland-client.so.0", "wl_display_disconnect");
    if (!connect || !disconnect)
        return false;
    wl_display *display = connect(nullptr);
    if (display)
        disconnect(display);
    return display != nullptr;
}

} // namespace

CommandLine ReadCommandLine(int argc, const char *const *argv)
{
    CommandLine line;
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-h" || argument == "--help") {
            help = true;
            continue;
        }
        if (argument == "-v" || argument == "--version") {
            version = true;
            continue;
        }
        if (!argument.startsWith('-') || argument == "-" || argument == "--")
            return Refusal("unexpected argument " + Quoted(argument));
        const char *name = argv[i] + (argument.startsWith("--") ? 2 : 1);
        if (IsQtJoinedOption(name))
            continue;
        const QtOption *option = FindQtOption(name);
        if (!option)
            return Refusal("unknown option " + Quoted(argument));
        if (!option->takesValue)
            continue;
        if (++i == argc)
            return Refusal("option " + Quoted(argument) + " needs a value");
        if (std::strcmp(name, "platform") == 0)
            line.platform = argv[i];
        else if (std::strcmp(name, "display") == 0)
            line.display = argv[i];
    }
    if (help)
        line.action = CommandLine::Help;
    else if (version)
        line.action = CommandLine::Version;
    return line;
}

QByteArray HelpText()
{
    return "Usage: Compass [OPTION]...\n"
           "Shows a compass whose dial or pointer turns to the heading typed or\n"
           "stepped in its heading field.\n"
           "\n"
           "Options:\n"
           "  -h, --help          show this help and exit\n"
           "  -v, --version       show the version and exit\n"
           "\n"
           "Qt's standard options are taken too, among them:\n"
           "  -platform NAME      the Qt platform to use: xcb, wayland, offscreen, ...\n"
           "  -display DISPLAY    the X display to open, instead of DISPLAY's\n"
           "  -style STYLE        the widget style, such as Fusion\n"
           "\n"
           "Environment:\n"
           "  DISPLAY             the X display to open\n"
           "  WAYLAND_DISPLAY     the Wayland display to open\n"
           "  QT_QPA_PLATFORM     the Qt platform to use, as -platform\n"
           "\n"
           "Exit status: 0 when the window is closed, 1 when no display can be\n"
           "opened, 2 when the command line is wrong.\n";
}

QByteArray VersionText()
{
    return "Compass " COMPASS_VERSION "\n";
}

QList<QByteArray> PlatformsToTry(const QByteArray &platformOption)
{
    QByteArray names = platformOption;
    if (names.isEmpty())
        names = qgetenv("QT_QPA_PLATFORM");
    // Qt's own choice: Wayland first where the session is one, then its
    // built-in default, X11.
    if (names.isEmpty())
        names = IsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
    QList<QByteArray> platforms;
    for (const QByteArray &entry : names.split(';'))
        if (!entry.isEmpty())
            platforms.append(entry.split(':').first());
    return platforms;
}

QByteArray UnreachableDisplay(const CommandLine &commandLine)
{
    const QByteArray display = commandLine.display.isEmpty() ? qgetenv("DISPLAY") : commandLine.display;
    QList<QByteArray> unopened;
    for (const QByteArray &platform : PlatformsToTry(commandLine.platform)) {
        if (platform == "xcb") {
            if (!display.isEmpty() && XDisplayOpens(display))
                return {};
            unopened.append(display.isEmpty() ? "X display (DISPLAY not set)" : "X display " + Quoted(display));
        } else if (platform.startsWith("wayland")) {
            // A socket handed over by the compositor can be taken only once.
            if (IsSet("WAYLAND_SOCKET") || WaylandDisplayOpens())
                return {};
            const QByteArray name = IsSet("WAYLAND_DISPLAY") ? qgetenv("WAYLAND_DISPLAY") : "wayland-0";
            unopened.append("Wayland display " + Quoted(name));
        } else {
            // Offscreen, VNC, framebuffers: no display to find beforehand.
            return {};
        }
    }
    if (display.isEmpty() && !IsSet("WAYLAND_DISPLAY"))
        return "Compass: no display found (set DISPLAY or WAYLAND_DISPLAY)";
    return "Compass: cannot open " + unopened.join(" or ");
}

QString TitleFromProgramFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

void SetApplicationRecord(const QString &programPath)
{
    // The name is the X11 window class, which the menu entry's
    // StartupWMClass must match under any file name the program runs as.
    QCoreApplication::setApplicationName(QStringLiteral("Compass"));
    QCoreApplication::setApplicationVersion(QStringLiteral(COMPASS_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral(COMPASS_COMPANY));
    // Qt keeps no title or file description of its own: properties of the
    // application object hold them.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->setProperty("title", TitleFromProgramFile(programPath));
        application->setProperty("description", QStringLiteral(COMPASS_DESCRIPTION));
    }
    // Wayland desktops match the window to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(COMPASS_APP_ID));
}

} // namespace Startup
