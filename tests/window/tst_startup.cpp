// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CompassVersion.h"
#include "Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// A null value removes the variable, an empty one that is not null sets it to nothing. The rows of
// platformsToTry_data depend on that difference: `none` stands for unset, while QByteArray("")
// gives a variable that is there and empty.
void SetEnv(const char *name, const QByteArray &value)
{
    // isNull, not isEmpty: with isEmpty the rows for an empty WAYLAND_DISPLAY and an empty
    // QT_QPA_PLATFORM would test the same thing as those with nothing set.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

// A display number that no X server answers on, held for the test: the test
// binds the number's abstract socket, which X servers take first and clients
// try first, and finds nothing listening at its file socket or holding its
// lock. A server of another job, in this file system or in another root
// that shares the network namespace, can neither be there nor start there.
struct ReservedXDisplay {
    // In the form DISPLAY takes, a colon and the number, as ":600".
    QByteArray name;
    // The bound descriptor, which whoever receives the struct has to keep open for as long as the
    // number is to stay reserved, and then close. It is -1 where no socket could be made, which
    // initTestCase checks for.
    int socket = -1;
};

// Finds out whether a server listens at the address by connecting and hanging up at once. A
// missing file, a socket left behind by a server that has ended and a failure to make a socket all
// count as no answer.
bool Answers(const sockaddr_un &address, socklen_t length)
{
    // Close-on-exec, as with the other sockets here, so that the programs the tests start do not
    // inherit the descriptor.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    if (fd >= 0)
        close(fd);
    // The result was taken before the close above, so the connection is gone by the time the
    // caller goes on.
    return answered;
}

// The search starts at COMPASS_TEST_FIRST_X_DISPLAY where it is set, so that
// a run can put another job's server on the number it tries first; else 600.
ReservedXDisplay ReserveFreeXDisplay()
{
    // `set` turns true for a value that reads as an integer. Unset, not a number or below 0, the
    // variable is passed over and the search starts at 600.
    bool set = false;
    const int first = qEnvironmentVariableIntValue("COMPASS_TEST_FIRST_X_DISPLAY", &set);
    // There is no upper end: a taken number leads to the next one, and the loop is left by a
    // return. With the variable at 99 and a server on :99, the numbers tried are 99, then 100.
    for (int n = set && first >= 0 ? first : 600;; ++n) {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(n);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The name goes in one byte late. On Linux a zero first byte in sun_path puts the name in
        // the abstract namespace, where it belongs to no file and vanishes with the last
        // descriptor; the braces above have set that byte to zero.
        std::memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
        // An abstract name ends where the length says, not at a zero byte, so passing the size of
        // the whole struct would bind another name, padded with zeros, that X servers do not use.
        // For number 600 the path has 19 characters, and the length is the offset of sun_path plus
        // 1 plus 19.
        const auto abstractLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Without a socket no number can be tried, so the search ends here; the default -1 in the
        // returned struct tells the caller.
        if (fd < 0)
            return {};
        // Binding comes before the other checks: once it succeeds, no server can take the abstract
        // name while the file socket and the lock are looked at. A bind that fails, for whatever
        // reason, counts as a number in use.
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), abstractLength) != 0) {
            close(fd);
            continue;
        }
        // The same path as a file, from the first byte of sun_path. The zeroed struct supplies the
        // closing zero, so here the size of the whole struct will do as the length.
        sockaddr_un file{};
        file.sun_family = AF_UNIX;
        std::memcpy(file.sun_path, path.constData(), size_t(path.size()));
        // A server can be present without the abstract socket, so its file socket is tried too.
        // The lock file counts even when nothing answers, since a server may hold the number
        // before it listens.
        if (Answers(file, sizeof file) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            // Gives the abstract name back before the next number; otherwise each number passed
            // over would stay blocked for as long as the test runs.
            close(fd);
            continue;
        }
        // The descriptor is bound but never set to listen, so a client that connects to the
        // abstract name is refused, which is what a display with no server has to look like.
        return {':' + QByteArray::number(n), fd};
    }
}

// A Unix socket that listens at `path`: all a Wayland client needs to
// connect, since the protocol starts with the client's first request.
int Listen(const QByteArray &path)
{
    // Returns the listening descriptor, which the caller closes, or -1. Nothing here accepts: the
    // kernel completes a client's connect by itself, and the connection then waits in the queue,
    // whose length is the 4 given to listen. Rows that connect to this socket share that queue.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, so the last byte stays zero from the
    // initialisation and the path is terminated.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    // The order is fixed by the system: a name is bound first, then listened on. Binding also
    // creates the socket's file, and fails if the path already exists.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 4) != 0)
        return -1;
    return fd;
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared, initTestCase first and
// cleanupTestCase last. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row and fetches its columns by name. The tests change the environment
// of this one process, so each sets or removes the variables it depends on and takes nothing from
// the one before; where a child process must see an exact environment, it is given one of its own.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void titleFromProgramFile_data();
    void titleFromProgramFile();
    void applicationRecord();
    void commandLine_data();
    void commandLine();
    void platformsToTry_data();
    void platformsToTry();
    void displayCheck_data();
    void displayCheck();
    void installedPlatforms();
    void unpaintableColour_data();
    void unpaintableColour();
    void boundedPixelsPerInch_data();
    void boundedPixelsPerInch();
    void boundedQtResolution_data();
    void boundedQtResolution();
    void unusableScale_data();
    void unusableScale();
    void program_data();
    void program();
    void helpListsWhatIsTaken();
    void outputThatCannotBeWritten();

private:
    QTemporaryDir m_runtime;
    // DISPLAY as it was when the test began, kept because displayCheck overwrites the variable.
    QByteArray m_liveX;
    // A display name like ":600" at which connecting fails. It replaces the word "free" in the
    // rows.
    QByteArray m_freeX;
    // Keeps the number in m_freeX reserved for as long as it is open.
    int m_freeXSocket = -1;
    // The listening socket at "wayland-live"; -1 until initTestCase has made it.
    int m_compositor = -1;
};

// The real X server that the test runs under (tests/support/xserver.py
// starts one of its own), and a socket where a Wayland compositor would
// listen.
void TestStartup::initTestCase()
{
    // A failed check here ends the whole run before the first test, since the tests below have
    // neither displays nor a runtime directory to work with.
    QVERIFY(m_runtime.isValid());
    // Mode 0700, which the XDG base directory specification asks of a runtime directory. Qt prints
    // a warning for other permissions, and program() compares the error output to the byte.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Wayland clients look up a plain name in WAYLAND_DISPLAY under XDG_RUNTIME_DIR, so the rows
    // can say "wayland-live" without a path as long as that variable points to m_runtime.
    m_compositor = Listen(QFile::encodeName(m_runtime.filePath("wayland-live")));
    QVERIFY(m_compositor >= 0);
    // Has to be read before any test sets DISPLAY, because afterwards the real server's name could
    // no longer be found out.
    m_liveX = qgetenv("DISPLAY");
    QVERIFY2(!m_liveX.isEmpty(), "no X server: run the test under tests/support/xserver.py");
    // Both parts are copied to members because the struct ends with this function; it has no
    // destructor, so the socket stays open and passes to cleanupTestCase.
    const ReservedXDisplay reserved = ReserveFreeXDisplay();
    QVERIFY2(reserved.socket >= 0, "no display number could be reserved");
    m_freeX = reserved.name;
    m_freeXSocket = reserved.socket;
}

// Closing the second socket frees the display number for other X servers. The compositor's socket
// leaves its file behind, which goes with m_runtime.
void TestStartup::cleanupTestCase()
{
    close(m_compositor);
    close(m_freeXSocket);
}

// The title is made from the last part of the path: cut at the first full stop, its first
// character kept and the others lowered.
void TestStartup::titleFromProgramFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    // The directories are dropped, and the capital C stays because the first character is left as
    // it is.
    QTest::newRow("as built") << "/usr/bin/Compass" << "Compass";
    QTest::newRow("upper case with an extension") << "COMPASS.EXE" << "Compass";
    // The stop in "./" belongs to the directory and does not cut the name. In "compass.demo.bin"
    // the cut is at the first stop, not the last, so "demo" goes as well.
    QTest::newRow("up to the first full stop") << "./compass.demo.bin" << "compass";
    // The first character is not raised either: "c" stays small, and "OMPASS" becomes "ompass".
    QTest::newRow("first character as it is, the rest lowered") << "cOMPASS" << "compass";
    // Lowering has to work on characters, not on bytes: É takes two bytes in UTF-8 and must come
    // through whole as the first character.
    QTest::newRow("non-ASCII") << "ÉTOILE.bin" << "Étoile";
    // The stop is the first character, so nothing is left before it, and the title is empty rather
    // than the text after the stop.
    QTest::newRow("no name before the stop") << ".Compass" << "";
}

void TestStartup::titleFromProgramFile()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(Startup::TitleFromProgramFile(path), title);
}

// Started under another file name, the program keeps its own name, which
// X11 desktops match against the menu entry's StartupWMClass.
void TestStartup::applicationRecord()
{
    // "RENAMED.x86" becomes the title "Renamed" by the rule tested above, while the application
    // name has to stay "Compass". The record is kept on the application object that main makes, so
    // that object must exist by now.
    Startup::SetApplicationRecord("/opt/compass/RENAMED.x86");
    QCOMPARE(QCoreApplication::applicationName(), QString("Compass"));
    QCOMPARE(QCoreApplication::instance()->property("title").toString(), QString("Renamed"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString(COMPASS_VERSION));
    QCOMPARE(QCoreApplication::organizationName(), QString(COMPASS_COMPANY));
    QCOMPARE(QCoreApplication::instance()->property("description").toString(), QString(COMPASS_DESCRIPTION));
    // The name of the menu entry the desktop matches the window to.
    QCOMPARE(QGuiApplication::desktopFileName(), QString(COMPASS_APP_ID));
    // The entry is read from the source tree, so a change to the application name or to the entry
    // alone makes this test fail.
    QFile entry(QStringLiteral(COMPASS_SOURCE_DIR "/data/" COMPASS_APP_ID ".desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArrayList lines = entry.readAll().split('\n');
    // The list is searched for an element equal to the text, so the whole line has to match: a
    // longer name or a space at its end does not pass.
    QVERIFY(lines.contains("StartupWMClass=" + QCoreApplication::applicationName().toUtf8()));
}

void TestStartup::commandLine_data()
{
    using Line = Startup::CommandLine;
    // The arguments without the program's name, which commandLine() puts in front. The action is
    // carried as an int and converted on both sides of the comparison. A null and an empty
    // QByteArray compare equal, so the rows do not distinguish an option that was not given from
    // one given with empty text.
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("complaint");

    QTest::newRow("none") << QByteArrayList{} << int(Line::Run) << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("--help") << QByteArrayList{"--help"} << int(Line::Help) << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("-h") << QByteArrayList{"-h"} << int(Line::Help) << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("--version") << QByteArrayList{"--version"} << int(Line::Version) << QByteArray() << QByteArray() << QByteArray();
    // Help comes second here and still decides, so the reading cannot stop at the first option
    // that asks for something.
    QTest::newRow("help wins over version") << QByteArrayList{"--version", "--help"} << int(Line::Help) << QByteArray() << QByteArray() << QByteArray();
    // "-style" takes the next argument whatever it looks like, so "--help" is its value here and
    // the action stays Run. "-reverse" takes none, so "-display" after it is read as an option
    // again and gets ":7".
    QTest::newRow("Qt's options taken, their values skipped")
        << QByteArrayList{"-platform", "xcb:nograb", "-style", "--help", "-reverse", "-display", ":7"}
        << int(Line::Run) << QByteArray("xcb:nograb") << QByteArray(":7") << QByteArray();
    // One dash or two make no difference to these options, and the value still follows as the next
    // argument.
    QTest::newRow("Qt's options with two dashes") << QByteArrayList{"--platform", "wayland", "--display", ":3", "--nograb"}
                                                 << int(Line::Run) << QByteArray("wayland") << QByteArray(":3") << QByteArray();
    // With the value joined by "=", nothing after it is consumed: the three arguments are three
    // complete options. None of them names a platform or a display, so both stay empty.
    QTest::newRow("joined values") << QByteArrayList{"-style=fusion", "--stylesheet=a.qss", "-qmljsdebugger=port:1"}
                                   << int(Line::Run) << QByteArray() << QByteArray() << QByteArray();
    // "fusion" is used up as the value of "-style", so this "--help" is an option, unlike the one
    // that follows "-style" directly further up.
    QTest::newRow("help among Qt's options") << QByteArrayList{"-style", "fusion", "--help"} << int(Line::Help) << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("unknown option") << QByteArrayList{"--bogus"} << int(Line::Refuse) << QByteArray() << QByteArray()
                                    << QByteArray("Compass: unknown option \"--bogus\" (see Compass --help)");
    // An argument that is refused ends the matter: the "--help" after it does not turn the refusal
    // into help.
    QTest::newRow("unknown before help") << QByteArrayList{"-x", "--help"} << int(Line::Refuse) << QByteArray() << QByteArray()
                                         << QByteArray("Compass: unknown option \"-x\" (see Compass --help)");
    QTest::newRow("a Qt option's prefix is no option") << QByteArrayList{"-plat", "xcb"} << int(Line::Refuse) << QByteArray() << QByteArray()
                                                       << QByteArray("Compass: unknown option \"-plat\" (see Compass --help)");
    // The joined form is taken for "-style" above but not for "-platform"; the complaint quotes
    // the whole argument, value included.
    QTest::newRow("value joined where Qt takes none") << QByteArrayList{"-platform=xcb"} << int(Line::Refuse) << QByteArray() << QByteArray()
                                                      << QByteArray("Compass: unknown option \"-platform=xcb\" (see Compass --help)");
    // Nothing follows the option, so there is no value to take. The complaint is about the value,
    // not about an unknown option.
    QTest::newRow("missing value") << QByteArrayList{"-display"} << int(Line::Refuse) << QByteArray() << QByteArray()
                                   << QByteArray("Compass: option \"-display\" needs a value (see Compass --help)");
    QTest::newRow("an argument") << QByteArrayList{"north"} << int(Line::Refuse) << QByteArray() << QByteArray()
                                 << QByteArray("Compass: unexpected argument \"north\" (see Compass --help)");
    // A dash with nothing behind it is treated as a plain argument, so the complaint is that of
    // "north" and not the one for unknown options.
    QTest::newRow("a lone dash") << QByteArrayList{"-"} << int(Line::Refuse) << QByteArray() << QByteArray()
                                 << QByteArray("Compass: unexpected argument \"-\" (see Compass --help)");
}

void TestStartup::commandLine()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, action);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, complaint);
    // Index 0 holds the program's name, as in main. The pointers lead into the byte arrays of
    // `arguments`, which outlive the call. No null pointer closes the list, so the reading has to
    // go by the count it is given.
    std::vector<const char *> argv{"Compass"};
    for (const QByteArray &argument : arguments)
        argv.push_back(argument.constData());
    const Startup::CommandLine line = Startup::ReadCommandLine(int(argv.size()), argv.data());
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.platform, platform);
    QCOMPARE(line.display, display);
    QCOMPARE(line.complaint, complaint);
}

// The order the display check follows is the order Qt itself tries: a
// probe starts Qt where no display opens, and Qt names each platform as it
// fails, until one that needs no display starts.
void TestStartup::platformsToTry_data()
{
    // `option` is the value of -platform; the other three columns are environment variables. A
    // null value means the option is not given or the variable is not set.
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("session");

    const QByteArray none;
    QTest::newRow("nothing set") << none << none << none << none;
    QTest::newRow("a Wayland display") << none << none << QByteArray("nosuch") << none;
    // Set but empty, which may lead Qt elsewhere than a variable that is not there; the probe
    // settles which.
    QTest::newRow("an empty Wayland display is set") << none << none << QByteArray("") << none;
    QTest::newRow("a Wayland session") << none << none << none << QByteArray("wayland");
    QTest::newRow("an X11 session") << none << none << none << QByteArray("x11");
    QTest::newRow("an X11 session with a Wayland display") << none << none << QByteArray("nosuch") << QByteArray("x11");
    // Alternatives are separated by semicolons and a platform's options follow a colon. The list
    // ends in offscreen, which needs no display, so the probe has a platform it can start on.
    QTest::newRow("QT_QPA_PLATFORM, a list with options") << none << QByteArray("wayland-egl:x;xcb:nograb;offscreen")
                                                           << QByteArray("nosuch") << none;
    QTest::newRow("an empty QT_QPA_PLATFORM") << none << QByteArray("") << QByteArray("nosuch") << none;
    QTest::newRow("-platform over QT_QPA_PLATFORM") << QByteArray("offscreen") << QByteArray("xcb") << none << none;
}

void TestStartup::platformsToTry()
{
    QFETCH(QByteArray, option);
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, session);
    // One table for both sides: the probe gets these settings in its environment, and further down
    // this process gets them before Startup is asked, so the two answer the same question.
    const std::pair<const char *, QByteArray> settings[] = {
        {"QT_QPA_PLATFORM", qpa}, {"WAYLAND_DISPLAY", wayland}, {"XDG_SESSION_TYPE", session}};

    // Starts empty instead of copying this process's environment, so no variable of the user's
    // desktop or of an earlier test can change the order Qt tries.
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("XDG_RUNTIME_DIR", m_runtime.path());
    // The reserved display, so that xcb fails and is named in the output. The Wayland platforms
    // fail as well, since "nosuch" is not in the runtime directory, nor is any default socket.
    env.insert("DISPLAY", QString::fromLatin1(m_freeX));
    for (const auto &[name, value] : settings)
        if (!value.isNull())
            env.insert(name, QString::fromLatin1(value));
    // A sanitized build's probe keeps the leak suppressions for what the
    // platform plugins it tries leave behind.
    for (const char *sanitizer : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(sanitizer))
            env.insert(sanitizer, qEnvironmentVariable(sanitizer));
    // The expected value comes from running Qt, not from a list written here, so the test also
    // notices when the installed Qt tries its platforms in another order.
    QProcess probe;
    probe.setProcessEnvironment(env);
    // Qt aborts when no platform starts: no core file for that.
    probe.setChildProcessModifier([] {
        // This runs in the child between the fork and the start of the probe, so the limit of 0
        // holds for the probe and leaves the test's own untouched.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    });
    // Without an option the argument is left out altogether, since "-platform" with an empty value
    // would be a different request.
    probe.start(PLATFORM_PROBE, option.isNull() ? QStringList() : QStringList{"-platform", QString::fromLatin1(option)});
    QVERIFY(probe.waitForFinished(30000));
    QByteArrayList tried;
    // Captures the name between the quotes of Qt's message. The matches come in the order of the
    // output, which is the order of the attempts.
    static const QRegularExpression failed(QStringLiteral(R"re(Could not load the Qt platform plugin "([^"]*)")re"));
    for (const QRegularExpressionMatch &match : failed.globalMatch(QString::fromLocal8Bit(probe.readAllStandardError())))
        tried.append(match.captured(1).toLatin1());
    // The platform that started, whatever the exit code: a sanitized build
    // exits non-zero for what the plugins tried before it leave behind.
    if (const QByteArray started = probe.readAllStandardOutput().trimmed();
        probe.exitStatus() == QProcess::NormalExit && !started.isEmpty())
        tried.append(started);
    // An empty list would mean that the probe did not run as meant or that Qt words its message
    // differently; without this check the comparison below could pass on two empty lists.
    QVERIFY(!tried.isEmpty());

    for (const auto &[name, value] : settings)
        SetEnv(name, value);
    // The names are compared in order. DISPLAY is not among the settings, so it differs between
    // the two sides: the probe had the free one, this process keeps its own.
    QCOMPARE(Startup::PlatformsToTry(option), tried);
}

// In the rows, "live" stands for the X server or the Wayland socket that
// this test started and "free" for an X display with no server. The
// platforms Qt has are its own, or where a row names them, those alone, as
// on a machine without the other plugins.
void TestStartup::displayCheck_data()
{
    // The first four columns are what the program is given, `installed` the platforms taken to be
    // there, and the last three the result. `platform` is filled where Qt is to be started on a
    // platform other than its own first choice. `line` is a refusal where `usable` is false and a
    // notice where it is true.
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("displayOption");
    QTest::addColumn<QByteArrayList>("installed");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("line");

    const QByteArray none;
    // Empty, which displayCheck() replaces by the platforms really installed; these rows therefore
    // depend on the Qt plugins of the machine.
    const QByteArrayList qts;
    // The complaint about an unknown platform lists these names in this order, joined by commas.
    const QByteArrayList noWayland{"offscreen", "vnc", "xcb"};
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    row("X display opens") << none << QByteArray("live") << none << none << qts << true << none << none;
    row("X display with no server") << none << QByteArray("free") << none << none << qts << false << none
                                    << QByteArray("Compass: cannot open X display \"free\"");
    row("-display over DISPLAY, opens") << none << QByteArray("free") << none << QByteArray("live") << qts << true << none << none;
    row("-display over DISPLAY, no server") << none << QByteArray("live") << none << QByteArray("free") << qts << false << none
                                            << QByteArray("Compass: cannot open X display \"free\"");
    // Nobody asked for a platform, so both variables are named as a way out. The next rows narrow
    // the advice to the platform asked for.
    row("no display named, no platform asked for") << none << none << none << none << qts << false << none
                                                   << QByteArray("Compass: no display found (set DISPLAY or WAYLAND_DISPLAY)");
    row("no display named for X11 asked for") << QByteArray("xcb") << none << none << none << qts << false << none
                                              << QByteArray("Compass: no X display found (set DISPLAY, or give -display)");
    // Only Wayland is asked for, so DISPLAY is left out of the advice: setting it would not help.
    row("no display named for Wayland asked for") << QByteArray("wayland") << none << none << none << qts << false << none
                                                  << QByteArray("Compass: no Wayland display found (set WAYLAND_DISPLAY)");
    row("no display named for either asked for") << QByteArray("wayland;xcb") << none << none << none << qts << false << none
                                                 << QByteArray("Compass: no display found (set DISPLAY or WAYLAND_DISPLAY)");
    row("Wayland display opens") << QByteArray("wayland") << none << QByteArray("wayland-live") << none << qts << true << none << none;
    // The live X display is no way out here, because QT_QPA_PLATFORM allows Wayland alone. Compare
    // the rows below, where X11 comes next.
    row("no compositor") << QByteArray("wayland") << QByteArray("live") << QByteArray("nosuch") << none << qts << false << none
                         << QByteArray("Compass: cannot open Wayland display \"nosuch\"");
    // Qt is started on the platform that opens, its options kept, so that
    // it says nothing of the one before.
    row("no compositor, X11 next opens") << none << QByteArray("live") << QByteArray("nosuch") << none << qts << true
                                         << QByteArray("xcb") << none;
    // The result is the entry as it was written, "xcb:nograb", not the bare name; otherwise the
    // options would be lost when Qt is started on it.
    row("no compositor, X11 next opens, with options") << QByteArray("wayland:a=1;xcb:nograb") << QByteArray("live")
                                                       << QByteArray("nosuch") << none << qts << true << QByteArray("xcb:nograb") << none;
    // Both attempts appear in one line, in the order they were made.
    row("neither opens") << none << QByteArray("free") << QByteArray("nosuch") << none << qts << false << none
                         << QByteArray("Compass: cannot open Wayland display \"nosuch\" or X display \"free\"");
    // X11 was tried with no name to quote, so the line says that DISPLAY is not set where it would
    // otherwise name the display.
    row("no compositor, no DISPLAY") << none << none << QByteArray("nosuch") << none << qts << false << none
                                     << QByteArray("Compass: cannot open Wayland display \"nosuch\" or X display (DISPLAY not set)");
    row("offscreen needs none") << QByteArray("offscreen") << none << none << none << qts << true << none << none;
    row("a platform Qt has not") << QByteArray("junk") << QByteArray("live") << none << none << noWayland << false << none
                                 << QByteArray("Compass: Qt has no platform \"junk\" (it has offscreen, vnc, xcb)");
    // Usable and still with a line: the window opens, but not on the platform that was asked for
    // first, and the line says so.
    row("a platform Qt has not, then X11") << QByteArray("junk;xcb") << QByteArray("live") << none << none << noWayland << true
                                           << QByteArray("xcb")
                                           << QByteArray("Compass: Qt has no platform \"junk\" (it has offscreen, vnc, xcb); "
                                                         "the window opens on the X display \"live\"");
    // "XCB" is matched with the installed "xcb"; if case counted, the line would say that Qt has
    // no such platform.
    row("names of platforms in any case") << QByteArray("XCB") << QByteArray("free") << none << none << noWayland << false << none
                                          << QByteArray("Compass: cannot open X display \"free\"");
    // A compositor is there, and Qt has no plugin for it.
    row("no Wayland plugin, X11 opens") << none << QByteArray("live") << QByteArray("wayland-live") << none << noWayland << true
                                        << QByteArray("xcb")
                                        << QByteArray("Compass: Qt's Wayland plugin is not installed for the Wayland display "
                                                      "\"wayland-live\" (install qt6-wayland); the window opens on the X display \"live\"");
    // The two failures have different causes, so the line gives both, separated by a semicolon:
    // the plugin for Wayland, the missing DISPLAY for X11.
    row("no Wayland plugin, no X display") << none << none << QByteArray("wayland-live") << none << noWayland << false << none
                                           << QByteArray("Compass: Qt's Wayland plugin is not installed for the Wayland display "
                                                         "\"wayland-live\" (install qt6-wayland); cannot open X display (DISPLAY not set)");
    // The X display would open, but X11 is not in the list asked for, so the check ends with a
    // refusal and no word of X11.
    row("no Wayland plugin, X11 not asked for") << QByteArray("wayland-egl") << QByteArray("live") << QByteArray("wayland-live") << none
                                                << noWayland << false << none
                                                << QByteArray("Compass: Qt's Wayland plugin is not installed for the Wayland display "
                                                              "\"wayland-live\" (install qt6-wayland)");
    // Without a compositor the plugin would not help.
    row("no Wayland plugin, no compositor, X11 opens") << none << QByteArray("live") << QByteArray("nosuch") << none << noWayland
                                                       << true << QByteArray("xcb") << none;
}

void TestStartup::displayCheck()
{
    // The environment and the command line are set up in full for the row, then the check is asked
    // once and its three results are compared.
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, displayOption);
    QFETCH(QByteArrayList, installed);
    QFETCH(bool, usable);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, line);
    // The displays' names, alone or quoted in a line.
    const auto fill = [this](QByteArray text) {
        // A field that is just the word becomes the display's name. In longer text only the word
        // in quotes is replaced, so "wayland-live" stays as it is: its "live" has no quote in
        // front. With a server at :99, `display "live"` turns into `display ":99"`.
        if (text == "live" || text == "free")
            return text == "live" ? m_liveX : m_freeX;
        return text.replace("\"live\"", '"' + m_liveX + '"').replace("\"free\"", '"' + m_freeX + '"');
    };
    SetEnv("QT_QPA_PLATFORM", qpa);
    // Null is passed on untouched, so that SetEnv removes DISPLAY. WAYLAND_DISPLAY below needs no
    // filling, since its rows give the socket's real name.
    SetEnv("DISPLAY", display.isNull() ? display : fill(display));
    SetEnv("WAYLAND_DISPLAY", wayland);
    // A session type left over from the desktop or from platformsToTry could change which platform
    // comes first, and the rows here assume none.
    qunsetenv("XDG_SESSION_TYPE");
    // Wayland clients take an already connected descriptor from this variable in preference to
    // WAYLAND_DISPLAY, so with it set the rows' names would not be used.
    qunsetenv("WAYLAND_SOCKET");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    Startup::CommandLine commandLine;
    commandLine.display = displayOption.isNull() ? displayOption : fill(displayOption);
    const Startup::DisplayCheck check = Startup::CheckDisplay(commandLine, installed.isEmpty() ? Startup::InstalledPlatforms() : installed);
    // The line comes first because its text tells most about what went wrong when a row fails.
    QCOMPARE(check.line, line.isNull() ? line : fill(line));
    QCOMPARE(check.usable, usable);
    QCOMPARE(check.platform, platform);
}

// The platforms found are those Qt lists where it finds none of those asked for.
void TestStartup::installedPlatforms()
{
    // No platform is called "nosuch", so Qt gives up and lists those it has. The probe keeps this
    // process's environment, so both look for plugins under the same settings.
    QProcess probe;
    probe.setChildProcessModifier([] {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    });
    probe.start(PLATFORM_PROBE, {"-platform", "nosuch"});
    QVERIFY(probe.waitForFinished(30000));
    // The capture runs to the last full stop of that line, so the stop that ends the sentence is
    // not part of the last name.
    static const QRegularExpression listed(QStringLiteral(R"(Available platform plugins are: ([^\n]*)\.)"));
    const QRegularExpressionMatch match = listed.match(QString::fromLocal8Bit(probe.readAllStandardError()));
    QVERIFY(match.hasMatch());
    QByteArrayList named;
    for (const QString &name : match.captured(1).split(QStringLiteral(", ")))
        named.append(name.toLatin1());
    // Qt lists the plugins in the order it found them, while InstalledPlatforms() is expected to
    // return them sorted.
    std::sort(named.begin(), named.end());
    QCOMPARE(Startup::InstalledPlatforms(), named);
    // The rows of displayCheck that take the installed platforms open the X display, and they need
    // this plugin.
    QVERIFY(named.contains("xcb"));
}

// The root window's depth and visual class (xcb's numbers: 0 static grey,
// 3 pseudo colour, 4 true colour, 5 direct colour).
void TestStartup::unpaintableColour_data()
{
    // The result is empty where the window can be painted. Both conditions have to hold: 15 bits
    // or more, and a visual class that has no colour map.
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("visualClass");
    QTest::addColumn<QByteArray>("line");

    // Fails on both counts, and the line speaks of the depth: that is looked at before the class.
    QTest::newRow("8-bit colour map") << 8 << 3 << QByteArray("Compass: the display \":5\" has 8-bit colour; 15 bits or more are needed");
    QTest::newRow("1-bit grey") << 1 << 0 << QByteArray("Compass: the display \":5\" has 1-bit colour; 15 bits or more are needed");
    QTest::newRow("12-bit true colour") << 12 << 4 << QByteArray("Compass: the display \":5\" has 12-bit colour; 15 bits or more are needed");
    // This row and the next hold the limit from both sides: 14 bits are refused, 15 are enough.
    QTest::newRow("14-bit true colour") << 14 << 4 << QByteArray("Compass: the display \":5\" has 14-bit colour; 15 bits or more are needed");
    QTest::newRow("15-bit true colour") << 15 << 4 << QByteArray();
    QTest::newRow("16-bit true colour") << 16 << 4 << QByteArray();
    QTest::newRow("24-bit true colour") << 24 << 4 << QByteArray();
    // Class 5 passes like class 4.
    QTest::newRow("24-bit direct colour") << 24 << 5 << QByteArray();
    QTest::newRow("30-bit true colour") << 30 << 4 << QByteArray();
    // Deep enough, but class 3 looks its colours up in a map, so the depth alone does not decide
    // and the line gives the other reason.
    QTest::newRow("24-bit colour map") << 24 << 3
                                       << QByteArray("Compass: the display \":5\" has 24-bit colour through a colour map; true colour is needed");
}

void TestStartup::unpaintableColour()
{
    QFETCH(int, depth);
    QFETCH(int, visualClass);
    QFETCH(QByteArray, line);
    // The name ":5" is the one quoted in the rows' lines; the depth and class are passed in as
    // numbers, so no server with such a screen is needed.
    QCOMPARE(Startup::UnpaintableColour(":5", depth, visualClass), line);
}

void TestStartup::boundedPixelsPerInch_data()
{
    // The input is a double because the resolution can be a fraction; the result is a whole number
    // from 48 to 288.
    QTest::addColumn<double>("logical");
    QTest::addColumn<int>("bounded");

    QTest::newRow("below the least") << 1.0 << Startup::LeastPixelsPerInch;
    QTest::newRow("none at all") << 0.0 << Startup::LeastPixelsPerInch;
    QTest::newRow("negative") << -96.0 << Startup::LeastPixelsPerInch;
    // Comparisons with NaN are false, so a bound written as "if below the least" would let it
    // through. It has to end at the least, not at the greatest or at whatever a conversion to int
    // gives.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << Startup::LeastPixelsPerInch;
    // The limits are written as numbers here and by name in other rows, so a changed constant
    // shows up as a failure.
    QTest::newRow("the least") << 48.0 << 48;
    // Rounded to the nearest whole number, 95.6 to 96; cutting off the fraction would give 95.
    QTest::newRow("a scaled 96 dpi, rounded") << 95.6 << 96;
    QTest::newRow("the greatest") << 288.0 << 288;
    QTest::newRow("above the greatest") << 10000.0 << Startup::GreatestPixelsPerInch;
    // Has to be bounded before it is converted, since infinity has no int value.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << Startup::GreatestPixelsPerInch;
}

void TestStartup::boundedPixelsPerInch()
{
    QFETCH(double, logical);
    QFETCH(int, bounded);
    QCOMPARE(Startup::BoundedPixelsPerInch(logical), bounded);
}

// QT_FONT_DPI, which Qt takes over the display's Xft.dpi where it is above 0.
void TestStartup::boundedQtResolution_data()
{
    // `given` is the bound as text where the resolution Qt would take lies outside 48 to 288, and
    // empty where Qt can be left to itself. An xftDpi of 0 means the display names none.
    QTest::addColumn<int>("xftDpi");
    QTest::addColumn<QByteArray>("fontDpi");
    QTest::addColumn<QByteArray>("given");

    const QByteArray none;
    QTest::newRow("no Xft.dpi") << 0 << none << none;
    QTest::newRow("Xft.dpi inside") << 192 << none << none;
    QTest::newRow("Xft.dpi at the least") << 48 << none << none;
    QTest::newRow("Xft.dpi below") << 1 << none << QByteArray("48");
    QTest::newRow("Xft.dpi above") << 10000 << none << QByteArray("288");
    // The variable decides although 96 by itself would be fine: 10000 is above the range, so the
    // result is 288.
    QTest::newRow("QT_FONT_DPI over Xft.dpi") << 96 << QByteArray("10000") << QByteArray("288");
    // The other way round: 120 is in the range and is the one Qt takes, so the 10000 of the
    // display does not matter.
    QTest::newRow("QT_FONT_DPI inside, Xft.dpi above") << 10000 << QByteArray("120") << none;
    // Qt passes over -5, so the display's 10000 counts and is brought down to 288. A reading that
    // bounded the -5 itself would give 48.
    QTest::newRow("QT_FONT_DPI not above 0: Xft.dpi") << 10000 << QByteArray("-5") << QByteArray("288");
    QTest::newRow("QT_FONT_DPI no number: Xft.dpi") << 96 << QByteArray("many") << none;
}

void TestStartup::boundedQtResolution()
{
    QFETCH(int, xftDpi);
    QFETCH(QByteArray, fontDpi);
    QFETCH(QByteArray, given);
    // A null fontDpi removes the variable, so a row without one is not affected by a setting from
    // outside.
    SetEnv("QT_FONT_DPI", fontDpi);
    QCOMPARE(Startup::BoundedQtResolution(xftDpi), given);
    // Removed again, because later tests start programs that inherit this environment.
    qunsetenv("QT_FONT_DPI");
}

// `drawn` is the resolution the window that fits the screen is drawn at,
// 0 before the window is made.
void TestStartup::unusableScale_data()
{
    // `ratio` is the number of device pixels to one of the window's, `screen` is counted in the
    // window's pixels, and `scaleFactor` is the text of QT_SCALE_FACTOR, quoted in the line where
    // it is set. An empty `line` means the scale can be used.
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<QByteArray>("scaleFactor");
    QTest::addColumn<QByteArray>("line");

    const QByteArray none;
    const QSize vga(640, 480);
    // 191 is one less than the 192 pixels that 4 inches take at 48 pixels per inch; the height of
    // 480 is ample, so the width alone is the cause.
    const QByteArray tooFew = "Compass: at the scale factor 1 the screen holds 191 x 480 of the window's pixels, too few for the "
                              "window at 48 pixels per inch";
    QTest::newRow("no scale") << 1.0 << 96 << vga << 0 << none << none;
    QTest::newRow("no scale, made") << 1.0 << 96 << vga << 96 << none << none;
    QTest::newRow("KDE's 2, on 96 dpi") << 2.0 << 96 << vga << 96 << none << none;
    // The resolution the window ended up with counts once it is made: 48 is accepted, and the 47
    // of the next row refused, although the screen is the same.
    QTest::newRow("fitted at the least") << 1.0 << 96 << vga << 48 << none << none;
    QTest::newRow("fitted below the least") << 1.0 << 96 << vga << 47 << none
        << QByteArray("Compass: at the scale factor 1 the screen holds 640 x 480 of the window's pixels, too few for the "
                      "window at 48 pixels per inch");
    // 4 x 48 is 192 and 3 x 48 is 144, so this screen just suffices. The two rows after it take
    // one pixel off the width and then off the height.
    QTest::newRow("4 x 3 inches at the least") << 1.0 << 48 << QSize(192, 144) << 0 << none << none;
    QTest::newRow("a pixel narrower") << 1.0 << 48 << QSize(191, 480) << 0 << none << tooFew;
    QTest::newRow("a pixel lower") << 1.0 << 48 << QSize(640, 143) << 0 << none
        << QByteArray("Compass: at the scale factor 1 the screen holds 640 x 143 of the window's pixels, too few for the "
                      "window at 48 pixels per inch");
    // The sides are already divided by the factor, so 13 x 10 is far below the 192 x 144 needed.
    // The variable is named in the line because it is set.
    QTest::newRow("QT_SCALE_FACTOR=100") << 100.0 << 48 << QSize(13, 10) << 0 << QByteArray("100")
        << QByteArray("Compass: at the scale factor 100 (QT_SCALE_FACTOR) the screen holds 13 x 10 of the window's pixels, "
                      "too few for the window at 48 pixels per inch");
    // 0.5 x 96 is 48, exactly the limit, and passes.
    QTest::newRow("half of 96 dpi, drawn at 48") << 0.5 << 96 << vga << 0 << QByteArray("0.5") << none;
    // 0.1 x 288 is 28.8, below 48. This line speaks of the resolution, not of the screen, which is
    // large enough.
    QTest::newRow("drawn at fewer than 48 pixels an inch") << 0.1 << 288 << vga << 0 << QByteArray("0.1")
        << QByteArray("Compass: at the scale factor 0.1 (QT_SCALE_FACTOR) the window would be drawn at 28.8 pixels per inch; "
                      "48 or more are needed");
    // 1e-300 x 288 is 2.88e-298. The line has to show the figure in this form; with a fixed number
    // of decimals it would read as 0.
    QTest::newRow("a ratio near none") << 1e-300 << 288 << vga << 0 << QByteArray("1e-300")
        << QByteArray("Compass: at the scale factor 1e-300 (QT_SCALE_FACTOR) the window would be drawn at 2.88e-298 pixels "
                      "per inch; 48 or more are needed");
}

void TestStartup::unusableScale()
{
    QFETCH(double, ratio);
    QFETCH(int, pixelsPerInch);
    QFETCH(QSize, screen);
    QFETCH(int, drawn);
    QFETCH(QByteArray, scaleFactor);
    QFETCH(QByteArray, line);
    // The ratio is passed as an argument; the variable supplies the text by which the line names
    // the cause.
    SetEnv("QT_SCALE_FACTOR", scaleFactor);
    // Qt's other variable for scale factors; left over from the desktop, it could be taken for the
    // cause of the scale.
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    QCOMPARE(Startup::UnusableScale(ratio, pixelsPerInch, screen, drawn), line);
    qunsetenv("QT_SCALE_FACTOR");
}

// The real program: what it prints and how it ends, with no display to
// open, so that nothing would show if it went on.
void TestStartup::program_data()
{
    // `environment` holds settings as NAME=value, and "free" stands for the reserved display. The
    // exit status is 0 for success, 2 for a command line that is refused and 1 where no window can
    // be opened.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("--version") << QStringList{"--version"} << QStringList{} << 0 << QByteArray("Compass " COMPASS_VERSION "\n") << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--north"} << QStringList{} << 2 << QByteArray()
                                    << QByteArray("Compass: unknown option \"--north\" (see Compass --help)\n");
    // Neither DISPLAY nor WAYLAND_DISPLAY reaches the program unless a row gives it, since
    // program() builds the environment from nothing.
    QTest::newRow("no display") << QStringList{} << QStringList{} << 1 << QByteArray()
                                << QByteArray("Compass: no display found (set DISPLAY or WAYLAND_DISPLAY)\n");
    QTest::newRow("X display with no server") << QStringList{} << QStringList{"DISPLAY=free"} << 1 << QByteArray()
                                              << QByteArray("Compass: cannot open X display \"free\"\n");
    QTest::newRow("-display with no server") << QStringList{"-display", "free"} << QStringList{} << 1 << QByteArray()
                                             << QByteArray("Compass: cannot open X display \"free\"\n");
    QTest::newRow("Wayland display with no compositor") << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=nosuch"}
                                                        << 1 << QByteArray() << QByteArray("Compass: cannot open Wayland display \"nosuch\"\n");
    QTest::newRow("Wayland, then X11, neither there") << QStringList{} << QStringList{"WAYLAND_DISPLAY=nosuch", "DISPLAY=free"} << 1
                                                      << QByteArray() << QByteArray("Compass: cannot open Wayland display \"nosuch\" or X display \"free\"\n");
    // What would help, for the platform asked for.
    QTest::newRow("-platform wayland, no display named") << QStringList{"-platform", "wayland"} << QStringList{} << 1 << QByteArray()
                                                         << QByteArray("Compass: no Wayland display found (set WAYLAND_DISPLAY)\n");
    QTest::newRow("QT_QPA_PLATFORM=xcb, no display named") << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb"} << 1 << QByteArray()
                                                           << QByteArray("Compass: no X display found (set DISPLAY, or give -display)\n");
    // Put together at run time, because the platforms listed depend on the plugins of the machine
    // the test runs on.
    const QByteArray noJunk = "Compass: Qt has no platform \"junk\" (it has " + Startup::InstalledPlatforms().join(", ") + ")\n";
    QTest::newRow("-platform junk") << QStringList{"-platform", "junk"} << QStringList{"DISPLAY=free"} << 1 << QByteArray() << noJunk;
    QTest::newRow("QT_QPA_PLATFORM=junk") << QStringList{} << QStringList{"QT_QPA_PLATFORM=junk"} << 1 << QByteArray() << noJunk;
    // Scale factors Qt would crash on, or draw nothing with, before any display is tried.
    for (const char *factor : {"-1", "0", "-0", "nan", "inf", "-inf"})
        QTest::addRow("QT_SCALE_FACTOR=%s", factor)
            << QStringList{} << QStringList{QStringLiteral("QT_SCALE_FACTOR=") + factor, "DISPLAY=free"} << 1 << QByteArray()
            << "Compass: QT_SCALE_FACTOR \"" + QByteArray(factor) + "\" is no scale factor; a number above 0 is needed\n";
    // Text that is no number Qt ignores, and so does the program.
    QTest::newRow("QT_SCALE_FACTOR that is no number") << QStringList{} << QStringList{"QT_SCALE_FACTOR=big", "DISPLAY=free"} << 1
                                                       << QByteArray() << QByteArray("Compass: cannot open X display \"free\"\n");
}

void TestStartup::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // Replaces the word wherever it occurs, quoted or not, so "DISPLAY=free" and the quoted name
    // in a message both work. A row must therefore not use these letters in an argument, a value
    // or a message for anything else.
    const auto fill = [this](QString text) {
        return text.replace("free", QString::fromLatin1(m_freeX));
    };
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("XDG_RUNTIME_DIR", m_runtime.path());
    // The name is what stands before the first "=", the value all that follows it, further equals
    // signs included.
    for (const QString &setting : environment)
        env.insert(setting.section('=', 0, 0), fill(setting.section('=', 1)));
    for (QString &argument : arguments)
        argument = fill(argument);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(COMPASS_BINARY, arguments);
    QVERIFY(program.waitForFinished(30000));
    // Asked before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // The error output is compared as a whole, so a warning of Qt's before or after the program's
    // own line fails the row.
    QCOMPARE(program.readAllStandardError(), QByteArray(fill(QString::fromLatin1(err)).toLatin1()));
    QCOMPARE(program.readAllStandardOutput(), out);
    QCOMPARE(program.exitCode(), status);
}

// Every option the real program's help lists, with a value where it shows
// one, is one its command line takes.
void TestStartup::helpListsWhatIsTaken()
{
    // The help comes from the built program and the reading from the Startup code linked into this
    // test, so an option added to one and not to the other is found here.
    QProcess program;
    program.start(COMPASS_BINARY, {"--help"});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    const QString help = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY(help.startsWith("Usage: Compass [OPTION]...\n"));

    // A line of the help is two spaces, an option, perhaps a comma and a second form with two
    // dashes, perhaps a value in capitals, then two spaces before the description. From "  -x,
    // --long NAME  text" it would capture "-x", "--long" and "NAME". Without the multiline option
    // ^ would match at the start of the help alone.
    static const QRegularExpression listed(QStringLiteral(R"(^  (-\S+?)(?:, (--\S+))?(?: ([A-Z]+))?  )"),
                                           QRegularExpression::MultilineOption);
    QStringList options;
    for (const QRegularExpressionMatch &match : listed.globalMatch(help)) {
        // Both spellings are tried separately, so a long form that is not taken is not hidden by
        // its short one. An option with one form leaves the second capture empty.
        for (int form = 1; form <= 2; ++form) {
            if (match.captured(form).isEmpty())
                continue;
            QByteArrayList line{"Compass", match.captured(form).toLatin1()};
            // The help promises a value here, so one is supplied; without it the option would be
            // refused for the missing value. If the reading took no value for this option, "value"
            // would be refused as an unexpected argument.
            if (!match.captured(3).isEmpty())
                line.append("value");
            std::vector<const char *> argv;
            for (const QByteArray &argument : line)
                argv.push_back(argument.constData());
            // Any action but Refuse will do, since --help and --version lead to actions of their
            // own.
            const Startup::CommandLine read = Startup::ReadCommandLine(int(argv.size()), argv.data());
            QVERIFY2(read.action != Startup::CommandLine::Refuse, read.complaint.constData());
            options.append(match.captured(form));
        }
    }
    // The reading of the help found its lines.
    for (const char *option : {"--help", "--version", "-platform"})
        QVERIFY2(options.contains(option), option);
}

// Help and version that never reach their reader are no success.
void TestStartup::outputThatCannotBeWritten()
{
    for (const QString &option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess program;
        // On Linux each write to this device fails as if the disk were full. Output is usually
        // buffered, so such a failure may come to light no earlier than the flush, and the program
        // has to look at that before it chooses its exit code.
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
        program.start(COMPASS_BINARY, {option});
        QVERIFY(program.waitForFinished(30000));
        // The program has to end by itself with code 1; being killed by a signal would not count
        // as reporting the failure.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
    }
}

// A QCoreApplication is enough, and it loads no platform plugin, so the tests can point DISPLAY
// and QT_QPA_PLATFORM at displays that do not open without harm to this process. It is made before
// the test object because applicationRecord() needs the instance.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
