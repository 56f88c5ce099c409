// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TPaintBox.h"

#include <QFontInfo>
#include <QTest>

class TestPaintBox : public QObject {
    Q_OBJECT

private slots:
    void fontOnTheCanvas_data();
    void fontOnTheCanvas();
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

QTEST_MAIN(TestPaintBox)
#include "tst_paintbox.moc"
