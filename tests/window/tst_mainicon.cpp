// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "MainIcon.h"
#include "U_Compass.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QTest>
#include <QWindow>

namespace {

QList<QSize> Squares(std::initializer_list<int> sides)
{
    QList<QSize> sizes;
    for (int side : sides)
        sizes.append(QSize(side, side));
    return sizes;
}

// The image format plugins mapped into this process.
QStringList ImagePluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps unreadable")};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/"))
            plugins.append(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1)));
    plugins.removeDuplicates();
    return plugins;
}

} // namespace

class TestMainIcon : public QObject {
    Q_OBJECT

private slots:
    void readWithoutImagePlugins();
    void everySize();
    void mainIconInSixteenColours();
    void oneDesign_data();
    void oneDesign();
};

// Qt's own PNG reader reads the icon, and the compass type's frame: the
// image format plugins (SVG, GIF, ICO, JPEG) stay unloaded up to the
// window's first picture. First, before anything else reads a picture.
void TestMainIcon::readWithoutImagePlugins()
{
    QVERIFY(!MainIcon().isNull());
    TForm1 form(120);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.grab();
    QCOMPARE(ImagePluginsLoaded(), QStringList());
}

// The window's icon, which the window manager gets at every size: all but
// the 32-pixel picture once the first picture is shown, so as not to delay it.
void TestMainIcon::everySize()
{
    TForm1 form(120);
    QCOMPARE(form.windowIcon().availableSizes(), Squares({32}));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.windowHandle()->icon().availableSizes(), Squares({32, 16, 22, 24, 48, 64, 128, 256}));
    const QIcon icon = form.windowIcon();
    QCOMPARE(icon.availableSizes(), Squares({32, 16, 22, 24, 48, 64, 128, 256}));
    for (const QSize &size : icon.availableSizes())
        QCOMPARE(icon.pixmap(size).size(), size);
}

// The 32-pixel picture is MAINICON proper: one image in 16 colours.
void TestMainIcon::mainIconInSixteenColours()
{
    QImageReader reader(QStringLiteral(":/icons/MAINICON-32.png"), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(32, 32));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.colorCount(), 16);
}

// Points of the design on its grid of 32 units, each inside one shape and
// a pixel away from its edges at every size, with the shape's colour.
void TestMainIcon::oneDesign_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("red half of the pointer") << QPointF(17, 15) << QColor(255, 0, 0);
    QTest::newRow("black half of the pointer") << QPointF(17, 17) << QColor(0, 0, 0);
    QTest::newRow("gray face") << QPointF(5, 25) << QColor(128, 128, 128);
    QTest::newRow("black border") << QPointF(0.5, 15) << QColor(0, 0, 0);
}

void TestMainIcon::oneDesign()
{
    QFETCH(QPointF, point);
    QFETCH(QColor, colour);
    const QIcon icon = MainIcon();
    for (const QSize &size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size).toImage();
        const QPointF at = point * size.width() / 32;
        const QPoint pixel(int(at.x()), int(at.y()));
        const QColor seen = image.pixelColor(pixel);
        const int off = std::max({std::abs(seen.red() - colour.red()), std::abs(seen.green() - colour.green()),
                                  std::abs(seen.blue() - colour.blue())});
        QVERIFY2(off <= 8, qPrintable(QStringLiteral("%1 px: %2 at %3,%4").arg(size.width()).arg(seen.name()).arg(pixel.x()).arg(pixel.y())));
    }
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestMainIcon test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainicon.moc"
