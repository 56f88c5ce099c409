// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The paint pass on the Qt surface, over an image, for sides from nothing up
// and headings out to the 32-bit limits: built under the sanitizers, every
// conversion and every pixel write of the surface is checked on the way.
#include "ImageBox.h"

#include <QTest>

#include <limits>

class TestSurfaceSweep : public QObject {
    Q_OBJECT

private slots:
    void sweep_data();
    void sweep();
};

void TestSurfaceSweep::sweep_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<int>>("headings");

    QList<QSize> small;
    for (int s = 0; s <= 100; ++s)
        small << QSize(s, s) << QSize(s, s + 7) << QSize(s + 7, s);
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
            for (int type : {0, 1, -1}) {
                const QByteArray where = QByteArray::number(size.width()) + 'x' +
                                         QByteArray::number(size.height()) + " heading " +
                                         QByteArray::number(heading) + " type " +
                                         QByteArray::number(type);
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

QTEST_MAIN(TestSurfaceSweep)
#include "tst_surfacesweep.moc"
