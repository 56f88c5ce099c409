// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CompassVersion.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run Render(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(COMPASS_RENDER), arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The first line of `expected` not found in `lines` after the one before it.
QString FirstMissing(const QStringList &lines, const QStringList &expected)
{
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

class TestCompassRender : public QObject {
    Q_OBJECT

private slots:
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
    void unwritableOutput();
};

void TestCompassRender::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    // PNG stands for a file in a scratch folder.
    const QStringList ok{"--out", "PNG", "--size", "400", "--heading", "0", "--type", "dial"};
    auto with = [&ok](const QString &option, const QString &value) {
        QStringList a = ok;
        const qsizetype i = a.indexOf(option);
        if (i >= 0)
            a[i + 1] = value;
        else
            a << option << value;
        return a;
    };
    auto without = [&ok](const QString &option) {
        QStringList a = ok;
        a.remove(a.indexOf(option), 2);
        return a;
    };

    QTest::newRow("unknown option") << (QStringList(ok) << "--colour") << "colour";
    QTest::newRow("single-dash option") << (QStringList(ok) << "-x") << "x";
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
    QTest::newRow("size in hex") << with("--size", "0x190") << "--size";
    QTest::newRow("heading with a fraction") << with("--heading", "4.5") << "--heading";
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
    QTest::newRow("400 dial h45")
        << QStringList{"--size", "400", "--heading", "45", "--type", "dial"} << 1
        << QStringList{"TextOut 90 105 4049 20 18 \" N \"", "TextOut 295 90 3149 20 18 \" E \"",
                       "TextOut 310 295 2249 20 18 \" S \"", "TextOut 105 310 4949 20 18 \" W \"",
                       "Polygon 200 30 210 200 190 199"};
    QTest::newRow("400 dial h90")
        << QStringList{"--size", "400", "--heading", "90", "--type", "dial"} << 1
        << QStringList{"MoveTo 353 200", "LineTo 370 200", "TextOut 55 210 4499 20 18 \" N \"",
                       "TextOut 190 55 3599 20 18 \" E \"", "TextOut 345 190 2699 20 18 \" S \"",
                       "TextOut 210 345 5399 20 18 \" W \""};
    QTest::newRow("400 dial h360, one pixel left")
        << QStringList{"--size", "400", "--heading", "360", "--type", "dial"} << 1
        << QStringList{"MoveTo 199 353", "LineTo 199 370", "TextOut 190 55 7199 20 18 \" N \""};
    QTest::newRow("433x457 squares and paints again")
        << QStringList{"--size", "433x457", "--heading", "45", "--type", "dial"} << 2
        << QStringList{"Pass 433 457", "Rectangle 0 0 433 433", "Ellipse 30 30 403 403", "Pass 433 433",
                       "Rectangle 0 0 433 433", "TextOut 98 112 4049 20 18 \" N \"",
                       "TextOut 321 98 3149 20 18 \" E \"", "TextOut 335 321 2249 20 18 \" S \"",
                       "TextOut 112 335 4949 20 18 \" W \"", "Polygon 216 30 226 216 206 215",
                       "Polygon 215 402 226 216 206 215"};
    QTest::newRow("433 pointer h45")
        << QStringList{"--size", "433", "--heading", "45", "--type", "pointer"} << 1
        << QStringList{"MoveTo 216 383", "LineTo 216 402", "Polygon 347 84 223 223 208 208",
                       "Polygon 84 347 223 223 208 208"};
    QTest::newRow("400 none: unturned, pointer up")
        << QStringList{"--size", "400", "--heading", "90", "--type", "none"} << 1
        << QStringList{"MoveTo 200 353", "TextOut 190 55 3599 20 18 \" N \"", "Polygon 200 30 210 200 190 199"};
}

void TestCompassRender::tracedDrawingCalls()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, passes);
    QFETCH(QStringList, lines);

    const Run run = Render(arguments << "--trace" << "--text-size" << "20x18");
    QCOMPARE(run.status, 0);
    const QStringList trace = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(FirstMissing(trace, lines), QString());
    QCOMPARE(trace.filter(QRegularExpression("^Pass ")).size(), passes);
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
    QCOMPARE(image.pixel(10, 216), 0xFF808080u); // face
    QCOMPARE(image.pixel(290, 142), 0xFFFF0000u); // red tip, up and right
}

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    const Run run = Render({"--size", "200", "--heading", "10", "--type", "dial", "--out", png}, env);
    QCOMPARE(run.status, 0);
    QCOMPARE(QImage(png).size(), QSize(200, 200));
}

void TestCompassRender::unwritableOutput()
{
    QTemporaryDir dir;
    const QString png = dir.filePath("no/such/folder/compass.png");
    const Run run = Render({"--size", "200", "--heading", "10", "--type", "dial", "--out", png});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("cannot write"), qPrintable(run.err));
    QVERIFY(!QFile::exists(png));
}

QTEST_GUILESS_MAIN(TestCompassRender)
#include "tst_compassrender.moc"
