// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CompassVersion.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Runs the compass-render program as a child process and judges it from outside: by its exit
// status, its two output streams and what it leaves on disk. Most tests build a command line and a
// scratch folder, pass them to Render with an environment and a Start, and compare the Run that
// comes back; a few drive QProcess themselves, where they need a shell, a preloaded library or the
// number of the signal that ended the tool. Data functions supply the rows, and where a row
// carries markers for paths, its test fills them in once the scratch folder exists. Tests that
// need root, a mount or a file system feature skip where the machine does not give it.
struct Run {
    int status = -1;
    QString out;
    QString err;
    QByteArray bytes; // standard output as written
};

// How the tool's process starts, beyond its arguments.
struct Start {
    qint64 fileLimit = 0; // RLIMIT_FSIZE in bytes; 0 for none
    qint64 memoryLimit = 0; // RLIMIT_AS in bytes; 0 for none
    bool closedOutput = false;
    QString outputFile; // standard output appended to this file
    mode_t umask = 022;
    uid_t user = 0; // run as this user, in its own group alone; 0: as the test
    QByteArrayList folders; // entered one after another, for a working folder of any depth
};

// Serves as user and as group: the child in Render passes the one number to setgid and setuid, and
// the tests give files to it in both roles.
constexpr uid_t Nobody = 65534;

// The system's environment with Qt's runtime folder in `folder`, and
// error texts in English.
QProcessEnvironment Environment(const QString &folder)
{
    // Built on the system's environment, so that whatever the tool needs to load still reaches it.
    // LC_ALL outranks the other locale variables; the expected lines quote system error texts such
    // as "File too large" word for word.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", folder);
    env.insert("LC_ALL", "C.UTF-8");
    return env;
}

// The tool run with `arguments` as bytes, which QProcess would take as text
// and encode: the child starts the tool itself.
Run Render(const QByteArrayList &arguments, const QProcessEnvironment &env, const Start &start)
{
    QProcess process;
    // Append mode keeps what the file already holds, which the tests rely on when they look for an
    // earlier line ahead of the tool's output. With a file set here, out and bytes of the result
    // stay empty.
    if (!start.outputFile.isEmpty())
        process.setStandardOutputFile(start.outputFile, QIODevice::Append);
    // The pointers in argv and envp lead into `arguments` and `variables`, which must live until
    // the child has started. Both arrays are finished before the fork, so the child need not
    // allocate memory between fork and exec. The casts only satisfy execve's signature.
    std::vector<char *> argv{const_cast<char *>(COMPASS_RENDER)};
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    // Holds the encoded variables for as long as envp points at them; taking pointers from the
    // encodeName results directly would leave them dangling.
    QByteArrayList variables;
    for (const QString &variable : env.toStringList())
        variables << QFile::encodeName(variable);
    std::vector<char *> envp;
    for (const QByteArray &variable : variables)
        envp.push_back(const_cast<char *>(variable.constData()));
    envp.push_back(nullptr);
    // Runs in the child once QProcess has set up the standard streams. It ends in execve or _exit
    // and never returns, so QProcess's own exec is not reached; that is why the environment goes
    // in through envp and not through setProcessEnvironment. Status 126 means the setup failed,
    // 127 that the tool could not be run.
    process.setChildProcessModifier([&start, &argv, &envp] {
        ::umask(start.umask);
        // Soft and hard limit get the same value, so an unprivileged tool cannot raise it again. A
        // zero leaves the inherited limit alone.
        for (const auto &[resource, bytes] : {std::pair{RLIMIT_FSIZE, start.fileLimit}, {RLIMIT_AS, start.memoryLimit}}) {
            const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
            if (bytes)
                ::setrlimit(resource, &limit);
        }
        // The stream QProcess has just set up is closed again here, so the tool starts with no
        // descriptor 1 at all.
        if (start.closedOutput)
            ::close(STDOUT_FILENO);
        // One chdir for each folder, relative to the one before: a joined path longer than
        // PATH_MAX would be refused by the kernel. This comes before the change of user, so the
        // folders are entered with the test's own rights.
        for (const QByteArray &folder : start.folders)
            if (::chdir(folder.constData()) != 0)
                ::_exit(126);
        // The order matters: groups first, then the group, then the user, since after setuid the
        // process no longer has the right to change the other two.
        if (start.user && (::setgroups(0, nullptr) != 0 || ::setgid(start.user) != 0 || ::setuid(start.user) != 0))
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    });
    process.start(QStringLiteral(COMPASS_RENDER), {});
    // After a minute, or if the start failed, the default Run is returned. Its status of -1
    // matches none of the statuses the tests expect, so the caller's comparison fails.
    if (!process.waitForFinished(60000))
        return {};
    // Kept as bytes as well as text, because fromUtf8 replaces what is not UTF-8 and would spoil a
    // PNG. A tool ended by a signal is reported as -1, which hides the signal's number.
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(out),
            QString::fromUtf8(process.readAllStandardError()), out};
}

// For arguments that are plain text: encodes them as file names and hands them to the overload
// above. The default values stand on this overload alone, so a call with just a braced list comes
// here.
Run Render(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
           const Start &start = {})
{
    QByteArrayList bytes;
    for (const QString &argument : arguments)
        bytes << QFile::encodeName(argument);
    return Render(bytes, env, start);
}

// A file that cannot be opened gives the same empty result as an empty file. Comparing with
// non-empty contents therefore also proves that the file is there.
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden is needed because the tool's temporary names begin with a dot, and System because QDir
// leaves out dangling links, FIFOs and sockets without it. QDir sorts by name unless told
// otherwise, so two lists can be compared directly.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Everything read from `fd` until its end, which closes it.
QByteArray ReadToEnd(int fd)
{
    QByteArray all;
    char chunk[65536];
    ssize_t got;
    // Both the end of the data (0) and an error (-1) stop the loop, so a descriptor of -1 from a
    // failed open yields an empty result, and the caller's comparison fails.
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        all.append(chunk, got);
    ::close(fd);
    return all;
}

// A Unix stream socket listening at `path`.
int Listen(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // The address starts zeroed and the copy leaves its last byte alone, so the path is always
    // terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind makes the socket's file. Once listen has succeeded, a client can connect and write
    // before anyone calls accept, which lets a test run the tool to its end first and accept
    // afterwards.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0)
        return -1;
    return fd;
}

// The size must stay at index 1: failedWrites_data overwrites that element to make larger
// pictures. PictureBytes is the same command line for the overload of Render that takes bytes, so
// change the two together.
const QStringList Picture{"--size", "433", "--heading", "90", "--type", "dial"};
const QByteArrayList PictureBytes{"--size", "433", "--heading", "90", "--type", "dial"};

// Not a PNG, so a file that was replaced or partly overwritten cannot be mistaken for the old one.
// The shell script in fullFileSystem writes the same text itself.
const QByteArray Good = "a good picture, kept whole\n";

// True only if the file could be opened and took every byte. An existing file is cut to nothing
// first, but keeps its mode and owner.
bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A POSIX ACL as the kernel keeps it in its extended attribute: entries of
// tag, permissions and id, in order of tag.
QByteArray Acl(std::initializer_list<std::array<quint32, 3>> entries)
{
    // Numbers go in with the low byte first: a four-byte header, then eight bytes an entry.
    // {UserObj, 6, NoId} becomes 01 00 06 00 FF FF FF FF, and the five entries keptOnReplace uses
    // make 4 + 5 x 8 = 44 bytes. The bytes must match the kernel's exactly, since the test
    // compares them with what getxattr returns.
    QByteArray value;
    const auto put = [&value](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value += char(v >> (8 * i) & 0xFF);
    };
    put(2, 4);
    for (const auto &[tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return value;
}

// The kernel's tag values. They rise in the order in which the entries have to be written, so a
// list that follows the enumerators is already sorted.
enum AclTag : quint32 { UserObj = 1, User = 2, GroupObj = 4, Mask = 0x10, Other = 0x20 };
// The id of entries that name nobody: of the tags above, only User carries a real id.
constexpr quint32 NoId = 0xFFFFFFFF;

// The extended attribute `name` of `path`, or empty.
QByteArray Attribute(const QString &path, const char *name)
{
    // 64 KiB is the largest value Linux allows for an extended attribute, so one call is enough.
    // An attribute that is absent and one that is empty both come back empty.
    QByteArray value(65536, '\0');
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray() : value.left(size);
}

// Follows links and includes the set-user-ID, set-group-ID and sticky bits. On failure it returns
// a value above 07777, which no real mode can equal.
mode_t Mode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : ~0u;
}

// Whether `user` may go into `folder` and write there, as the folders on
// the way to it allow.
bool Reachable(uid_t user, const QString &folder)
{
    // Encoded before the fork, so the child makes nothing but system calls. The user is changed in
    // a child because a process that has given up root cannot take it back, and because access()
    // judges by the real user, which for the test itself would be root.
    const QByteArray path = QFile::encodeName(folder);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0 && ::access(path.constData(), X_OK) == 0 ? 0 : 1);
    int status = 0;
    // A failed fork, a failed step in the child and a child ended by a signal all count as not
    // reachable.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Removes `name` in the folder `at`, and all it holds, however deep.
void RemoveTree(int at, const char *name)
{
    // Works from the parent's descriptor with one name at a time, so the depth of the tree is not
    // bound by PATH_MAX. O_NOFOLLOW makes a link fail to open, so the link itself is removed and
    // not what it points to. Each level keeps one descriptor open while its contents go.
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(at, name, 0);
        return;
    }
    // The stream takes over fd, and closedir closes it; until then fd also serves as the parent
    // folder for the recursion. The folder is removed last, since it has to be empty.
    DIR *folder = ::fdopendir(fd);
    while (const dirent *entry = ::readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            RemoveTree(fd, entry->d_name);
    ::closedir(folder);
    ::unlinkat(at, name, AT_REMOVEDIR);
}

// The first line of `expected` not found in `lines` after the one before it.
QString FirstMissing(const QStringList &lines, const QStringList &expected)
{
    // `at` is moved past each match, so a line expected twice must occur twice. The 433x457 row
    // lists "Rectangle 0 0 433 433" two times and so finds one in each pass. An empty result means
    // that every line was found in order.
    qsizetype at = 0;
    for (const QString &line : expected) {
        at = lines.indexOf(line, at);
        if (at < 0)
            return line;
        ++at;
    }
    return {};
}

} // namespace

// Lets a Start be a column of test data, as failedWrites uses it. The macro specialises a Qt
// template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Start)

class TestCompassRender : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the tests through these slots and runs them in this order; a slot ending in
    // _data fills the table for the slot of the same name, which then runs once for each row. The
    // class has no fields, so nothing passes from one test to the next.
    void badArguments_data();
    void badArguments();
    void help();
    void version();
    void tracedDrawingCalls_data();
    void tracedDrawingCalls();
    void writesTheSquaredPicture();
    void headingUsedAsGiven_data();
    void headingUsedAsGiven();
    void runsWithNoDisplay();
    void failedWrites_data();
    void failedWrites();
    void fullFileSystem_data();
    void fullFileSystem();
    void writtenTargets_data();
    void writtenTargets();
    void namesAsBytes_data();
    void namesAsBytes();
    void oneOutputOneStream_data();
    void oneOutputOneStream();
    void keptOnReplace_data();
    void keptOnReplace();
    void refusedReplace_data();
    void refusedReplace();
    void pathsOfAnyLength_data();
    void pathsOfAnyLength();
    void quietWithoutRuntimeFolder();
    void signalledMidWrite_data();
    void signalledMidWrite();
    void folderSyncedAfterRename();
    void readerGoneEarly();
};

// The rows start from one valid command line and spoil it in one respect. `named` is the text the
// error message must contain, so that the user learns which argument was at fault.
void TestCompassRender::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    // PNG stands for a file in a scratch folder.
    const QStringList ok{"--out", "PNG", "--size", "400", "--heading", "0", "--type", "dial"};
    // Changes the value if the option is already there, otherwise adds both: with("--size", "0")
    // overwrites element 3, while with("--dpi", "0") appends two elements.
    auto with = [&ok](const QString &option, const QString &value) {
        QStringList a = ok;
        const qsizetype i = a.indexOf(option);
        if (i >= 0)
            a[i + 1] = value;
        else
            a << option << value;
        return a;
    };
    // Takes out the option and the value after it, so the option has to be one that `ok` contains.
    auto without = [&ok](const QString &option) {
        QStringList a = ok;
        a.remove(a.indexOf(option), 2);
        return a;
    };

    QTest::newRow("unknown option") << (QStringList(ok) << "--colour") << "colour";
    QTest::newRow("single-dash option") << (QStringList(ok) << "-x") << "x";
    // The message must quote the spelling with two dashes, not merely repeat what was typed.
    QTest::newRow("long option with one dash") << (QStringList(ok) << "-dpi" << "120") << "'--dpi'";
    QTest::newRow("trace and picture both on standard output") << (with("--out", "-") << "--trace") << "--out";
    QTest::newRow("stray argument") << (QStringList(ok) << "extra") << "extra";
    QTest::newRow("value missing at the end") << (QStringList(ok) << "--text-size") << "--text-size";
    QTest::newRow("size missing") << without("--size") << "--size";
    QTest::newRow("heading missing") << without("--heading") << "--heading";
    QTest::newRow("type missing") << without("--type") << "--type";
    QTest::newRow("size zero") << with("--size", "0") << "--size";
    // One above the largest size that is accepted; failedWrites_data uses 16384 itself as a valid
    // size.
    QTest::newRow("size above 16384") << with("--size", "16385") << "--size";
    QTest::newRow("size negative") << with("--size", "-400") << "--size";
    QTest::newRow("size with no height after x") << with("--size", "400x") << "--size";
    QTest::newRow("size with a space") << with("--size", "400 x 400") << "--size";
    QTest::newRow("size in hex") << with("--size", "0x190") << "--size";
    QTest::newRow("heading with a fraction") << with("--heading", "4.5") << "--heading";
    // One past the largest 32-bit value, 2147483647; the next row is one below the smallest. The
    // two limits themselves must be accepted, which headingUsedAsGiven checks.
    QTest::newRow("heading past 32 bits") << with("--heading", "2147483648") << "--heading";
    QTest::newRow("heading below 32 bits") << with("--heading", "-2147483649") << "--heading";
    QTest::newRow("heading with a plus") << with("--heading", "+45") << "--heading";
    QTest::newRow("heading empty") << with("--heading", "") << "--heading";
    QTest::newRow("type unknown") << with("--type", "needle") << "--type";
    QTest::newRow("type in capitals") << with("--type", "DIAL") << "--type";
    QTest::newRow("text size of one side") << with("--text-size", "20") << "--text-size";
    // Reads as a width of 0 and a height of 18, not as a hexadecimal number.
    QTest::newRow("text size zero wide") << with("--text-size", "0x18") << "--text-size";
    QTest::newRow("dpi zero") << with("--dpi", "0") << "--dpi";
    QTest::newRow("dpi above 2400") << with("--dpi", "2401") << "--dpi";
    QTest::newRow("output name empty") << with("--out", "") << "--out";
    QTest::newRow("neither --out nor --trace") << without("--out") << "--out";
}

// A command line the tool cannot use must end with status 2, one line on standard error, nothing
// on standard output and no file. Status 2 sets it apart from the 1 of a write that failed.
void TestCompassRender::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);

    QTemporaryDir dir;
    const QString png = dir.filePath("compass.png");
    // The anchors restrict this to an argument that is exactly PNG, so the other arguments pass
    // through as the row wrote them.
    arguments.replaceInStrings(QRegularExpression("^PNG$"), png);
    const Run run = Render(arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, qPrintable(run.err));
    QVERIFY2(run.err.contains(named), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(png));
}

void TestCompassRender::help()
{
    const Run run = Render({"--help"});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith("Usage: compass-render --size W[xH] --heading N --type dial|pointer|none"));
    for (const char *option : {"--out", "--trace", "--text-size", "--dpi", "--version", "16384"})
        QVERIFY2(run.out.contains(option), option);
    QVERIFY(run.err.isEmpty());
}

void TestCompassRender::version()
{
    const Run run = Render({"--version"});
    QCOMPARE(run.status, 0);
    // The build's one version, set in its project.
    QCOMPARE(run.out, QStringLiteral("compass-render " COMPASS_VERSION "\n"));
}

void TestCompassRender::tracedDrawingCalls_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("passes");
    QTest::addColumn<QStringList>("lines"); // in this order, others between

    QTest::newRow("400 dial h0")
        << QStringList{"--size", "400", "--heading", "0", "--type", "dial"} << 1
        << QStringList{"Pass 400 400", "PenWidth 4", "PenColor 000000", "BrushColor 808080",
                       "Rectangle 0 0 400 400", "PenColor FFFFFF", "PenWidth 2", "Ellipse 30 30 370 370",
                       "MoveTo 200 353", "LineTo 200 370", "MoveTo 226 350", "LineTo 229 367",
                       "MoveTo 276 332", "LineTo 284 347", "MoveTo 47 199", "LineTo 30 199",
                       "MoveTo 214 360", "LineTo 214 369",
                       "TextOut 190 55 3599 20 18 \" N \"", "TextOut 345 190 2699 20 18 \" E \"",
                       "TextOut 210 345 1800 20 18 \" S \"", "TextOut 55 210 4499 20 18 \" W \"",
                       "Polygon 200 30 210 200 190 199", "Polygon 199 370 210 200 190 199"};
    // Turning by 45 adds 450 to the escapement of N: 3600 + 450 less one is 4049. E and S follow
    // 900 and 1800 below it, at 3149 and 2249, and W 900 above, at 4949. The polygon is that of
    // heading 0, because with the dial type the face turns and the pointer stays.
    QTest::newRow("400 dial h45")
        << QStringList{"--size", "400", "--heading", "45", "--type", "dial"} << 1
        << QStringList{"TextOut 90 105 4049 20 18 \" N \"", "TextOut 295 90 3149 20 18 \" E \"",
                       "TextOut 310 295 2249 20 18 \" S \"", "TextOut 105 310 4949 20 18 \" W \"",
                       "Polygon 200 30 210 200 190 199"};
    // A quarter turn moves each label to the place of another at heading 0: N stands where W was,
    // E where N was, S where E was. W takes the place of S, but with 5399 and not 1800, since the
    // escapement is not brought back into one turn.
    QTest::newRow("400 dial h90")
        << QStringList{"--size", "400", "--heading", "90", "--type", "dial"} << 1
        << QStringList{"MoveTo 353 200", "LineTo 370 200", "TextOut 55 210 4499 20 18 \" N \"",
                       "TextOut 190 55 3599 20 18 \" E \"", "TextOut 345 190 2699 20 18 \" S \"",
                       "TextOut 210 345 5399 20 18 \" W \""};
    // A full turn is not the same as none: the escapement is 3600 + 3600 less one, 7199, and the
    // first mark starts at x 199 where heading 0 has 200.
    QTest::newRow("400 dial h360, one pixel left")
        << QStringList{"--size", "400", "--heading", "360", "--type", "dial"} << 1
        << QStringList{"MoveTo 199 353", "LineTo 199 370", "TextOut 190 55 7199 20 18 \" N \""};
    // The first pass already draws a square on the shorter side, 433. The box then takes that
    // size, and the change brings a second pass.
    QTest::newRow("433x457 squares and paints again")
        << QStringList{"--size", "433x457", "--heading", "45", "--type", "dial"} << 2
        << QStringList{"Pass 433 457", "Rectangle 0 0 433 433", "Ellipse 30 30 403 403", "Pass 433 433",
                       "Rectangle 0 0 433 433", "TextOut 98 112 4049 20 18 \" N \"",
                       "TextOut 321 98 3149 20 18 \" E \"", "TextOut 335 321 2249 20 18 \" S \"",
                       "TextOut 112 335 4949 20 18 \" W \"", "Polygon 216 30 226 216 206 215",
                       "Polygon 215 402 226 216 206 215"};
    // The opposite of the dial: the mark at 216 383 stays upright below the centre, and the two
    // polygons carry the turn.
    QTest::newRow("433 pointer h45")
        << QStringList{"--size", "433", "--heading", "45", "--type", "pointer"} << 1
        << QStringList{"MoveTo 216 383", "LineTo 216 402", "Polygon 347 84 223 223 208 208",
                       "Polygon 84 347 223 223 208 208"};
    // The heading of 90 has no effect: label and polygon have the numbers of the row for heading
    // 0.
    QTest::newRow("400 none: unturned, pointer up")
        << QStringList{"--size", "400", "--heading", "90", "--type", "none"} << 1
        << QStringList{"MoveTo 200 353", "TextOut 190 55 3599 20 18 \" N \"", "Polygon 200 30 210 200 190 199"};
}

void TestCompassRender::tracedDrawingCalls()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, passes);
    QFETCH(QStringList, lines);

    // The fixed text size gives each label a cell of 20 by 18, so the expected coordinates do not
    // depend on the fonts of the machine.
    const Run run = Render(arguments << "--trace" << "--text-size" << "20x18");
    QCOMPARE(run.status, 0);
    const QStringList trace = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(FirstMissing(trace, lines), QString());
    QCOMPARE(trace.filter(QRegularExpression("^Pass ")).size(), passes);
    // The expected lines are a selection; these counts guard the rest. A pass draws 72 marks, each
    // a MoveTo and a LineTo, which makes 144 lines, and 12 labels. The row with two passes must
    // have 288 and 24.
    QCOMPARE(trace.filter(QRegularExpression("^(MoveTo|LineTo) ")).size(), 144 * passes);
    QCOMPARE(trace.filter(QRegularExpression("^TextOut ")).size(), 12 * passes);
}

void TestCompassRender::writesTheSquaredPicture()
{
    QTemporaryDir dir;
    const QString png = dir.filePath("compass.png");
    const Run run = Render({"--size", "433x457", "--heading", "45", "--type", "pointer", "--out", png});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.isEmpty());
    const QImage image(png);
    QCOMPARE(image.size(), QSize(433, 433));
    QCOMPARE(image.pixel(0, 0), 0xFF000000u);  // border
    // At x 10 the point lies inside the border and left of the ring, which starts at x 30, so
    // nothing but the face's own colour can be there.
    QCOMPARE(image.pixel(10, 216), 0xFF808080u); // face
    // The centre is at 216, and this point is 74 to the right of it and 74 above, so it lies on
    // the line of heading 45, well short of the tip that the trace for this size puts at 347 84.
    QCOMPARE(image.pixel(290, 142), 0xFFFF0000u); // red tip, up and right
}

void TestCompassRender::headingUsedAsGiven_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("north");

    // Escapement of " N " on the 400 square: 3600 + 10 x heading, or one less.
    QTest::newRow("-45") << "-45" << "TextOut 295 90 3149 20 18 \" N \"";
    // 3600 + 4050 is 7650, at the position N has for heading 45, where the escapement is 4049: the
    // heading is not reduced to one turn. For -45 the sum is 3150, one less in the trace.
    QTest::newRow("405") << "405" << "TextOut 90 105 7650 20 18 \" N \"";
    // At the two ends of the 32-bit range no line is given for N. The test then asks only that the
    // tool ends well and still draws its 12 labels.
    QTest::newRow("32-bit maximum") << "2147483647" << QString();
    QTest::newRow("32-bit minimum") << "-2147483648" << QString();
}

void TestCompassRender::headingUsedAsGiven()
{
    QFETCH(QString, heading);
    QFETCH(QString, north);

    const Run run = Render({"--size", "400", "--heading", heading, "--type", "dial", "--trace", "--text-size", "20x18"});
    QCOMPARE(run.status, 0);
    const QStringList trace = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(trace.filter(QRegularExpression("^TextOut ")).size(), 12);
    if (!north.isEmpty())
        QVERIFY2(trace.contains(north), qPrintable(trace.filter("\" N \"").join('\n')));
}

void TestCompassRender::runsWithNoDisplay()
{
    QTemporaryDir dir;
    const QString png = dir.filePath("compass.png");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Goes along with the display variables: a platform chosen for the test run would otherwise
    // reach the tool and hide a need for a display.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    const Run run = Render({"--size", "200", "--heading", "10", "--type", "dial", "--out", png}, env);
    QCOMPARE(run.status, 0);
    QCOMPARE(QImage(png).size(), QSize(200, 200));
}

// Every failure to write leaves the folder as it was, the old file whole and
// no temporary file beside it, and says why in one line. The size limit
// stands for a full disk; the tool takes the signal it raises as an error.
void TestCompassRender::failedWrites_data()
{
    QTest::addColumn<QStringList>("arguments"); // OLD: a file there before; NEW: none there; DIR: the folder
    QTest::addColumn<Start>("start");
    QTest::addColumn<QString>("line");

    const QStringList picture = Picture;
    QStringList large = Picture;
    large[1] = "1000"; // about 25 KiB, past the limit's 16
    Start small;
    small.fileLimit = 8192;
    Start limit;
    limit.fileLimit = 16384;
    Start closed;
    closed.closedOutput = true;
    Start memory;
    // 16384 x 16384 pixels of four bytes are exactly 1 GiB, so the pixels alone use up the limit.
    // The size is still one the tool accepts, so the run gets past the argument check and fails
    // with status 1.
    memory.memoryLimit = qint64(1) << 30; // less than the 1 GiB picture and the tool
    QStringList huge = Picture;
    huge[1] = "16384";
    Start traceLimit = limit;
    traceLimit.fileLimit = 1024;
    // A marker, as the scratch folder does not exist yet; failedWrites puts a real path in its
    // place.
    traceLimit.outputFile = "OUTPUT";

    QTest::newRow("small picture over a file, past the size limit")
        << (QStringList(picture) << "--out" << "OLD") << small << "cannot write 'OLD': File too large";
    QTest::newRow("large picture over a file, past the size limit")
        << (QStringList(large) << "--out" << "OLD") << limit << "cannot write 'OLD': File too large";
    QTest::newRow("new file, past the size limit")
        << (QStringList(large) << "--out" << "NEW") << limit << "cannot write 'NEW': File too large";
    QTest::newRow("a picture larger than the memory limit")
        << (QStringList(huge) << "--out" << "OLD") << memory << "out of memory for a picture of 16384 x 16384 pixels";
    QTest::newRow("a read-only file, not as root") << (QStringList(picture) << "--out" << "READONLY") << Start{}
                                                   << "cannot write 'OLD': Permission denied";
    QTest::newRow("a folder") << (QStringList(picture) << "--out" << "DIR") << Start{} << "cannot write 'DIR': Is a directory";
    QTest::newRow("a missing folder") << (QStringList(picture) << "--out" << "DIR/no/such/compass.png") << Start{}
                                      << "cannot write 'DIR/no/such/compass.png': No such file or directory";
    QTest::newRow("inside a file") << (QStringList(picture) << "--out" << "OLD/compass.png") << Start{}
                                   << "cannot write 'OLD/compass.png': Not a directory";
    QTest::newRow("trace past the size limit") << (QStringList(picture) << "--trace") << traceLimit
                                               << "cannot write standard output: File too large";
    QTest::newRow("trace to a closed standard output") << (QStringList(picture) << "--trace") << closed
                                                       << "cannot write standard output: Bad file descriptor";
    QTest::newRow("picture to a closed standard output") << (QStringList(picture) << "--out" << "-") << closed
                                                         << "cannot write standard output: Bad file descriptor";
}

void TestCompassRender::failedWrites()
{
    QFETCH(QStringList, arguments);
    QFETCH(Start, start);
    QFETCH(QString, line);

    QTemporaryDir dir;
    const QString old = dir.filePath("good.png");
    const QByteArray good = "a good picture, kept whole\n";
    QFile file(old);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(good) == good.size());
    file.close();
    // The file is created now so that it is already part of the listing taken below; otherwise it
    // would look like something the tool left behind.
    if (start.outputFile == "OUTPUT") {
        start.outputFile = dir.filePath("trace.txt");
        QVERIFY(QFile(start.outputFile).open(QIODevice::WriteOnly));
    }
    // Takes its text by value, so the same markers can be filled in the arguments and in the
    // expected message without changing either source.
    const auto fill = [&](QString text) {
        return text.replace("OLD", old).replace("NEW", dir.filePath("new.png")).replace("DIR", dir.path());
    };
    // Root is not held back by mode bits, so the row would prove nothing there. The marker becomes
    // OLD before the paths are filled in, and the expected message names OLD for the same reason.
    if (arguments.contains("READONLY")) {
        if (::geteuid() == 0)
            QSKIP("root may write any file");
        QVERIFY(file.setPermissions(QFile::ReadOwner));
        arguments.replaceInStrings("READONLY", "OLD");
    }
    for (QString &argument : arguments)
        argument = fill(argument);
    // Taken after all the setup and before the tool first runs, so that whatever the tool leaves
    // behind shows as a difference.
    const QStringList before = Entries(dir.path());
    if (start.memoryLimit && Render(QStringList(Picture) << "--out" << dir.filePath("small.png"), Environment(dir.path()), start).status != 0)
        QSKIP("the tool needs more than the memory limit for any picture, as under a sanitizer");
    // Removes the picture of the trial run, so that the folder again matches the listing taken
    // before it. Where no trial ran there is nothing to remove, and the result is not checked.
    QFile::remove(dir.filePath("small.png"));

    const Run run = Render(arguments, Environment(dir.path()), start);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, "compass-render: " + fill(line) + '\n');
    QCOMPARE(Entries(dir.path()), before);
    QCOMPARE(Contents(old), good);
}

// A file system that is full, of the test's own: a 16 KiB tmpfs mounted in
// its folder, in a mount namespace of the tool's run alone (root only).
void TestCompassRender::fullFileSystem_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");

    QTest::newRow("picture over a file") << (QStringList(Picture) << "--out" << "good.png")
                                         << "cannot write 'good.png': No space left on device";
    QTest::newRow("new picture") << (QStringList(Picture) << "--out" << "new.png")
                                 << "cannot write 'new.png': No space left on device";
    QTest::newRow("trace") << (QStringList(Picture) << "--trace") << "cannot write standard output: No space left on device";
}

void TestCompassRender::fullFileSystem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);

    QTemporaryDir dir;
    const QString full = dir.filePath("full");
    QVERIFY(QDir().mkdir(full));
    // A page for the old file and two for the rest: the picture needs
    // three; the trace needs one, which a filler takes.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=12k tmpfs \"$1\" 2>/dev/null || exit 99\n"
        "cd \"$1\" && printf 'a good picture, kept whole\\n' > good.png && shift\n"
        "case \" $* \" in\n"
        "*' --trace '*) head -c 8192 /dev/zero > filler && \"$0\" \"$@\" > trace.txt;;\n"
        "*) \"$0\" \"$@\";;\n"
        "esac\n"
        "echo \"status $?\"; ls -A; cat good.png; exit 0\n");
    QProcess process;
    process.setProcessEnvironment(Environment(dir.path()));
    // In the script $0 is the tool, $1 the folder to mount on, and after the shift "$@" holds the
    // tool's arguments. The mount belongs to the namespace that unshare makes and goes with it, so
    // the scratch folder can be removed as usual.
    process.start("unshare", QStringList{"-m", "sh", "-c", script, COMPASS_RENDER, full} + arguments);
    QVERIFY(process.waitForFinished(60000));
    // The script ends with 0 whatever the tool did, and passes on the tool's status as its
    // "status" line. Any other exit code means that the namespace or the mount could not be made.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        QSKIP("a file system of the test's own needs root");
    const QStringList expected{"status 1", "good.png", "a good picture, kept whole"};
    QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // These two files come from the script's trace branch. Without them every row must show the
    // same three lines, and as ls -A lists dot files too, a temporary file left behind would be a
    // fourth.
    out.removeAll("filler");
    out.removeAll("trace.txt");
    QCOMPARE(out, expected);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), "compass-render: " + line + '\n');
}

// Targets written whole: a regular file is replaced, keeping its mode, or
// made with the umask's; anything else is written in place and stays what
// it was. Each gets the same bytes as a plain new file.
void TestCompassRender::writtenTargets_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("a file, 0640") << "file";
    QTest::newRow("a new file, umask 027") << "new";
    QTest::newRow("a link to a file") << "link";
    QTest::newRow("a dangling link: its target made") << "dangling";
    QTest::newRow("links through another folder, the last dangling") << "chain";
    QTest::newRow("standard output") << "-";
    QTest::newRow("the file standard output appends to") << "log";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a socket") << "socket";
    QTest::newRow("a character device, as root") << "device";
}

void TestCompassRender::writtenTargets()
{
    QFETCH(QString, target);

    QTemporaryDir dir;
    const QProcessEnvironment env = Environment(dir.path());
    const QString plain = dir.filePath("plain.png");
    // The reference picture: the tests of the targets below compare their bytes with this one, so
    // they hold only as long as the same arguments give the same file.
    QCOMPARE(Render(QStringList(Picture) << "--out" << plain, env).status, 0);
    const QByteArray png = Contents(plain);
    QVERIFY(png.startsWith("\x89PNG"));

    const QString path = dir.filePath(target);
    Start start;
    // A new file asked for with 0666 comes out as 0640 under this umask, which is the mode the
    // rows for new files expect.
    start.umask = 027;
    int reader = -1;
    if (target == "file") {
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        QVERIFY(::chmod(QFile::encodeName(path), 0640) == 0);
        // With no umask a file made afresh would not be held down to 0640, so finding that mode
        // afterwards shows that it was taken from the old file.
        start.umask = 0;
    } else if (target == "link") {
        // Made by the test under its own umask, and not under start.umask. The 0644 expected of it
        // below holds where the test runs with a umask of 022.
        QVERIFY(QFile(dir.filePath("linked.png")).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link("linked.png", path));
    } else if (target == "dangling") {
        QVERIFY(QFile::link("linked.png", path));
    } else if (target == "chain") {
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        // A relative link is resolved from the folder that holds it. So ../linked.png inside sub
        // leads to linked.png in the scratch folder; resolved from the first link's folder it
        // would land outside.
        QVERIFY(QFile::link("sub/next", path));
        QVERIFY(QFile::link("../linked.png", dir.filePath("sub/next")));
    } else if (target == "log") {
        QFile log(path);
        QVERIFY(log.open(QIODevice::WriteOnly) && log.write("a line of the log\n") > 0);
        start.outputFile = path;
    } else if (target == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(path), 0600) == 0);
        // Open before the tool, which then opens it at once; the picture
        // fits in the pipe, read once the tool has ended.
        reader = ::open(QFile::encodeName(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
    } else if (target == "socket") {
        // The connection waits in the backlog, the picture in its buffer.
        reader = Listen(path);
        QVERIFY(reader >= 0);
    } else if (target == "device") {
        // The test's own node, with the numbers of the null device.
        if (::mknod(QFile::encodeName(path), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        // A file system mounted nodev keeps the node but refuses to open it.
        const int node = ::open(QFile::encodeName(path), O_WRONLY | O_CLOEXEC);
        if (node < 0 && errno == EACCES)
            QSKIP("the test's folder is on a file system mounted nodev");
        if (node >= 0)
            ::close(node);
    }

    const Run run = Render(QStringList(Picture) << "--out" << (target == "-" ? target : path), env, start);
    // Compared before the status, so that a failing run shows the tool's own message and not just
    // a number.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);

    struct stat made;
    // lstat looks at the name itself, so a link that was replaced by a file is noticed. With "-"
    // nothing is made at this path, and the failed call is accepted.
    QVERIFY(::lstat(QFile::encodeName(path), &made) == 0 || target == "-");
    if (target == "file" || target == "new") {
        QVERIFY(S_ISREG(made.st_mode));
        QCOMPARE(made.st_mode & 07777, 0640u);
        QCOMPARE(Contents(path), png);
    } else if (target == "link" || target == "dangling" || target == "chain") {
        QVERIFY(S_ISLNK(made.st_mode));
        QVERIFY(QFileInfo(dir.filePath("sub/next")).isSymLink() || target != "chain");
        QCOMPARE(Contents(dir.filePath("linked.png")), png);
        // An old file's mode kept, a new one's from the umask.
        QCOMPARE(Mode(dir.filePath("linked.png")), target == "link" ? 0644u : 0640u);
    } else if (target == "-") {
        QCOMPARE(run.bytes, png);
    } else if (target == "log") {
        QCOMPARE(Contents(path), "a line of the log\n" + png);
    } else if (target == "fifo") {
        QVERIFY(S_ISFIFO(made.st_mode));
        QCOMPARE(ReadToEnd(reader), png);
    } else if (target == "socket") {
        QVERIFY(S_ISSOCK(made.st_mode));
        // The tool has already ended, but its connection and the bytes it sent are still waiting,
        // so accepting now loses nothing.
        const int connection = ::accept4(reader, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(reader);
        QVERIFY(connection >= 0);
        QCOMPARE(ReadToEnd(connection), png);
    } else if (target == "device") {
        QVERIFY(S_ISCHR(made.st_mode));
        QCOMPARE(made.st_rdev, makedev(1, 3));
    }
    // Whatever the kind of target, no file with the tool's temporary name may remain.
    QCOMPARE(Entries(dir.path()).filter(".compass-render"), QStringList());
}

// A name reaches the file system as the bytes it was given, and a message
// prints them so that no two names look alike.
void TestCompassRender::namesAsBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("other"); // a file beside it, kept as it is
    QTest::addColumn<QByteArray>("line"); // empty: written

    // Decoding a lone FF byte to text turns it into U+FFFD, which is written back as EF BF BD. If
    // the name went through text anywhere on its way, the tool would hit the second file, which is
    // there to catch that.
    QTest::newRow("not UTF-8, beside the name its bytes decode to") << QByteArray("a\xff.png") << QByteArray("a\xef\xbf\xbd.png") << QByteArray();
    QTest::newRow("Latin-1, beside the same name in UTF-8") << QByteArray("caf\xe9.png") << QByteArray("caf\xc3\xa9.png") << QByteArray();
    QTest::newRow("UTF-8, printed as it is") << QByteArray("no/caf\xc3\xa9.png") << QByteArray()
                                             << QByteArray("cannot write 'no/caf\xc3\xa9.png': No such file or directory");
    // Four cases in one name: the byte FF, a line break, a backslash followed by the characters
    // x0a, and an escape character. The backslash is doubled in the message, so the characters x0a
    // after a real backslash cannot be read as the escaped line break before them.
    QTest::newRow("not UTF-8, a line break and a backslash, printed escaped")
        << QByteArray("no/a\xff\n\\x0a\x1b[1m.png") << QByteArray()
        << QByteArray("cannot write 'no/a\\xff\\x0a\\\\x0a\\x1b[1m.png': No such file or directory");
}

void TestCompassRender::namesAsBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, other);
    QFETCH(QByteArray, line);

    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    if (!other.isEmpty())
        QVERIFY(Write(QFile::decodeName(folder + other), Good));
    // Names that QDir, which reads them as UTF-8, could not remove.
    const auto removed = qScopeGuard([&] {
        ::unlink(folder + name);
        ::unlink(folder + other);
    });
    Start start;
    // The tool runs inside the scratch folder, so it can be given the bare name, and its message
    // repeats that name with no path before it.
    start.folders = {folder};
    const Run run = Render(QByteArrayList(PictureBytes) << "--out" << name, Environment(dir.path()), start);
    if (!line.isEmpty()) {
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err.toUtf8(), "compass-render: " + line + '\n');
        return;
    }
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    struct stat made;
    QVERIFY(::stat(folder + name, &made) == 0);
    QFile picture;
    // Opened by descriptor because QFile would take the name as text. AutoCloseHandle hands the
    // descriptor over, so QFile closes it.
    const int fd = ::open(folder + name, O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0 && picture.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QVERIFY(picture.readAll().startsWith("\x89PNG"));
    const int kept = ::open(folder + other, O_RDONLY | O_CLOEXEC);
    QCOMPARE(ReadToEnd(kept), Good);
}

// The picture and the trace never meet in one file or stream, however the
// picture's file is named: the open files are compared.
void TestCompassRender::oneOutputOneStream_data()
{
    QTest::addColumn<QString>("out"); // TRACE: the file standard output appends to
    QTest::addColumn<bool>("toFile"); // standard output to TRACE, else a pipe
    QTest::addColumn<bool>("refused");

    QTest::newRow("/dev/stdout, to a file") << "/dev/stdout" << true << true;
    QTest::newRow("/dev/stdout, to a pipe") << "/dev/stdout" << false << true;
    QTest::newRow("/proc/self/fd/1") << "/proc/self/fd/1" << true << true;
    QTest::newRow("the file by its name") << "TRACE" << true << true;
    QTest::newRow("a link to the file") << "LINK" << true << true;
    QTest::newRow("a second name of the file") << "HARD" << true << true;
    // The counterpart to the rows above: with two different files both outputs are allowed, so a
    // tool that refused every such pair would fail here.
    QTest::newRow("another file") << "OTHER" << true << false;
}

void TestCompassRender::oneOutputOneStream()
{
    QFETCH(QString, out);
    QFETCH(bool, toFile);
    QFETCH(bool, refused);

    QTemporaryDir dir;
    const QString trace = dir.filePath("trace.txt");
    // An old line in the trace file. It must be the whole contents after a refusal, and stand
    // ahead of the appended trace after a success.
    QVERIFY(Write(trace, "before\n"));
    QVERIFY(QFile::link(trace, dir.filePath("link")));
    QVERIFY(::link(QFile::encodeName(trace), QFile::encodeName(dir.filePath("hard"))) == 0);
    out.replace("TRACE", trace).replace("LINK", dir.filePath("link")).replace("HARD", dir.filePath("hard"));
    out.replace("OTHER", dir.filePath("other.png"));
    Start start;
    if (toFile)
        start.outputFile = trace;

    const Run run = Render(QStringList(Picture) << "--trace" << "--out" << out, Environment(dir.path()), start);
    if (refused) {
        // Refused as a bad argument, before anything is written: the pipe is empty and the trace
        // file holds just its old line.
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, "compass-render: --out: bad value '" + out + "' (standard output carries the trace)\n");
        QCOMPARE(run.bytes, QByteArray());
        QCOMPARE(Contents(trace), "before\n");
    } else {
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QVERIFY(Contents(trace).startsWith("before\nPass 433 433\n"));
        QVERIFY(Contents(out).startsWith("\x89PNG"));
    }
}

// Over an old file the new one keeps what the old one had: mode bits,
// owner and group, extended attributes, the ACL among them; a folder's
// default ACL gives it none the old one had not.
void TestCompassRender::keptOnReplace_data()
{
    QTest::addColumn<QString>("kept");

    QTest::newRow("set-user-ID, set-group-ID and sticky bits") << "mode";
    QTest::newRow("another user's owner and group, as root") << "owner";
    QTest::newRow("an access ACL, its mask above the group's rights") << "acl";
    QTest::newRow("a user attribute") << "attribute";
    QTest::newRow("no ACL, in a folder with a default ACL") << "default acl";
    QTest::newRow("set-group-ID bit and an ACL on the writer's own file, as an ordinary user") << "user";
}

void TestCompassRender::keptOnReplace()
{
    QFETCH(QString, kept);

    QTemporaryDir dir;
    const QString path = dir.filePath("old.png");
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(Write(path, Good));
    // user::rw- user:nobody:rw- group::r-- mask::rw- other::r--
    const QByteArray acl = Acl({{UserObj, 6, NoId}, {User, 6, Nobody}, {GroupObj, 4, NoId}, {Mask, 6, NoId}, {Other, 4, NoId}});
    const QByteArray note = "kept";
    Start start;
    // A folder apart from the one under test. The tool run as another user gets a runtime folder
    // that this user owns, and nothing made there can disturb the final listing of `dir`.
    QTemporaryDir runtime;
    if (kept == "user") {
        if (::geteuid() != 0)
            QSKIP("a file of another user is made as root");
        if (::chmod(QFile::encodeName(dir.path()), 0777) != 0 || !Reachable(Nobody, dir.path()))
            QSKIP("another user cannot reach the test's folder");
        if (::setxattr(name, "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
            QSKIP("the test's file system keeps no ACLs");
        // The mode is set after the owner, because a change of owner can clear the set-ID bits.
        // 02664 leaves the ACL as it was: 6 for the owner, 6 for the mask and 4 for others are the
        // values it already has.
        QVERIFY(::chown(name, Nobody, Nobody) == 0 && ::chmod(name, 02664) == 0);
        QVERIFY(::chown(QFile::encodeName(runtime.path()), Nobody, Nobody) == 0);
        start.user = Nobody;
    }
    if (kept == "mode") {
        QVERIFY(::chmod(name, 07755) == 0);
    } else if (kept == "owner") {
        if (::chown(name, Nobody, Nobody) != 0)
            QSKIP("giving a file to another user needs root");
    } else if (kept == "acl" || kept == "default acl") {
        const bool access = kept == "acl";
        const QByteArray on = access ? name : QFile::encodeName(dir.path());
        // The default ACL goes on the folder after old.png was made, so the old file has none,
        // while any file created there from now on would inherit one.
        if (::setxattr(on, access ? "system.posix_acl_access" : "system.posix_acl_default", acl.constData(), size_t(acl.size()), 0) != 0)
            QSKIP("the test's file system keeps no ACLs");
    } else if (kept == "attribute") {
        if (::setxattr(name, "user.compass.note", note.constData(), size_t(note.size()), 0) != 0)
            QSKIP("the test's file system keeps no user attributes");
    }
    struct stat before;
    QVERIFY(::stat(name, &before) == 0);

    // The second run replaces the file the first one made.
    for (const char *pass : {"first run", "second run"}) {
        const Run run = Render(QStringList(Picture) << "--out" << path, Environment(start.user ? runtime.path() : dir.path()), start);
        QVERIFY2(run.err.isEmpty(), qPrintable(pass + (": " + run.err)));
        QCOMPARE(run.status, 0);
        struct stat after;
        QVERIFY(::stat(name, &after) == 0);
        // A different inode shows that a new file took the name; after a write in place, the kept
        // mode and attributes would prove nothing.
        QVERIFY2(after.st_ino != before.st_ino, pass);
        QVERIFY(Contents(path).startsWith("\x89PNG"));
        QCOMPARE(QString::number(after.st_mode & 07777, 8), QString::number(before.st_mode & 07777, 8));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        // The rows without an ACL of their own must find none, which is how an ACL inherited from
        // the folder would be caught.
        QCOMPARE(Attribute(path, "system.posix_acl_access"), kept == "acl" || kept == "user" ? acl : QByteArray());
        QCOMPARE(Attribute(path, "user.compass.note"), kept == "attribute" ? note : QByteArray());
        // The second run is measured against the first one's file, so a small loss cannot slip by
        // on a file the tool made itself.
        before = after;
    }
    QCOMPARE(Entries(dir.path()), QStringList{"old.png"});
}

// Where the new file cannot keep what the old one had, or cannot be renamed
// over it, the write is refused in one line that says why and what would
// work, and the old file stays whole. As an ordinary user, set up as root.
void TestCompassRender::refusedReplace_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("cause"); // FOLDER: the file's folder

    QTest::newRow("another user's 0666 file") << "other's" << "its owner (uid 0) and group (gid 0) cannot be given to a new file (Operation not permitted)";
    QTest::newRow("the writer's file in a group the writer is not in") << "group" << "its group (gid 0) cannot be given to a new file (Operation not permitted)";
    QTest::newRow("another user's 0666 file in a sticky folder") << "sticky" << "its owner (uid 0) and group (gid 0) cannot be given to a new file (Operation not permitted)";
    QTest::newRow("a writable file in a folder that is not writable") << "folder" << "its folder 'FOLDER' is not writable (Permission denied)";
    QTest::newRow("a file with a file mounted on it, as root") << "mount" << "it is a mount point (Device or resource busy)";
}

void TestCompassRender::refusedReplace()
{
    QFETCH(QString, setup);
    QFETCH(QString, cause);

    if (::geteuid() != 0)
        QSKIP("files of other users are made as root");
    QTemporaryDir dir;
    // QTemporaryDir opens its folder to its owner alone; the other user has to pass through it to
    // reach the work folder.
    QVERIFY(::chmod(QFile::encodeName(dir.path()), 0755) == 0);
    const QString runtime = dir.filePath("runtime");
    const QString folder = dir.filePath("work");
    const QString path = folder + "/old.png";
    QVERIFY(QDir(dir.path()).mkdir("runtime") && QDir(dir.path()).mkdir("work"));
    const bool asUser = setup != "mount";
    QVERIFY(::chown(QFile::encodeName(runtime), asUser ? Nobody : 0, asUser ? Nobody : 0) == 0);
    QVERIFY(::chmod(QFile::encodeName(runtime), 0700) == 0);
    QVERIFY(Write(path, Good));
    // Writable by everyone, so opening the old file for writing would succeed. What is refused is
    // the replacement, not access to the file.
    QVERIFY(::chmod(QFile::encodeName(path), 0666) == 0);
    if (asUser && !Reachable(Nobody, folder))
        QSKIP("another user cannot reach the test's folder");
    const mode_t folderMode = setup == "folder" ? 0555 : setup == "sticky" ? 01777 : 0777;
    // Changed last but for the owner of the file, once the file is in place, so the setup never
    // depends on the restricted mode.
    QVERIFY(::chmod(QFile::encodeName(folder), folderMode) == 0);
    // The writer owns the file, but its group is 0. The child in Render has dropped its other
    // groups and runs in the group Nobody, so it may not give a new file group 0.
    if (setup == "group" || setup == "folder")
        QVERIFY(::chown(QFile::encodeName(path), Nobody, 0) == 0);
    const QStringList before = Entries(folder);

    const QStringList arguments = QStringList(Picture) << "--out" << path;
    Run run;
    if (setup == "mount") {
        QVERIFY(Write(dir.filePath("mounted.png"), "mounted\n"));
        QProcess process;
        process.setProcessEnvironment(Environment(runtime));
        // $0 is the tool, $1 the file to mount and $2 the old file it covers; the shift leaves the
        // tool's arguments. exec puts the tool in the shell's place, so the exit code is the
        // tool's own, and 99 can be kept for a mount that failed.
        process.start("unshare", QStringList{"-m", "sh", "-c", "mount --bind \"$1\" \"$2\" 2>/dev/null || exit 99; shift 2; exec \"$0\" \"$@\"",
                                             COMPASS_RENDER, dir.filePath("mounted.png"), path} + arguments);
        QVERIFY(process.waitForFinished(60000));
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 99)
            QSKIP("a mount of the test's own needs root and a mount namespace");
        run = {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, {}, QString::fromUtf8(process.readAllStandardError()), {}};
    } else {
        Start start;
        start.user = Nobody;
        run = Render(arguments, Environment(runtime), start);
    }
    QCOMPARE(run.err, "compass-render: cannot replace '" + path + "': " + QString(cause).replace("FOLDER", folder) + "; --out - > '" +
                          path + "' writes into it in place\n");
    QCOMPARE(run.status, 1);
    QCOMPARE(Entries(folder), before);
    // In the mount row this reads the file below the mount, since the mount exists only in the
    // child's namespace.
    QCOMPARE(Contents(path), Good);
}

// A folder whose path is longer than PATH_MAX, the working folder or in
// the name given: written, and written over on the second run.
void TestCompassRender::pathsOfAnyLength_data()
{
    QTest::addColumn<bool>("inName");

    QTest::newRow("a working folder deeper than PATH_MAX") << false;
    QTest::newRow("a name longer than PATH_MAX") << true;
}

void TestCompassRender::pathsOfAnyLength()
{
    QFETCH(bool, inName);

    QTemporaryDir dir;
    const QByteArray level(250, 'd');
    QByteArrayList folders{QFile::encodeName(dir.path())};
    int at = ::open(folders.first(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // With a PATH_MAX of 4096 this makes 4096 / 250 + 1 = 17 levels. Each adds 250 bytes and a
    // slash, 17 x 251 = 4267 in all, so the path is too long even without the scratch folder's own
    // part.
    for (int depth = 0; depth < PATH_MAX / level.size() + 1; ++depth) {
        QVERIFY(::mkdirat(at, level, 0755) == 0);
        // Each level is made and opened from the descriptor of the one above, since the whole path
        // could not be passed to a single call. At the end `at` is the deepest folder, which the
        // check below also opens the picture from.
        const int next = ::openat(at, level, O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
        QVERIFY(at >= 0);
        folders << level;
    }
    // Declared after `dir`, so it runs before the temporary folder is removed, and leaves it
    // without the deep tree. It also runs when a check below ends the test early.
    const auto removed = qScopeGuard([&] {
        ::close(at);
        const int top = ::open(folders.first(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        RemoveTree(top, level);
        ::close(top);
    });
    Start start;
    // For the long name the tool starts in the scratch folder and is given the 17 levels in the
    // name; otherwise it enters them one by one and is given just the file's name.
    start.folders = inName ? folders.mid(0, 1) : folders;
    const QByteArray name = inName ? folders.mid(1).join('/') + "/compass.png" : "compass.png";
    for (const char *run : {"first", "second"}) {
        const Run made = Render(QByteArrayList(PictureBytes) << "--out" << name, Environment(dir.path()), start);
        QVERIFY2(made.err.isEmpty(), qPrintable(QString(run) + ": " + made.err));
        QCOMPARE(made.status, 0);
        const int picture = ::openat(at, "compass.png", O_RDONLY | O_CLOEXEC);
        QVERIFY(picture >= 0);
        QVERIFY(ReadToEnd(picture).startsWith("\x89PNG"));
    }
}

// Without XDG_RUNTIME_DIR, as under cron, sudo or in a container, the tool
// says nothing and makes no runtime folder in the temporary folder.
void TestCompassRender::quietWithoutRuntimeFolder()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString temporary = dir.filePath("tmp");
    QVERIFY(QDir(dir.path()).mkdir("home") && QDir(dir.path()).mkdir("tmp"));
    QVERIFY(::chmod(QFile::encodeName(home), 0700) == 0);
    QProcessEnvironment env = Environment(dir.path());
    env.remove("XDG_RUNTIME_DIR");
    // Home and temporary folder both point to fresh, empty folders, so anything the tool or its
    // libraries create there shows in the listings below.
    env.insert("HOME", home);
    env.insert("TMPDIR", temporary);
    const Run run = Render(QStringList(Picture) << "--out" << dir.filePath("compass.png"), env);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(Entries(temporary), QStringList());
    QCOMPARE(Entries(home), QStringList());
}

// A signal that ends the tool while its new file has a temporary name takes
// that file away with it, and leaves the old one whole.
void TestCompassRender::signalledMidWrite_data()
{
    QTest::addColumn<bool>("over");
    QTest::addColumn<QString>("at");

    QTest::newRow("over a file, at its sync") << true << "sync";
    QTest::newRow("a new file, at its sync") << false << "sync";
    QTest::newRow("over a file, as it is made") << true << "create";
    QTest::newRow("a new file, as it is made") << false << "create";
}

void TestCompassRender::signalledMidWrite()
{
    QFETCH(bool, over);
    QFETCH(QString, at);

    QTemporaryDir dir;
    const QString path = dir.filePath("compass.png");
    const QByteArray good = Good;
    if (over)
        QVERIFY(Write(path, good));
    QProcessEnvironment env = Environment(dir.path());
    // The library takes the place of the C library's open and fsync calls in the tool, and raises
    // SIGTERM at the step that COMPASS_TEST_SIGNAL_AT names.
    env.insert("LD_PRELOAD", SIGNAL_MID_WRITE);
    env.insert("COMPASS_TEST_SIGNAL_AT", at);
    // Under AddressSanitizer the preloaded library comes before its runtime.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    QProcess process;
    process.setProcessEnvironment(env);
    // Started directly and not through Render, which reports every death by signal as -1; here the
    // number of the signal is checked.
    process.start(QStringLiteral(COMPASS_RENDER), QStringList(Picture) << "--out" << path);
    QVERIFY(process.waitForFinished(60000));
    // The tool has to die of the signal itself and not exit with a code of its own, even though it
    // first removes its temporary file. After such an end QProcess gives the signal's number as
    // the exit code.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), SIGTERM);
    QCOMPARE(Entries(dir.path()), over ? QStringList{"compass.png"} : QStringList());
    if (over)
        QCOMPARE(Contents(path), good);
}

// The folder is synced after the rename, so that the new name survives a
// power loss, as the new file was before it.
void TestCompassRender::folderSyncedAfterRename()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("synced.txt");
    const QString folder = dir.filePath("pictures");
    QVERIFY(QDir(dir.path()).mkdir("pictures"));
    QProcessEnvironment env = Environment(dir.path());
    env.insert("LD_PRELOAD", SIGNAL_MID_WRITE);
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    env.insert("COMPASS_TEST_SYNC_LOG", log);
    for (const char *run : {"new", "over"}) {
        // The library appends to its log, so the lines of the first run must go before the second.
        // The log lies outside the folder whose syncs are checked.
        QVERIFY(QFile::remove(log) || !QFile::exists(log));
        QCOMPARE(Render(QStringList(Picture) << "--out" << folder + "/compass.png", env).status, 0);
        const QStringList synced = QString::fromUtf8(Contents(log)).split('\n', Qt::SkipEmptyParts);
        // Exactly two syncs, in this order: the file while it still has its temporary name, then
        // the folder. The library reads the names from /proc/self/fd, where links are already
        // resolved, hence the canonical paths.
        QCOMPARE(synced.size(), 2);
        QVERIFY2(synced[0].startsWith(QFileInfo(folder).canonicalFilePath() + "/.compass-render-"), run);
        QCOMPARE(synced[1], QFileInfo(folder).canonicalFilePath());
    }
}

// A reader that has closed its end before the first write ends the tool as
// it ends any filter: by SIGPIPE, or with 141 where that signal is ignored,
// and without a word.
void TestCompassRender::readerGoneEarly()
{
    QTemporaryDir dir;
    int ends[2];
    QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
    QProcess process;
    process.setProcessEnvironment(Environment(dir.path()));
    // The copy made by dup2 is not closed at exec, whereas both original ends are. The tool is
    // therefore left with the writing end alone and cannot keep its own reader alive.
    process.setChildProcessModifier([output = ends[1]] { ::dup2(output, STDOUT_FILENO); });
    process.start(QStringLiteral(COMPASS_RENDER), QStringList(Picture) << "--out" << "-");
    ::close(ends[0]);
    ::close(ends[1]);
    QVERIFY(process.waitForFinished(60000));
    const bool signalled = process.exitStatus() == QProcess::CrashExit && process.exitCode() == SIGPIPE;
    QVERIFY2(signalled || (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 128 + SIGPIPE),
             qPrintable(QString::number(process.exitCode())));
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

// The test needs no display of its own either: reading pictures with QImage works without a GUI
// application object.
QTEST_GUILESS_MAIN(TestCompassRender)
#include "tst_compassrender.moc"
