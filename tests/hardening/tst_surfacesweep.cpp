// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The paint pass on the Qt surface, over an image, for sides from nothing up
// and headings out to the 32-bit limits: built under the sanitizers, every
// conversion and every pixel write of the surface is checked on the way.
// The shapes the surface writes as spans give QPainter's pixels there: the
// same boxes painted with every shape drawn by QPainter are compared pixel
// for pixel, paint after paint, the spans kept between paints included.
#include "ImageBox.h"

#include <QTest>

#include <limits>

namespace {

// Every side from nothing to 100, square and not.
QList<QSize> SmallSizes()
{
    QList<QSize> sizes;
    for (int s = 0; s <= 100; ++s)
        sizes << QSize(s, s) << QSize(s, s + 7) << QSize(s + 7, s);
    return sizes;
}

} // namespace

class TestSurfaceSweep : public QObject {
    Q_OBJECT

private slots:
    void sweep_data();
    void sweep();
    void spansAsPainter_data();
    void spansAsPainter();
};

void TestSurfaceSweep::sweep_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<int>>("headings");

    const QList<QSize> small = SmallSizes();
    const QList<int> few{-3600, -1, 0, 45, 360, 3600};
    const QList<int> limits{std::numeric_limits<int>::min(), -214748365, 214748364,
                            std::numeric_limits<int>::max()};

    QTest::newRow("sides 0 to 100, square and not") << small << few;
    QTest::newRow("window sizes") << QList<QSize>{{433, 457}, {400, 400}, {1000, 1000}} << few;
    QTest::newRow("headings out to the 32-bit limits")
        << QList<QSize>{{0, 0}, {1, 1}, {60, 60}, {433, 457}} << limits;
}

void TestSurfaceSweep::sweep()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<int>, headings);

    const int fontsBefore = render::Font::Alive();
    for (const QSize &size : sizes) {
        for (int heading : headings) {
            for (const auto type : {render::TCompassType::ctRotateDial, render::TCompassType::ctRotatePointer,
                                    render::TCompassType::ctNone}) {
                const QByteArray where = QByteArray::number(size.width()) + 'x' +
                                         QByteArray::number(size.height()) + " heading " +
                                         QByteArray::number(heading) + " type " +
                                         QByteArray(render::NamesOf(type).Word.data(), qsizetype(render::NamesOf(type).Word.size()));
                ImageBox box(size.width(), size.height());
                box.Paint(heading, type);
                const int side = std::min(size.width(), size.height());
                QVERIFY2(box.Width() == side && box.Height() == side, where);
                QVERIFY2(box.Image().size() == QSize(side, side), where);
                if (side >= 100) { // the black border, then the gray face
                    QVERIFY2(box.Image().pixel(1, side / 2) == qRgb(0, 0, 0), where);
                    QVERIFY2(box.Image().pixel(10, side / 2) == qRgb(0x80, 0x80, 0x80), where);
                }
                QVERIFY2(render::Font::Alive() == fontsBefore + 1, where);
                render::CanvasBase &state = box.Surface();
                QVERIFY2(state.PenColor() == render::clBlack && state.PenWidth() == 2, where);
                QVERIFY2(state.BrushColor() == render::clGray, where);
            }
        }
    }
    QCOMPARE(render::Font::Alive(), fontsBefore);
}

void TestSurfaceSweep::spansAsPainter_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<int>>("headings");

    const QList<QSize> small = SmallSizes();
    QList<int> everyHeading;
    for (int h = -3600; h <= 3600; ++h)
        everyHeading << h;
    QList<int> spread;
    for (int h = -3600; h <= 3600; h += 37)
        spread << h;
    const QList<int> few{-1, 0, 45, 90, 180, 270, 359};

    QTest::newRow("every heading at 433 x 457") << QList<QSize>{{433, 457}} << everyHeading;
    QTest::newRow("sides 0 to 100, square and not") << small << few;
    QTest::newRow("window sizes") << QList<QSize>{{400, 400}, {1000, 1000}, {1001, 998}} << spread;
    QTest::newRow("headings out to the 32-bit limits")
        << QList<QSize>{{60, 60}, {433, 433}}
        << QList<int>{std::numeric_limits<int>::min(), -214748365, 214748364, std::numeric_limits<int>::max()};
    QTest::newRow("large sides") << QList<QSize>{{4096, 4096}, {3001, 16384}} << QList<int>{0, 45, 313};
}

void TestSurfaceSweep::spansAsPainter()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<int>, headings);

    for (const QSize &size : sizes) {
        // Both kept from paint to paint, as the window keeps its surface.
        ImageBox spans(size.width(), size.height());
        ImageBox painter(size.width(), size.height());
        painter.Surface().SetWritesSpans(false);
        for (int heading : headings) {
            for (const auto type : {render::TCompassType::ctRotateDial, render::TCompassType::ctRotatePointer,
                                    render::TCompassType::ctNone}) {
                spans.Paint(heading, type);
                painter.Paint(heading, type);
                if (spans.Image() == painter.Image())
                    continue;
                int differ = 0;
                for (int y = 0; y < spans.Image().height(); ++y)
                    for (int x = 0; x < spans.Image().width(); ++x)
                        differ += spans.Image().pixel(x, y) != painter.Image().pixel(x, y);
                QFAIL(QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + " heading " +
                      QByteArray::number(heading) + " type " + QByteArray(render::NamesOf(type).Word.data(), qsizetype(render::NamesOf(type).Word.size())) + ": " +
                      QByteArray::number(differ) + " pixels differ");
            }
        }
    }
}

QTEST_MAIN(TestSurfaceSweep)
#include "tst_surfacesweep.moc"
