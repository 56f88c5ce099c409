// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Startup.h"

#include "CompassVersion.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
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
// display name picks, which Qt's X11 platform paints its windows with, and
// the resolution its resources set (Xft.dpi, 0 where none); none when the
// display does not open.
struct RootVisual {
    int depth;
    int visualClass;
    int xftDpi;
};

// Xft.dpi in the resources, read as Qt's X11 platform reads it: a whole
// number, else none.
int XftDpi(QByteArrayView resources)
{
    int dpi = 0;
    for (const QByteArray &line : resources.toByteArray().split('\n'))
        if (line.startsWith("Xft.dpi:"))
            dpi = line.mid(8).trimmed().toInt();
    return dpi;
}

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
        decltype(&xcb_get_property) property = Lookup<decltype(property)>("libxcb.so.1", "xcb_get_property");
        decltype(&xcb_get_property_reply) propertyReply = Lookup<decltype(propertyReply)>("libxcb.so.1", "xcb_get_property_reply");
        decltype(&xcb_get_property_value) value = Lookup<decltype(value)>("libxcb.so.1", "xcb_get_property_value");
        decltype(&xcb_get_property_value_length) valueLength = Lookup<decltype(valueLength)>("libxcb.so.1", "xcb_get_property_value_length");
    } xcb;
    if (!xcb.connect || !xcb.hasError || !xcb.disconnect || !xcb.setup || !xcb.screens || !xcb.nextScreen
        || !xcb.depths || !xcb.nextDepth || !xcb.visuals || !xcb.nextVisual || !xcb.property || !xcb.propertyReply
        || !xcb.value || !xcb.valueLength)
        return std::nullopt;
    int number = 0;
    xcb_connection_t *connection = xcb.connect(display.constData(), &number);
    std::optional<RootVisual> root;
    if (xcb.hasError(connection) == 0) {
        xcb_screen_iterator_t screen = xcb.screens(xcb.setup(connection));
        for (; screen.rem > 1 && number > 0; --number)
            xcb.nextScreen(&screen);
        root = RootVisual{screen.data->root_depth, -1, 0};
        for (auto depth = xcb.depths(screen.data); depth.rem > 0; xcb.nextDepth(&depth))
            for (auto visual = xcb.visuals(depth.data); visual.rem > 0; xcb.nextVisual(&visual))
                if (visual.data->visual_id == screen.data->root_visual)
                    root->visualClass = visual.data->_class;
        // Qt reads the resources of the first screen's root window.
        const xcb_window_t first = xcb.screens(xcb.setup(connection)).data->root;
        const auto cookie = xcb.property(connection, 0, first, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16);
        if (xcb_get_property_reply_t *reply = xcb.propertyReply(connection, cookie, nullptr)) {
            root->xftDpi = XftDpi(QByteArrayView(static_cast<const char *>(xcb.value(reply)), xcb.valueLength(reply)));
            std::free(reply);
        }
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

// The platforms Qt will try, each with the options after its colon.
QList<QByteArray> PlatformEntries(const QByteArray &platformOption)
{
    QByteArray names = platformOption;
    if (names.isEmpty())
        names = qgetenv("QT_QPA_PLATFORM");
    // Qt's own choice: Wayland first where the session is one, then its
    // built-in default, X11.
    if (names.isEmpty())
        names = IsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
    QList<QByteArray> entries;
    for (const QByteArray &entry : names.split(';'))
        if (!entry.isEmpty())
            entries.append(entry);
    return entries;
}

QByteArray PlatformName(const QByteArray &entry)
{
    const qsizetype colon = entry.indexOf(':');
    return colon < 0 ? entry : entry.left(colon);
}

bool IsWayland(const QByteArray &platform)
{
    return platform.startsWith("wayland");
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
           "  QT_SCALE_FACTOR     Qt's scale factor: a number above 0\n"
           "\n"
           "The screen's resolution (Xft.dpi, or QT_FONT_DPI) is taken as 48 to 288\n"
           "pixels per inch, the nearest of them where it lies outside; a window\n"
           "larger than the screen is laid out smaller.\n"
           "\n"
           "Exit status: 0 when the window is closed or destroyed, 1 when no display\n"
           "can be opened or drawn on (an X display below 15 bits), Qt has no\n"
           "plugin for the platform, the scale factor leaves no window to show, or\n"
           "the display goes away, 2 when the command line is wrong.\n";
}

QByteArray VersionText()
{
    return "Compass " COMPASS_VERSION "\n";
}

QList<QByteArray> PlatformsToTry(const QByteArray &platformOption)
{
    QList<QByteArray> platforms;
    for (const QByteArray &entry : PlatformEntries(platformOption))
        platforms.append(PlatformName(entry));
    return platforms;
}

QList<QByteArray> InstalledPlatforms()
{
    // Where Qt looks for them: the folder QT_QPA_PLATFORM_PLUGIN_PATH names,
    // and "platforms" in each plugin folder (QT_PLUGIN_PATH's, then Qt's own).
    QStringList folders;
    if (const QString named = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !named.isEmpty())
        folders.append(named);
    for (const QString &folder : QCoreApplication::libraryPaths())
        folders.append(folder + QStringLiteral("/platforms"));
    QList<QByteArray> platforms;
    for (const QString &folder : std::as_const(folders)) {
        for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files)) {
            const QJsonObject metaData = QPluginLoader(file.filePath()).metaData();
            if (metaData.value(QLatin1String("IID")).toString() != QLatin1String("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3"))
                continue;
            for (const QJsonValue key : metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray())
                platforms.append(key.toString().toLower().toUtf8());
        }
    }
    std::sort(platforms.begin(), platforms.end());
    platforms.erase(std::unique(platforms.begin(), platforms.end()), platforms.end());
    return platforms;
}

QByteArray UnpaintableColour(const QByteArray &display, int depth, int visualClass)
{
    const QByteArray named = "Compass: the display " + Quoted(display) + " has " + QByteArray::number(depth) + "-bit ";
    // Qt paints 15, 16, 24, 30 and 32 bits of true colour; below that it
    // has no image format for the window and its painters stay inactive.
    if (depth < LeastColourDepth)
        return named + "colour; " + QByteArray::number(LeastColourDepth) + " bits or more are needed";
    if (visualClass != XCB_VISUAL_CLASS_TRUE_COLOR && visualClass != XCB_VISUAL_CLASS_DIRECT_COLOR)
        return named + "colour through a colour map; true colour is needed";
    return {};
}

DisplayCheck CheckDisplay(const CommandLine &commandLine, const QList<QByteArray> &installed)
{
    const QByteArray display = XDisplayName(commandLine);
    const QByteArray waylandName = IsSet("WAYLAND_DISPLAY") ? qgetenv("WAYLAND_DISPLAY") : "wayland-0";
    const QList<QByteArray> entries = PlatformEntries(commandLine.platform);
    QList<QByteArray> missing;   // what Qt has no plugin for
    QList<QByteArray> unopened;  // the displays that do not open
    bool named = false;          // a display was named for a platform tried
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Qt matches the names in any case.
        const QByteArray platform = PlatformName(entries[i]).toLower();
        const bool wayland = IsWayland(platform);
        // A socket handed over by the compositor can be taken only once.
        const bool waylandOpens = wayland && (IsSet("WAYLAND_SOCKET") || WaylandDisplayOpens());
        // With no plugin found at all, Qt's own search decides.
        if (!installed.isEmpty() && !installed.contains(platform)) {
            if (!wayland)
                missing.append("Qt has no platform " + Quoted(PlatformName(entries[i])) + " (it has " + installed.join(", ") + ')');
            else if (waylandOpens)
                missing.append("Qt's Wayland plugin is not installed for the Wayland display " + Quoted(waylandName)
                               + " (install qt6-wayland)");
            else
                unopened.append("Wayland display " + Quoted(waylandName));
            named |= wayland && IsSet("WAYLAND_DISPLAY");
            continue;
        }
        DisplayCheck found;
        found.platform = i > 0 ? entries.mid(i).join(';') : QByteArray();
        if (platform == "xcb") {
            named |= !display.isEmpty();
            if (const auto root = display.isEmpty() ? std::nullopt : OpenXDisplay(display)) {
                found.line = UnpaintableColour(display, root->depth, root->visualClass);
                found.xftDpi = root->xftDpi;
                found.usable = found.line.isEmpty();
                if (found.usable && !missing.isEmpty())
                    found.line = "Compass: " + missing.join("; ") + "; the window opens on the X display " + Quoted(display);
                return found;
            }
            unopened.append(display.isEmpty() ? "X display (DISPLAY not set)" : "X display " + Quoted(display));
        } else if (wayland) {
            named |= IsSet("WAYLAND_DISPLAY") || IsSet("WAYLAND_SOCKET");
            if (waylandOpens)
                return found;
            unopened.append("Wayland display " + Quoted(waylandName));
        } else {
            // Offscreen, VNC, framebuffers: no display to find beforehand.
            return found;
        }
    }
    DisplayCheck failed;
    failed.usable = false;
    QList<QByteArray> reasons = missing;
    if (!unopened.isEmpty() && !named && missing.isEmpty()) {
        // Nothing names a display: say what would, for the platforms asked
        // for; where none is, either variable makes Qt try its platform.
        const bool asked = !commandLine.platform.isEmpty() || !qgetenv("QT_QPA_PLATFORM").isEmpty();
        const auto tries = [&entries](bool (*is)(const QByteArray &)) {
            return std::any_of(entries.begin(), entries.end(), [is](const QByteArray &e) { return is(PlatformName(e)); });
        };
        const bool x = !asked || tries([](const QByteArray &p) { return p.toLower() == "xcb"; });
        const bool w = !asked || tries([](const QByteArray &p) { return IsWayland(p.toLower()); });
        failed.line = x && w ? "Compass: no display found (set DISPLAY or WAYLAND_DISPLAY)"
                      : x    ? "Compass: no X display found (set DISPLAY, or give -display)"
                             : "Compass: no Wayland display found (set WAYLAND_DISPLAY)";
        return failed;
    }
    if (!unopened.isEmpty())
        reasons.append("cannot open " + unopened.join(" or "));
    failed.line = "Compass: " + reasons.join("; ");
    return failed;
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

namespace {

// A folder that is the user's own and no one else's: a directory, not a
// link, owned by the user, with no rights for anyone else.
bool IsPrivateFolder(const QByteArray &path)
{
    struct stat status {};
    return lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid()
           && (status.st_mode & 0077) == 0;
}

} // namespace

RuntimeFolder::RuntimeFolder()
{
    if (!qgetenv("XDG_RUNTIME_DIR").isEmpty())
        return;
    if (const QByteArray session = "/run/user/" + QByteArray::number(geteuid()); IsPrivateFolder(session)) {
        qputenv("XDG_RUNTIME_DIR", session);
        return;
    }
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/'))
        cache = qgetenv("HOME").isEmpty() ? QByteArray() : qgetenv("HOME") + "/.cache";
    if (cache.isEmpty())
        return;
    // The cache folder itself is made where it is not there yet, with the
    // mode the XDG base directory rules give it.
    mkdir(cache.constData(), 0700);
    QByteArray folder = cache + "/compass-runtime-XXXXXX";
    if (!mkdtemp(folder.data()))
        return;
    m_lent = folder;
    qputenv("XDG_RUNTIME_DIR", folder);
}

void RuntimeFolder::End()
{
    if (m_lent.isEmpty())
        return;
    qunsetenv("XDG_RUNTIME_DIR");
    rmdir(m_lent.constData());
    m_lent.clear();
}

QByteArray UnusableScaleFactor()
{
    // Qt takes any number it can read and scales by it.
    const QByteArray setting = qgetenv("QT_SCALE_FACTOR");
    bool number = false;
    const double factor = setting.toDouble(&number);
    if (!number || (factor > 0 && std::isfinite(factor)))
        return {};
    return "Compass: QT_SCALE_FACTOR " + Quoted(setting) + " is no scale factor; a number above 0 is needed";
}

QByteArray BoundedQtResolution(int xftDpi)
{
    // Qt takes QT_FONT_DPI over the display's setting where it is above 0.
    const int forced = qEnvironmentVariableIntValue("QT_FONT_DPI");
    const int dpi = forced > 0 ? forced : xftDpi;
    if (dpi <= 0 || (dpi >= LeastPixelsPerInch && dpi <= GreatestPixelsPerInch))
        return {};
    return QByteArray::number(BoundedPixelsPerInch(dpi));
}

int BoundedPixelsPerInch(double logicalDotsPerInch)
{
    if (!(logicalDotsPerInch >= LeastPixelsPerInch))
        return LeastPixelsPerInch;
    if (!(logicalDotsPerInch <= GreatestPixelsPerInch))
        return GreatestPixelsPerInch;
    return qRound(logicalDotsPerInch);
}

QByteArray UnusableScale(double ratio, int pixelsPerInch, QSize screen, int drawn)
{
    QByteArrayList settings;
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"})
        if (IsSet(name))
            settings.append(name);
    const QByteArray scale = "the scale factor " + QByteArray::number(ratio)
                             + (settings.isEmpty() ? QByteArray() : " (" + settings.join(", ") + ')');
    const QByteArray least = QByteArray::number(LeastPixelsPerInch);
    if (const double device = pixelsPerInch * ratio; !(device >= LeastPixelsPerInch))
        return "Compass: at " + scale + " the window would be drawn at " + QByteArray::number(device, 'g', 3)
               + " pixels per inch; " + least + " or more are needed";
    const bool small = drawn == 0 ? screen.width() < 4 * LeastPixelsPerInch || screen.height() < 3 * LeastPixelsPerInch
                                  : drawn < LeastPixelsPerInch;
    if (small)
        return "Compass: at " + scale + " the screen holds " + QByteArray::number(screen.width()) + " x "
               + QByteArray::number(screen.height()) + " of the window's pixels, too few for the window at " + least
               + " pixels per inch";
    return {};
}

QByteArray UnusableScale(const QScreen *screen, int pixelsPerInch, int drawn)
{
    if (!screen)
        return {};
    // A ratio near none leaves a screen too large for QRect's own size.
    const QRect area = screen->geometry();
    const auto side = [](int first, int last) { return int(std::min<qint64>(qint64(last) - first + 1, INT_MAX)); };
    const QSize size(side(area.left(), area.right()), side(area.top(), area.bottom()));
    return UnusableScale(screen->devicePixelRatio(), pixelsPerInch, size, drawn);
}

namespace {

// Ends the program where the window's X window is destroyed by another
// client. Qt makes the window anew itself on a change of scale, under a
// new id: the id of the window as it is now is the one watched.
class WindowEnd : public QObject, public QAbstractNativeEventFilter {
public:
    explicit WindowEnd(QWidget &window) : QObject(&window), m_window(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
        if (m_window.internalWinId() != 0 && destroyed->window == m_window.internalWinId())
            QCoreApplication::exit(0);
        return false;
    }

private:
    QWidget &m_window;
};

} // namespace

void EndWithWindow(QWidget &window)
{
    new WindowEnd(window);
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
