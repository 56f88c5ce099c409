// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TPaintBox.h"

#include "CompassPaint.h"
#include "PaintBoxes.h"
#include "RecordingCanvas.h"

#include <QFontInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sstream>

using enum render::TCompassType;

namespace {

// The paint box as the window's handler sees it, its canvas traced.
class TracedBox : public render::PaintTarget {
public:
    TracedBox(TPaintBox &box, std::ostream &trace) : m_box(box), m_recorder(box.GetCanvas(), trace) {}
    int Width() const override { return m_box.Width(); }
    int Height() const override { return m_box.Height(); }
    void SetWidth(int width) override { m_box.SetWidth(width); }
    void SetHeight(int height) override { m_box.SetHeight(height); }
    render::Canvas &GetCanvas() override { return m_recorder; }

private:
    TPaintBox &m_box;
    render::RecordingCanvas m_recorder;
};

// Paints the box as the window's buffer of `ratio` is painted, until the
// pass leaves its size alone; the last picture.
QImage PaintedAt(TPaintBox &box, qreal ratio)
{
    QImage shown;
    for (int passes = 0; passes < 4; ++passes) {
        const QSize before = box.size();
        shown = QImage((QSizeF(before) * ratio).toSize(), QImage::Format_RGB32);
        shown.setDevicePixelRatio(ratio);
        shown.fill(Qt::white);
        box.render(&shown);
        if (box.size() == before)
            break;
    }
    return shown;
}

// compass-render's picture and trace of a box of `size` at `dpi`.
std::pair<QImage, QStringList> Rendered(QSize size, int dpi, int heading, render::TCompassType type)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("compass.png"));
    QProcess tool;
    tool.start(QStringLiteral(COMPASS_RENDER),
               {"--size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "--dpi", QString::number(dpi),
                "--heading", QString::number(heading), "--type", QString::fromLatin1(render::NamesOf(type).Word.data(), qsizetype(render::NamesOf(type).Word.size())),
                "--trace", "--out", png});
    if (!dir.isValid() || !tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    return {QImage(png).convertToFormat(QImage::Format_RGB32),
            QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'))};
}

// How the shown picture differs from the drawn one in the drawn one's
// area, in words; empty where it does not.
QString Differences(const QImage &shown, const QImage &drawn)
{
    if (drawn.isNull() || shown.width() < drawn.width() || shown.height() < drawn.height())
        return QStringLiteral("shown %1 x %2, drawn %3 x %4")
            .arg(shown.width()).arg(shown.height()).arg(drawn.width()).arg(drawn.height());
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (shown.pixel(x, y) != drawn.pixel(x, y) && differ++ == 0)
                first = {x, y};
    return differ == 0 ? QString() : QStringLiteral("%1 pixels differ, the first at %2, %3").arg(differ).arg(first.x()).arg(first.y());
}

} // namespace

class TestPaintBox : public QObject {
    Q_OBJECT

private slots:
    void fontOnTheCanvas_data();
    void fontOnTheCanvas();
    void devicePixels_data();
    void devicePixels();
    void followsAChangeOfRatio();
    void fractionalRatioBetweenPixels();
};

void TestPaintBox::fontOnTheCanvas_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("height");

    QFont pixels("Arial");
    pixels.setPixelSize(14);
    QFont points("Arial");
    points.setPointSize(12);
    QFont halfPoints("Arial");
    halfPoints.setPointSizeF(10.5);
    QFont bold("Liberation Serif");
    bold.setPointSize(9);
    bold.setBold(true);

    // Character heights, negative as the canvas keeps them.
    QTest::newRow("sized in pixels, as stored") << pixels << -14;
    QTest::newRow("12 points, drawn at 16 pixels") << points << -16;
    QTest::newRow("10.5 points, drawn at 14 pixels") << halfPoints << -14;
    QTest::newRow("9 points bold, drawn at 12 pixels") << bold << -12;
}

// The widget's font goes onto the canvas before each paint, so the pass
// sees it in the font record it reads.
void TestPaintBox::fontOnTheCanvas()
{
    QFETCH(QFont, font);
    QFETCH(int, height);
    // The rows assume the 96 dots per inch of the offscreen platform.
    QCOMPARE(QFontInfo(font).pixelSize(), -height);

    TPaintBox box;
    box.resize(40, 40);
    box.setFont(font);
    render::LOGFONT record;
    int paints = 0;
    connect(&box, &TPaintBox::OnPaint, this, [&] {
        record = box.GetCanvas().FontHandle().Record();
        ++paints;
    });
    box.grab();
    QCOMPARE(paints, 1);
    QCOMPARE(record.lfHeight, height);
    QCOMPARE(QString(record.lfFaceName), font.family());
    QCOMPARE(record.lfWeight >= 700, font.bold());
}

void TestPaintBox::devicePixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("heading");
    QTest::addColumn<render::TCompassType>("type");
    // The device sides and resolution the tool is run at.
    QTest::addColumn<QSize>("deviceSize");
    QTest::addColumn<int>("devicePixelsPerInch");

    // The window's compass box at 96 and 120 pixels per inch, before the
    // pass squares it.
    QTest::newRow("ratio 1, 96 dpi") << 1.0 << 96 << QSize(325, 343) << 30 << ctRotateDial << QSize(325, 343) << 96;
    QTest::newRow("ratio 2, 96 dpi, rotate dial") << 2.0 << 96 << QSize(325, 343) << 30 << ctRotateDial << QSize(650, 686) << 192;
    QTest::newRow("ratio 2, 120 dpi, rotate pointer") << 2.0 << 120 << QSize(433, 457) << 217 << ctRotatePointer << QSize(866, 914) << 240;
    QTest::newRow("ratio 3, 96 dpi, rotate pointer") << 3.0 << 96 << QSize(325, 343) << 100 << ctRotatePointer << QSize(975, 1029) << 288;
    QTest::newRow("ratio 3, 60 dpi, none selected") << 3.0 << 60 << QSize(203, 214) << 0 << ctNone << QSize(609, 642) << 180;
    // Sides and resolution rounded: 487.5 to 488, 514.5 to 515, 144 as it is.
    QTest::newRow("ratio 1.5, 96 dpi, rotate dial") << 1.5 << 96 << QSize(325, 343) << 300 << ctRotateDial << QSize(488, 515) << 144;
    QTest::newRow("ratio 1.25, 120 dpi, rotate dial") << 1.25 << 120 << QSize(433, 457) << 45 << ctRotateDial << QSize(541, 571) << 150;
}

// At r device pixels to a logical one the handler paints a box of the
// logical sides times r at the resolution times r: the same calls, in the
// same order, and the same pixels as compass-render run at those figures.
void TestPaintBox::devicePixels()
{
    QFETCH(qreal, ratio);
    QFETCH(int, pixelsPerInch);
    QFETCH(QSize, size);
    QFETCH(int, heading);
    QFETCH(render::TCompassType, type);
    QFETCH(QSize, deviceSize);
    QFETCH(int, devicePixelsPerInch);

    TPaintBox box;
    box.SetPixelsPerInch(pixelsPerInch);
    box.resize(size);
    std::ostringstream trace;
    connect(&box, &TPaintBox::OnPaint, this, [&] {
        trace << "Pass " << box.Width() << ' ' << box.Height() << '\n';
        TracedBox traced(box, trace);
        FixedInputs inputs(heading, type);
        render::CompassPaint(traced, inputs);
    });
    const QImage shown = PaintedAt(box, ratio);
    QCOMPARE(box.width(), box.height());

    const auto [drawn, expected] = Rendered(deviceSize, devicePixelsPerInch, heading, type);
    const QStringList lines = QString::fromStdString(trace.str()).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < qMin(lines.size(), expected.size()); ++i)
        QCOMPARE(lines[i], expected[i]);
    QCOMPARE(lines.size(), expected.size());
    QCOMPARE(drawn.width(), deviceSize.width());
    const QString differences = Differences(shown, drawn);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

// A window moved to a screen of another ratio, or whose screen changes its
// ratio, paints its box at the new one from the next paint on.
void TestPaintBox::followsAChangeOfRatio()
{
    TPaintBox box;
    box.resize(325, 325);
    connect(&box, &TPaintBox::OnPaint, this, [&] {
        FixedInputs inputs(45, render::TCompassType::ctRotateDial);
        render::CompassPaint(box, inputs);
    });
    for (qreal ratio : {1.0, 2.0, 3.0, 1.5, 1.0}) {
        const int side = qRound(325 * ratio);
        const QString differences = Differences(PaintedAt(box, ratio), Rendered(QSize(side, side), qRound(96 * ratio), 45, render::TCompassType::ctRotateDial).first);
        QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("at ratio %1: %2").arg(ratio).arg(differences)));
    }
}

// At a ratio that is no whole number the box's corner can fall between
// device pixels: the picture goes to the nearest one, its pixels unscaled.
// The window's compass box at 144 dpi, on a screen of ratio 1.5 (Xft.dpi 216
// with Qt's scale factor 1.5): its corner at device 769.5, 228.
void TestPaintBox::fractionalRatioBetweenPixels()
{
    QWidget parent;
    parent.resize(1055, 764);
    TPaintBox box(&parent);
    box.SetPixelsPerInch(144);
    box.setGeometry(513, 152, 514, 514);
    connect(&box, &TPaintBox::OnPaint, this, [&] {
        FixedInputs inputs(45, render::TCompassType::ctRotateDial);
        render::CompassPaint(box, inputs);
    });
    QImage shown(1583, 1146, QImage::Format_RGB32);
    shown.setDevicePixelRatio(1.5);
    shown.fill(Qt::white);
    parent.render(&shown);
    const QString differences = Differences(shown.copy(770, 228, 771, 771), Rendered(QSize(771, 771), 216, 45, render::TCompassType::ctRotateDial).first);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

QTEST_MAIN(TestPaintBox)
#include "tst_paintbox.moc"
