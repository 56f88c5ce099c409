// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "SvgTrace.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

// compass-render's SVG against its antialiased PNG of the same box, drawn
// by an independent renderer (rsvg-convert) and checked by an independent
// parser (xmllint).
namespace {

using namespace svgtest;

// Where the programs run: a runtime folder of the test's own, which Qt
// asks for.
QProcessEnvironment Environment;

// Hands every program this file's environment, which initTestCase fills before the first test
// runs. The qualified name reaches the shared function that takes the environment as its third
// argument.
Run Start(const QString &program, const QStringList &arguments)
{
    return svgtest::Start(program, arguments, Environment);
}

// The elements under the root, by name, and the text in each group.
struct Elements {
    QStringList Kinds;
    QStringList Texts;
};

// Title and description are left out of Kinds, since no drawing call makes them; the rest can then
// be compared with a trace directly.
Elements ReadSvg(const QByteArray &svg)
{
    Elements elements;
    QXmlStreamReader xml(svg);
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 2 && xml.name() != QLatin1String("title") && xml.name() != QLatin1String("desc"))
                elements.Kinds << xml.name().toString();
            if (depth == 3 && xml.name() == QLatin1String("text")) {
                // readElementText reads past the closing text tag, so the loop never sees that end
                // and the depth is taken back by hand. Otherwise the group's end would bring it to
                // 2 instead of 1, and the next child of the root would be missed at depth 3.
                elements.Texts << xml.readElementText();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return elements;
}

} // namespace

class TestSvgPicture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsAsTheRasterPicture_data();
    void drawsAsTheRasterPicture();
    void formatChosen_data();
    void formatChosen();
    void refused_data();
    void refused();
    void documentsPictureCurrent();

private:
    // The SVG drawn by rsvg-convert at its own size, or a null image.
    QImage Draw(const QByteArray &svg, const QString &name);

    // One folder serves all tests and is removed with the object, so files that must not meet need
    // different names.
    QTemporaryDir m_dir;
};

void TestSvgPicture::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The system's variables are kept, and the runtime folder alone is replaced.
    Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("XDG_RUNTIME_DIR", m_dir.path());
}

QImage TestSvgPicture::Draw(const QByteArray &svg, const QString &name)
{
    QFile file(m_dir.filePath(name + ".svg"));
    // The flush brings out errors that buffering would hide until the file is closed, so a short
    // file is not handed to the renderer.
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() || !file.flush())
        return {};
    file.close();
    const QString png = m_dir.filePath(name + ".png");
    const Run run = Start(QStringLiteral(RSVG_CONVERT), {file.fileName(), "-o", png});
    // The status has to be checked before the PNG is read: the labels' pictures share one name,
    // and after a failure the previous label's file would still be there.
    if (run.status != 0) {
        qWarning("rsvg-convert: %s", run.err.constData());
        return {};
    }
    // One format for both sides of a comparison. A PNG that cannot be read gives a null image here
    // too.
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// Three sides and two types make six rows; the dial is drawn at heading 45, the pointer at 250.
void TestSvgPicture::drawsAsTheRasterPicture_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("heading");

    for (const int side : {100, 433, 1000}) {
        QTest::addRow("rotate dial, side %d", side) << side << "dial" << 45;
        QTest::addRow("rotate pointer, side %d", side) << side << "pointer" << 250;
    }
}

void TestSvgPicture::drawsAsTheRasterPicture()
{
    QFETCH(int, side);
    QFETCH(QString, type);
    QFETCH(int, heading);

    const QString name = QStringLiteral("%1-%2").arg(type).arg(side);
    const QString svgFile = m_dir.filePath(name + ".svg");
    const QString pngFile = m_dir.filePath(name + "-raster.png");
    const QStringList box{"--size", QString::number(side), "--heading", QString::number(heading), "--type", type};
    // The options are copied because << appends to the list it is given, and the same ones serve
    // the raster run below.
    const Run vector = Start(QStringLiteral(COMPASS_RENDER), QStringList(box) << "--out" << svgFile << "--trace");
    QCOMPARE(vector.status, 0);
    const Run raster = Start(QStringLiteral(COMPASS_RENDER), QStringList(box) << "--antialias" << "--out" << pngFile << "--trace");
    QCOMPARE(raster.status, 0);
    // The same drawing, call for call, measures and all.
    QCOMPARE(vector.out, raster.out);

    const Run lint = Start(QStringLiteral(XMLLINT), {"--noout", svgFile});
    // Silence is asked for as well as status 0, so a warning from the parser fails the test too.
    QVERIFY2(lint.status == 0 && lint.err.isEmpty(), lint.err.constData());

    // One element a drawing call, in the trace's order; a group a label.
    QFile file(svgFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    const LastPass pass = ReadTrace(vector.out);
    const Elements elements = ReadSvg(svg);
    QCOMPARE(elements.Kinds, pass.Kinds);
    QCOMPARE(pass.Labels.size(), 12);
    QStringList written;
    for (const Label &label : pass.Labels)
        written << label.Text;
    QCOMPARE(elements.Texts, written);

    // Face, ring, ticks and pointer: the pixels clear of every label's cell.
    const QImage drawn = Draw(svg, name + "-drawn");
    const QImage expected = QImage(pngFile).convertToFormat(QImage::Format_RGB32);
    // Sizes come first: a picture that failed to draw is null and stops here, before any pixel is
    // compared.
    QCOMPARE(drawn.size(), QSize(side, side));
    QCOMPARE(expected.size(), QSize(side, side));
    // Labels are left out because two renderers may shape the same glyphs differently. Elsewhere
    // 99 in 100 pixels must agree within 16, which leaves room for differences in smoothing along
    // edges.
    const Share clear = Compare(drawn, expected, pass.Labels, Where::ClearOfLabels, 16);
    QVERIFY2(clear.AtLeast(0.99), qPrintable(clear.Text()));

    // Each label's ink, the pixels its text changes, lies inside its cell:
    // the picture with no text against the same with that label's text
    // alone drawn last, over whatever hides it in the picture.
    QByteArray bare;
    QList<QByteArray> texts;
    // The greedy match relies on the document having one element to a line; several groups on a
    // line would be swallowed together.
    static const QRegularExpression text(QStringLiteral("<text.*</text>"));
    static const QRegularExpression cell(QStringLiteral("<rect[^>]*>"));
    for (const QByteArray &line : svg.split('\n')) {
        QString s = QString::fromUtf8(line);
        // A label's group is split in two: texts gets it without its cell, bare gets it without
        // its text. The cell therefore stays in the picture, and the text can be drawn again by
        // itself.
        if (s.startsWith("<g")) {
            texts << QString(s).remove(cell).toUtf8();
            s.remove(text);
        }
        // The closing tag is held back so that a label can be added after everything else before
        // the document is closed.
        if (s == QLatin1String("</svg>"))
            break;
        bare += s.toUtf8() + '\n';
    }
    const QImage plain = Draw(bare + "</svg>\n", name + "-bare");
    QVERIFY(!plain.isNull());
    // Groups and labels are paired by index below, so their numbers must agree.
    QCOMPARE(texts.size(), pass.Labels.size());
    for (qsizetype i = 0; i < pass.Labels.size(); ++i) {
        const Label &label = pass.Labels[i];
        const QImage alone = Draw(bare + texts[i] + "\n</svg>\n", name + "-label");
        QVERIFY(!alone.isNull());
        int ink = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The same tolerance of 16 as above: fainter changes do not count as ink.
                if (Difference(alone.pixel(x, y), plain.pixel(x, y)) <= 16)
                    continue;
                ++ink;
                QVERIFY2(label.Holds(x, y, 0.5), qPrintable(QStringLiteral("label \"%1\" inks (%2, %3) outside its cell")
                                                                .arg(label.Text).arg(x).arg(y)));
            }
        // With no ink at all, the check inside the loop would have passed without testing
        // anything.
        QVERIFY2(ink > 0, qPrintable(QStringLiteral("label \"%1\" drew nothing").arg(label.Text)));
    }
}

// The rows reuse names: compass.svg is written first as SVG and later as PNG, so a file left from
// an earlier row would show the wrong first bytes.
void TestSvgPicture::formatChosen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("start"); // of what is written

    QTest::newRow("a name ending in .svg") << "compass.svg" << QStringList() << QByteArray("<?xml ");
    QTest::newRow("in capitals") << "COMPASS.SVG" << QStringList() << QByteArray("<?xml ");
    QTest::newRow("--format svg whatever the name") << "compass.png" << QStringList{"--format", "svg"}
                                                    << QByteArray("<?xml ");
    QTest::newRow("--format png whatever the name") << "compass.svg" << QStringList{"--format", "png"}
                                                    << QByteArray("\x89PNG");
    QTest::newRow("any other name") << "compass" << QStringList() << QByteArray("\x89PNG");
    QTest::newRow("standard output") << "-" << QStringList{"--format", "svg"} << QByteArray("<?xml ");
}

void TestSvgPicture::formatChosen()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, start);

    // A lone "-" is passed on as it stands; any other name is placed in the test's folder.
    const QString out = name == QLatin1String("-") ? name : m_dir.filePath(name);
    const Run run = Start(QStringLiteral(COMPASS_RENDER),
                          QStringList{"--size", "100", "--heading", "0", "--type", "dial", "--out", out} + options);
    QCOMPARE(run.status, 0);
    QByteArray written = run.out;
    if (out != QLatin1String("-")) {
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        written = file.readAll();
    }
    // On failure the first 16 bytes are shown in hex, since a PNG's would not print.
    QVERIFY2(written.startsWith(start), written.left(16).toHex().constData());
}

void TestSvgPicture::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("named");

    // SVG stands for a file in the test's folder.
    const QStringList box{"--size", "100", "--heading", "0", "--type", "dial", "--out"};
    // Status 2 goes with options that are refused, 1 with a file that cannot be written.
    QTest::newRow("antialiased SVG") << box + QStringList{"SVG", "--antialias"} << 2 << "--antialias";
    QTest::newRow("antialiased, --format svg") << box + QStringList{"SVG.png", "--format", "svg", "--antialias"} << 2
                                               << "--antialias";
    QTest::newRow("unknown format") << box + QStringList{"SVG", "--format", "SVG"} << 2 << "--format";
    // Nothing has made refused.svg a folder, so the file below it cannot be opened.
    QTest::newRow("folder missing") << box + QStringList{"SVG/compass.svg"} << 1 << "cannot write";
}

void TestSvgPicture::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, named);

    const QString svg = m_dir.filePath("refused.svg");
    // The path takes the place of the leading letters and the rest stays: SVG.png becomes
    // refused.svg.png in the test's folder.
    arguments.replaceInStrings(QRegularExpression("^SVG"), svg);
    const Run run = Start(QStringLiteral(COMPASS_RENDER), arguments);
    QCOMPARE(run.status, status);
    // One line of error, ended by a newline, that names what was wrong.
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1 && run.err.contains(named.toUtf8()), run.err.constData());
    QVERIFY(run.out.isEmpty());
    // A refusal leaves no file behind under either of the names the rows use.
    QVERIFY(!QFileInfo::exists(svg) && !QFileInfo::exists(svg + ".png"));
}

void TestSvgPicture::documentsPictureCurrent()
{
    QFile committed(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../docs/compass.svg"));
    QVERIFY(committed.open(QIODevice::ReadOnly));
    // The format has to be named, since "-" has no ending to choose it by. Standard output must
    // carry the picture alone, as it is compared with the file byte for byte.
    const Run run = Start(QStringLiteral(COMPASS_RENDER),
                          {"--size", "433", "--heading", "45", "--type", "dial", "--format", "svg", "--out", "-"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out == committed.readAll(),
             "docs/compass.svg is not what compass-render draws now: draw it again with\n"
             "compass-render --size 433 --heading 45 --type dial --out docs/compass.svg");
}

// Makes a QCoreApplication and no GUI; QImage works without one, so the test needs no display.
QTEST_GUILESS_MAIN(TestSvgPicture)
#include "tst_svgpicture.moc"
