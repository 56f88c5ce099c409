// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Startup.h"

#include "CompassVersion.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>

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

// The depth and visual class of the root window of the screen that the
// display name picks, which Qt's X11 platform paints its windows with; none
// when the display does not open.
struct RootVisual {
    int depth;
    int visualClass;
};

std::optional<RootVisual> OpenXDisplay(const QByteArray &display)
{
    static const struct Xcb {
        decltype(&xcb_connect) connect = Lookup<decltype(connect)>("libxcb.so.1", "xcb_connect");
        decltype(&xcb_connection_has_error) hasError = Lookup<decltype(hasError)>("libxcb.so.1", "xcb_connection_has_error");
        decltype(&xcb_disconnect) disconnect = Lookup<decltype(disconnect)>("libxcb.so.1", "xcb_disconnect");
        decltype(&xcb_get_setup) setup = Lookup<decltype(setup)>("libxcb.so.1", "xcb_get_setup");
        decltype(&xcb_setup_roots_iterator) screens = Lookup<decltype(screens)>("libxcb.so.1", "xcb_setup_roots_iterator");
        decltype(&xcb_screen_next) nextScreen = Lookup<decltype(nextScreen)>("libxcb.so.1", "xcb_screen_next");
        decltype(&xcb_screen_allowed_depths_iterator) depths = Lookup<decltype(depths)>("libxcb.so.1", "xcb_screen_allowed_depths_iterator");
        decltype(&xcb_depth_next) nextDepth = Lookup<decltype(nextDepth)>("libxcb.so.1", "xcb_depth_next");
        decltype(&xcb_depth_visuals_iterator) visuals = Lookup<decltype(visuals)>("libxcb.so.1", "xcb_depth_visuals_iterator");
        decltype(&xcb_visualtype_next) nextVisual = Lookup<decltype(nextVisual)>("libxcb.so.1", "xcb_visualtype_next");
    } xcb;
    if (!xcb.connect || !xcb.hasError || !xcb.disconnect || !xcb.setup || !xcb.screens || !xcb.nextScreen
        || !xcb.depths || !xcb.nextDepth || !xcb.visuals || !xcb.nextVisual)
        return std::nullopt;
    int number = 0;
    xcb_connection_t *connection = xcb.connect(display.constData(), &number);
    std::optional<RootVisual> root;
    if (xcb.hasError(connection) == 0) {
        xcb_screen_iterator_t screen = xcb.screens(xcb.setup(connection));
        for (; screen.rem > 1 && number > 0; --number)
            xcb.nextScreen(&screen);
        root = RootVisual{screen.data->root_depth, -1};
        for (auto depth = xcb.depths(screen.data); depth.rem > 0; xcb.nextDepth(&depth))
            for (auto visual = xcb.visuals(depth.data); visual.rem > 0; xcb.nextVisual(&visual))
                if (visual.data->visual_id == screen.data->root_visual)
                    root->visualClass = visual.data->_class;
    }
    xcb.disconnect(connection);
    return root;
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

QByteArray XDisplayName(const CommandLine &commandLine)
{
    return commandLine.display.isEmpty() ? qgetenv("DISPLAY") : commandLine.display;
}

// Ends the program at once with the line, from wherever the loss of the
// X connection is noticed first.
QByteArray lostDisplayLine;
xcb_connection_t *watchedConnection = nullptr;
decltype(&xcb_connection_has_error) connectionHasError = nullptr;
QtMessageHandler qtMessageHandler = nullptr;

[[noreturn]] void EndForLostDisplay()
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, lostDisplayLine.constData(), size_t(lostDisplayLine.size()));
    std::_Exit(1);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (connectionHasError(watchedConnection) != 0)
        EndForLostDisplay();
    qtMessageHandler(type, context, message);
}

int OnXlibIOError(struct _XDisplay *)
{
    EndForLostDisplay();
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
           "opened or drawn on (an X display below 16 bits) or the display goes\n"
           "away, 2 when the command line is wrong.\n";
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

QByteArray UnpaintableColour(const QByteArray &display, int depth, int visualClass)
{
    const QByteArray named = "Compass: the display " + Quoted(display) + " has " + QByteArray::number(depth) + "-bit ";
    // Qt paints 15, 16, 24, 30 and 32 bits of true colour; below that it
    // has no image format for the window and its painters stay inactive.
    if (depth < 15)
        return named + "colour; 16 bits or more are needed";
    if (visualClass != XCB_VISUAL_CLASS_TRUE_COLOR && visualClass != XCB_VISUAL_CLASS_DIRECT_COLOR)
        return named + "colour through a colour map; true colour is needed";
    return {};
}

QByteArray UnusableDisplay(const CommandLine &commandLine)
{
    const QByteArray display = XDisplayName(commandLine);
    QList<QByteArray> unopened;
    for (const QByteArray &platform : PlatformsToTry(commandLine.platform)) {
        if (platform == "xcb") {
            if (const auto root = display.isEmpty() ? std::nullopt : OpenXDisplay(display))
                return UnpaintableColour(display, root->depth, root->visualClass);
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

void EndWhenDisplayLost(const CommandLine &commandLine)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    connectionHasError = Lookup<decltype(connectionHasError)>("libxcb.so.1", "xcb_connection_has_error");
    using IOErrorHandler = int (*)(struct _XDisplay *);
    const auto setIOErrorHandler = Lookup<IOErrorHandler (*)(IOErrorHandler)>("libX11.so.6", "XSetIOErrorHandler");
    if (!x11 || !connectionHasError || !setIOErrorHandler)
        return;
    lostDisplayLine = "Compass: lost the connection to the X display " + Quoted(XDisplayName(commandLine)) + '\n';
    watchedConnection = x11->connection();
    // Qt's X11 platform warns and exits when its event reader finds the
    // connection broken; Xlib calls its handler when one of its own calls
    // does. Every warning passes through while the connection holds.
    qtMessageHandler = qInstallMessageHandler(OnQtMessage);
    setIOErrorHandler(OnXlibIOError);
}

QByteArray MissingFont(const QFont &font)
{
    // With no face at all, Qt draws each character as an empty box and
    // names no family for it.
    if (!QFontInfo(font).family().isEmpty())
        return {};
    return "Compass: no font found for " + Quoted(font.family().toUtf8()) + "; every text shows as empty boxes";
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
