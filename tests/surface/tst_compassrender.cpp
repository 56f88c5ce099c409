// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CompassVersion.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// What one run of the tool left behind, filled by Render(). The text fields are decoded from
// UTF-8, which a PNG does not survive, so tests that compare a picture from standard output use
// the raw bytes instead.
struct Run {
    // Stays -1 where the tool did not start, did not finish in time or was ended by a signal, so
    // it cannot be mistaken for the 0, 1 or 2 that the tests expect.
    int status = -1;
    QString out;
    QString err;
    QByteArray bytes; // standard output as written
};

// How the tool's process starts, beyond its arguments.
struct Start {
    // The limit acts on regular files and not on pipes, so a test that wants standard output to
    // run into it must also set outputFile.
    qint64 fileLimit = 0; // RLIMIT_FSIZE in bytes; 0 for none
    bool closedOutput = false;
    QString outputFile; // standard output appended to this file
    mode_t umask = 022;
};

// The system's environment with Qt's runtime folder in `folder`, and
// error texts in English.
QProcessEnvironment Environment(const QString &folder)
{
    // Tests that compare standard error word for word pass their temporary folder here.
    // QTemporaryDir makes it for its owner alone, as Qt wants a runtime folder to be, and the
    // fixed locale keeps the system's error texts the same on any machine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", folder);
    env.insert("LC_ALL", "C.UTF-8");
    return env;
}

// Runs the tool to its end and returns its exit code and output. Signals and time-outs both come
// back as -1, so a test that has to tell which signal ended the tool starts its own QProcess, as
// signalledMidWrite() and readerGoneEarly() do.
Run Render(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
           const Start &start = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Output sent to a file is not readable through the process, so out and bytes stay empty in
    // the result. Append keeps what the file held before, which the "log" target of
    // writtenTargets() counts on.
    if (!start.outputFile.isEmpty())
        process.setStandardOutputFile(start.outputFile, QIODevice::Append);
    // Runs in the child between fork and exec, after QProcess has connected the standard streams,
    // so closing standard output here really leaves the tool without one. Just plain system calls
    // belong in it, since other code may deadlock after a fork. The umask and the limit bind the
    // child and leave the test's own process alone.
    process.setChildProcessModifier([start] {
        ::umask(start.umask);
        if (start.fileLimit) {
            const rlimit limit{rlim_t(start.fileLimit), rlim_t(start.fileLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (start.closedOutput)
            ::close(STDOUT_FILENO);
    });
    process.start(QStringLiteral(COMPASS_RENDER), arguments);
    // False for a tool that could not be started as well as for one still running after a minute;
    // the latter is killed when the QProcess goes out of scope.
    if (!process.waitForFinished(60000))
        return {};
    const QByteArray out = process.readAllStandardOutput();
    // For a process ended by a signal, exitCode() holds the signal's number on Unix, which could
    // pass for an exit code: 2 would be both SIGINT and a usage error. Hence the look at
    // exitStatus() first.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(out),
            QString::fromUtf8(process.readAllStandardError()), out};
}

QByteArray Contents(const QString &path)
{
    // A file that is missing or cannot be opened gives the same empty array as an empty file, so
    // callers compare the result with contents that are not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString &folder)
{
    // Hidden is needed to see a leftover temporary file, whose name begins with a dot, and System
    // to see FIFOs, sockets and dangling links. QDir sorts by name unless told otherwise, so two
    // listings of an unchanged folder compare equal.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Everything read from `fd` until its end, which closes it.
QByteArray ReadToEnd(int fd)
{
    // The loop stops at the end of the data and on an error alike, so a short result shows up when
    // the caller compares the bytes. Callers read after the tool has ended, when all it wrote is
    // already waiting in the pipe or the socket.
    QByteArray all;
    char chunk[65536];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        all.append(chunk, got);
    ::close(fd);
    return all;
}

// A Unix stream socket listening at `path`.
int Listen(const QString &path)
{
    // Returns the listening descriptor, which the caller closes, or -1 on failure. The address
    // starts zeroed and the copy stops one byte short of the array, so the name keeps its
    // terminating zero.
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0)
        return -1;
    return fd;
}

// The arguments shared by the write tests, with no output named so that each test adds its own.
// The order matters: failedWrites_data() changes the size by its index, 1.
const QStringList Picture{"--size", "433", "--heading", "90", "--type", "dial"};

// The first line of `expected` not found in `lines` after the one before it.
QString FirstMissing(const QStringList &lines, const QStringList &expected)
{
    // The search resumes one past each match, so order counts and a repeated line needs a match of
    // its own. With lines A, B, A and expected A, A the matches are at 0 and 2; with expected B, B
    // the second search starts at 2, finds nothing and B is returned. A null string means that all
    // were found.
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

// Lets a Start be a column of test data, as in failedWrites_data(). The macro has to stand at
// global scope, outside the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(Start)

class TestCompassRender : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not
    // a test: it fills the table for the slot it is named after, which then runs once per row.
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
    void signalledMidWrite_data();
    void signalledMidWrite();
    void readerGoneEarly();
};

// Each row spoils a valid command line in one way and gives a piece of text that the error message
// must contain, so that the message points at the argument to blame.
void TestCompassRender::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    // PNG stands for a file in a scratch folder.
    const QStringList ok{"--out", "PNG", "--size", "400", "--heading", "0", "--type", "dial"};
    // Replaces the value after an option that is in the base line, or appends the pair:
    // with("--size", "0") changes 400 to 0, while with("--dpi", "0") adds two arguments at the
    // end.
    auto with = [&ok](const QString &option, const QString &value) {
        QStringList a = ok;
        const qsizetype i = a.indexOf(option);
        if (i >= 0)
            a[i + 1] = value;
        else
            a << option << value;
        return a;
    };
    // Takes out the option together with its value. The option must be in the base line, which
    // holds --out, --size, --heading and --type.
    auto without = [&ok](const QString &option) {
        QStringList a = ok;
        a.remove(a.indexOf(option), 2);
        return a;
    };

    QTest::newRow("unknown option") << (QStringList(ok) << "--colour") << "colour";
    QTest::newRow("single-dash option") << (QStringList(ok) << "-x") << "x";
    // The quotes are part of the expected text: the message has to spell the option with two
    // dashes, though one was given.
    QTest::newRow("long option with one dash") << (QStringList(ok) << "-dpi" << "120") << "'--dpi'";
    QTest::newRow("trace and picture both on standard output") << (with("--out", "-") << "--trace") << "--out";
    QTest::newRow("stray argument") << (QStringList(ok) << "extra") << "extra";
    QTest::newRow("value missing at the end") << (QStringList(ok) << "--text-size") << "--text-size";
    QTest::newRow("size missing") << without("--size") << "--size";
    QTest::newRow("heading missing") << without("--heading") << "--heading";
    QTest::newRow("type missing") << without("--type") << "--type";
    QTest::newRow("size zero") << with("--size", "0") << "--size";
    QTest::newRow("size above 16384") << with("--size", "16385") << "--size";
    QTest::newRow("size negative") << with("--size", "-400") << "--size";
    QTest::newRow("size with no height after x") << with("--size", "400x") << "--size";
    QTest::newRow("size with a space") << with("--size", "400 x 400") << "--size";
    // 0x190 is 400 in hex, a valid size, and read as W x H it is zero wide. It is refused under
    // either reading.
    QTest::newRow("size in hex") << with("--size", "0x190") << "--size";
    QTest::newRow("heading with a fraction") << with("--heading", "4.5") << "--heading";
    // One past the largest 32-bit value; the next row is one below the smallest. Both limits
    // themselves are accepted, as headingUsedAsGiven() checks.
    QTest::newRow("heading past 32 bits") << with("--heading", "2147483648") << "--heading";
    QTest::newRow("heading below 32 bits") << with("--heading", "-2147483649") << "--heading";
    QTest::newRow("heading with a plus") << with("--heading", "+45") << "--heading";
    QTest::newRow("heading empty") << with("--heading", "") << "--heading";
    QTest::newRow("type unknown") << with("--type", "needle") << "--type";
    QTest::newRow("type in capitals") << with("--type", "DIAL") << "--type";
    QTest::newRow("text size of one side") << with("--text-size", "20") << "--text-size";
    QTest::newRow("text size zero wide") << with("--text-size", "0x18") << "--text-size";
    QTest::newRow("dpi zero") << with("--dpi", "0") << "--dpi";
    QTest::newRow("dpi above 2400") << with("--dpi", "2401") << "--dpi";
    QTest::newRow("output name empty") << with("--out", "") << "--out";
    QTest::newRow("neither --out nor --trace") << without("--out") << "--out";
}

void TestCompassRender::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);

    QTemporaryDir dir;
    const QString png = dir.filePath("compass.png");
    // The anchors limit the replacement to an argument that is exactly PNG. Rows without it, such
    // as the one with an empty output name, pass through unchanged.
    arguments.replaceInStrings(QRegularExpression("^PNG$"), png);
    const Run run = Render(arguments);
    // A bad command line ends with 2 and a failed write with 1, so a caller can tell them apart.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, qPrintable(run.err));
    QVERIFY2(run.err.contains(named), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // Arguments are refused before any output is made, so even a line that names a good target
    // leaves no file there.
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
    // Neither --help nor --version needs the otherwise required size, heading and type.
    const Run run = Render({"--version"});
    QCOMPARE(run.status, 0);
    // The build's one version, set in its project.
    QCOMPARE(run.out, QStringLiteral("compass-render " COMPASS_VERSION "\n"));
}

// The numbers depend on the 20x18 text cell that tracedDrawingCalls() passes. In a TextOut line
// the third number is the text's angle in tenths of a degree, and the two after it are that cell.
void TestCompassRender::tracedDrawingCalls_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("passes");
    QTest::addColumn<QStringList>("lines"); // in this order, others between

    // Unturned, N has the angle 3600, E a quarter turn less at 2700, S 1800 and W 4500. Three of
    // them come out one lower, as 3599, 2699 and 4499, and the exact values are expected here.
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
    QTest::newRow("400 dial h45")
        << QStringList{"--size", "400", "--heading", "45", "--type", "dial"} << 1
        << QStringList{"TextOut 90 105 4049 20 18 \" N \"", "TextOut 295 90 3149 20 18 \" E \"",
                       "TextOut 310 295 2249 20 18 \" S \"", "TextOut 105 310 4949 20 18 \" W \"",
                       "Polygon 200 30 210 200 190 199"};
    // A quarter turn moves each label to its neighbour's place: N now has the position and angle
    // that W had at heading 0, 55 210 4499. W takes the place of S but keeps a full turn more,
    // 5399 against 1800, as angles are not brought back into one turn.
    QTest::newRow("400 dial h90")
        << QStringList{"--size", "400", "--heading", "90", "--type", "dial"} << 1
        << QStringList{"MoveTo 353 200", "LineTo 370 200", "TextOut 55 210 4499 20 18 \" N \"",
                       "TextOut 190 55 3599 20 18 \" E \"", "TextOut 345 190 2699 20 18 \" S \"",
                       "TextOut 210 345 5399 20 18 \" W \""};
    // The heading is not reduced to 0: N gets 3600 + 3600 less one, 7199, and the first mark falls
    // at x 199 where heading 0 has 200.
    QTest::newRow("400 dial h360, one pixel left")
        << QStringList{"--size", "400", "--heading", "360", "--type", "dial"} << 1
        << QStringList{"MoveTo 199 353", "LineTo 199 370", "TextOut 190 55 7199 20 18 \" N \""};
    // The first pass finds 433 by 457 and cuts it to the shorter side, which calls for a second
    // pass at 433 by 433. The labels are listed after the second Pass line, so they have to be
    // found in that pass.
    QTest::newRow("433x457 squares and paints again")
        << QStringList{"--size", "433x457", "--heading", "45", "--type", "dial"} << 2
        << QStringList{"Pass 433 457", "Rectangle 0 0 433 433", "Ellipse 30 30 403 403", "Pass 433 433",
                       "Rectangle 0 0 433 433", "TextOut 98 112 4049 20 18 \" N \"",
                       "TextOut 321 98 3149 20 18 \" E \"", "TextOut 335 321 2249 20 18 \" S \"",
                       "TextOut 112 335 4949 20 18 \" W \"", "Polygon 216 30 226 216 206 215",
                       "Polygon 215 402 226 216 206 215"};
    // Here the pointer turns and the dial stands still, so the first mark stays straight below the
    // centre. The tip lies 186 from the centre at 216, about 131.5 each way at 45 degrees, which
    // gives 347 and 84.
    QTest::newRow("433 pointer h45")
        << QStringList{"--size", "433", "--heading", "45", "--type", "pointer"} << 1
        << QStringList{"MoveTo 216 383", "LineTo 216 402", "Polygon 347 84 223 223 208 208",
                       "Polygon 84 347 223 223 208 208"};
    // Heading 90 has no effect with this type: the lines are those of the same square at heading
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

    // A fixed text cell takes font metrics out of the trace, so the label positions are the same
    // on machines with different fonts.
    const Run run = Render(arguments << "--trace" << "--text-size" << "20x18");
    QCOMPARE(run.status, 0);
    const QStringList trace = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(FirstMissing(trace, lines), QString());
    QCOMPARE(trace.filter(QRegularExpression("^Pass ")).size(), passes);
    // 72 marks of one MoveTo and one LineTo each make 144 calls a pass, so the row that paints
    // twice must have 288. The counts catch extra or lost calls that the ordered search would skip
    // over.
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
    // Ten pixels in is past the border, 4 wide at the edge, and short of the circle, which begins
    // at 30, so the plain face shows.
    QCOMPARE(image.pixel(10, 216), 0xFF808080u); // face
    // From the centre at 216 this is 74 right and 74 up, on the line to the tip at 347 84.
    QCOMPARE(image.pixel(290, 142), 0xFFFF0000u); // red tip, up and right
}

// Headings outside one turn still place the labels correctly but show in the angle: 405 puts N
// where 45 does, at 90 105, with 7650 in place of 4049. The two extreme rows have no expected line
// and check that the tool paints all its labels and ends normally.
void TestCompassRender::headingUsedAsGiven_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("north");

    // Escapement of " N " on the 400 square: 3600 + 10 x heading, or one less.
    QTest::newRow("-45") << "-45" << "TextOut 295 90 3149 20 18 \" N \"";
    QTest::newRow("405") << "405" << "TextOut 90 105 7650 20 18 \" N \"";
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
    // The platform choice is removed along with the displays, since a test run often sets it to
    // one that needs no screen, which would hide a tool that depends on having one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    // The capital words are placeholders, which failedWrites() replaces in the arguments and in
    // the expected message once its folder exists.
    QTest::addColumn<QStringList>("arguments"); // OLD: a file there before; NEW: none there; DIR: the folder
    QTest::addColumn<Start>("start");
    QTest::addColumn<QString>("line");

    const QStringList picture = Picture;
    QStringList large = Picture;
    large[1] = "1000"; // about 25 KiB, past the limit's 16
    // The 433 picture fits in 16 KiB, as the page count in fullFileSystem() shows, so it needs a
    // lower limit than the large one to fail.
    Start small;
    small.fileLimit = 8192;
    Start limit;
    limit.fileLimit = 16384;
    Start closed;
    closed.closedOutput = true;
    Start traceLimit = limit;
    traceLimit.fileLimit = 1024;
    // The trace must go to a file for the size limit to stop it, as a pipe has none. OUTPUT is
    // replaced by a real path in failedWrites().
    traceLimit.outputFile = "OUTPUT";

    QTest::newRow("small picture over a file, past the size limit")
        << (QStringList(picture) << "--out" << "OLD") << small << "cannot write 'OLD': File too large";
    QTest::newRow("large picture over a file, past the size limit")
        << (QStringList(large) << "--out" << "OLD") << limit << "cannot write 'OLD': File too large";
    QTest::newRow("new file, past the size limit")
        << (QStringList(large) << "--out" << "NEW") << limit << "cannot write 'NEW': File too large";
    // The message names OLD because READONLY is that same file with its write permission taken
    // away.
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
    // The file is made here, ahead of the listing taken further down, so that it counts as there
    // before the run.
    if (start.outputFile == "OUTPUT") {
        start.outputFile = dir.filePath("trace.txt");
        QVERIFY(QFile(start.outputFile).open(QIODevice::WriteOnly));
    }
    const auto fill = [&](QString text) {
        return text.replace("OLD", old).replace("NEW", dir.filePath("new.png")).replace("DIR", dir.path());
    };
    // Root is not held back by permission bits, so the write would succeed. For others the folder
    // itself stays writable and a rename over the file would be possible; the tool has to respect
    // the file's own mode all the same.
    if (arguments.contains("READONLY")) {
        if (::geteuid() == 0)
            QSKIP("root may write any file");
        QVERIFY(file.setPermissions(QFile::ReadOwner));
        arguments.replaceInStrings("READONLY", "OLD");
    }
    for (QString &argument : arguments)
        argument = fill(argument);
    // Taken when the setup is complete, so any difference after the run is the tool's doing.
    const QStringList before = Entries(dir.path());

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
    // The file names are relative because the script changes into the mounted folder before it
    // starts the tool, and the messages repeat them as given.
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
    // A page for the old file and three for the rest: the picture needs
    // four; the trace needs one, which a filler takes.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=16k tmpfs \"$1\" 2>/dev/null || exit 99\n"
        "cd \"$1\" && printf 'a good picture, kept whole\\n' > good.png && shift\n"
        "case \" $* \" in\n"
        "*' --trace '*) head -c 12288 /dev/zero > filler && \"$0\" \"$@\" > trace.txt;;\n"
        "*) \"$0\" \"$@\";;\n"
        "esac\n"
        "echo \"status $?\"; ls -A; cat good.png; exit 0\n");
    QProcess process;
    process.setProcessEnvironment(Environment(dir.path()));
    // After sh -c and the script, the next argument becomes $0, here the tool, and the folder
    // becomes $1. The script shifts the folder away, so "$@" is just the tool's arguments. It ends
    // with 0 once the mount has worked and prints the tool's own status as its first line.
    process.start("unshare", QStringList{"-m", "sh", "-c", script, COMPASS_RENDER, full} + arguments);
    QVERIFY(process.waitForFinished(60000));
    // Without the right to make a mount namespace unshare fails, and the script exits with 99 if
    // the mount does. Neither says anything about the tool, so the test is skipped.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        QSKIP("a file system of the test's own needs root");
    // The status, then the folder's names with hidden ones, then the old file's text. A leftover
    // temporary file or a partial new.png would add a line and fail the comparison.
    const QStringList expected{"status 1", "good.png", "a good picture, kept whole"};
    QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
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
    // Each value is both the name of the file in the test's folder and the key to its setup and
    // checks; "-" alone names no file.
    QTest::addColumn<QString>("target");

    QTest::newRow("a file, 0640") << "file";
    QTest::newRow("a new file, umask 027") << "new";
    QTest::newRow("a link to a file") << "link";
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
    // The reference for the comparisons below, written to a name that did not exist. The PNG
    // signature is checked so that an empty file cannot serve as one.
    QCOMPARE(Render(QStringList(Picture) << "--out" << plain, env).status, 0);
    const QByteArray png = Contents(plain);
    QVERIFY(png.startsWith("\x89PNG"));

    const QString path = dir.filePath(target);
    Start start;
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640, the mode checked below.
    start.umask = 027;
    int reader = -1;
    if (target == "file") {
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        QVERIFY(::chmod(QFile::encodeName(path), 0640) == 0);
        // With no umask a newly made file would come out as 0666, so finding 0640 after the run
        // proves that the mode was carried over from the old file.
        start.umask = 0;
    } else if (target == "link") {
        QVERIFY(QFile(dir.filePath("linked.png")).open(QIODevice::WriteOnly));
        // The target is relative, so it is looked up in the link's own folder. A tool that
        // replaced the link itself would leave linked.png empty.
        QVERIFY(QFile::link("linked.png", path));
    } else if (target == "log") {
        QFile log(path);
        QVERIFY(log.open(QIODevice::WriteOnly) && log.write("a line of the log\n") > 0);
        // Standard output and --out now lead to the same file. Its first line must survive, so the
        // tool may neither replace nor truncate it and has to add the picture at the end.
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

    // The dash goes to the tool as it is, since the path built from it would name a file called
    // "-".
    const Run run = Render(QStringList(Picture) << "--out" << (target == "-" ? target : path), env, start);
    // Compared ahead of the status, so that a failing run shows the tool's own message in the
    // test's report.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);

    // lstat looks at the name itself: stat would follow the link and report the regular file
    // behind it. For "-" there is no such file, and the structure is not read.
    struct stat made;
    QVERIFY(::lstat(QFile::encodeName(path), &made) == 0 || target == "-");
    if (target == "file" || target == "new") {
        QVERIFY(S_ISREG(made.st_mode));
        QCOMPARE(made.st_mode & 07777, 0640u);
        QCOMPARE(Contents(path), png);
    } else if (target == "link") {
        QVERIFY(S_ISLNK(made.st_mode));
        QCOMPARE(Contents(dir.filePath("linked.png")), png);
    } else if (target == "-") {
        QCOMPARE(run.bytes, png);
    } else if (target == "log") {
        QCOMPARE(Contents(path), "a line of the log\n" + png);
    } else if (target == "fifo") {
        QVERIFY(S_ISFIFO(made.st_mode));
        QCOMPARE(ReadToEnd(reader), png);
    } else if (target == "socket") {
        QVERIFY(S_ISSOCK(made.st_mode));
        // The tool has already ended, but its connection still waits in the backlog, and what it
        // sent can be read up to the end of the stream.
        const int connection = ::accept4(reader, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(reader);
        QVERIFY(connection >= 0);
        QCOMPARE(ReadToEnd(connection), png);
    } else if (target == "device") {
        QVERIFY(S_ISCHR(made.st_mode));
        QCOMPARE(made.st_rdev, makedev(1, 3));
    }
    // Temporary names begin this way, so a file left behind under one would be listed, even though
    // the target itself came out right.
    QCOMPARE(Entries(dir.path()).filter(".compass-render"), QStringList());
}

// A signal that ends the tool while its new file has a temporary name takes
// that file away with it, and leaves the old one whole.
void TestCompassRender::signalledMidWrite_data()
{
    QTest::addColumn<bool>("over");

    QTest::newRow("over a file") << true;
    QTest::newRow("a new file") << false;
}

void TestCompassRender::signalledMidWrite()
{
    QFETCH(bool, over);

    QTemporaryDir dir;
    const QString path = dir.filePath("compass.png");
    const QByteArray good = "a good picture, kept whole\n";
    if (over) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(good) == good.size());
    }
    QProcessEnvironment env = Environment(dir.path());
    // The library takes the place of fsync() in the tool and raises SIGTERM when the file being
    // synced has a name that begins with .compass-render-. That fixes the moment of the signal
    // without any timing.
    env.insert("LD_PRELOAD", SIGNAL_IN_SYNC);
    // Under AddressSanitizer the preloaded library comes before its runtime.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    // Render() would turn an end by signal into -1, and this test needs the signal's number.
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(COMPASS_RENDER), QStringList(Picture) << "--out" << path);
    QVERIFY(process.waitForFinished(60000));
    // Cleaning up is not enough: the tool must still die of the signal, so that whoever started it
    // sees SIGTERM and not an ordinary exit code.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), SIGTERM);
    QCOMPARE(Entries(dir.path()), over ? QStringList{"compass.png"} : QStringList());
    if (over)
        QCOMPARE(Contents(path), good);
}

// A reader that has closed its end before the first write ends the tool as
// it ends any filter: by SIGPIPE, or with 141 where that signal is ignored,
// and without a word.
void TestCompassRender::readerGoneEarly()
{
    QTemporaryDir dir;
    int ends[2];
    // Close-on-exec keeps the tool from inheriting the reading end, which would leave the pipe
    // with a reader and prevent SIGPIPE. The copy that dup2 makes for standard output does not
    // carry the flag, so it stays open in the tool.
    QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
    QProcess process;
    process.setProcessEnvironment(Environment(dir.path()));
    process.setChildProcessModifier([output = ends[1]] { ::dup2(output, STDOUT_FILENO); });
    process.start(QStringLiteral(COMPASS_RENDER), QStringList(Picture) << "--out" << "-");
    ::close(ends[0]);
    ::close(ends[1]);
    QVERIFY(process.waitForFinished(60000));
    const bool signalled = process.exitStatus() == QProcess::CrashExit && process.exitCode() == SIGPIPE;
    // 128 + 13 is the 141 that shells report for a process ended by SIGPIPE.
    QVERIFY2(signalled || (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 128 + SIGPIPE),
             qPrintable(QString::number(process.exitCode())));
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

// Runs the tests under a QCoreApplication, so that they need no display; loading a QImage works
// without a GUI application. The moc file is included below because the Q_OBJECT class is defined
// in this source and not in a header.
QTEST_GUILESS_MAIN(TestCompassRender)
#include "tst_compassrender.moc"
