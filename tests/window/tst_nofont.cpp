// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Startup.h"
#include "U_Compass.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The window where fontconfig knows no font at all, so that Qt draws every
// character as a box as wide as the font is high.
class TestNoFont : public QObject {
    Q_OBJECT

private slots:
    void saysSoInOneLine();
    void everyControlInsideTheWindow_data();
    void everyControlInsideTheWindow();
};

void TestNoFont::saysSoInOneLine()
{
    TForm1 form(120);
    QCOMPARE(Startup::MissingFont(form.font()), QByteArray("Compass: no font found for \"Arial\"; every text shows as empty boxes"));
}

void TestNoFont::everyControlInsideTheWindow_data()
{
    QTest::addColumn<int>("ppi");
    QTest::newRow("96 ppi") << 96;
    QTest::newRow("120 ppi") << 120;
    QTest::newRow("192 ppi") << 192;
}

void TestNoFont::everyControlInsideTheWindow()
{
    QFETCH(int, ppi);
    TForm1 form(ppi);
    for (const QWidget *control : form.findChildren<QWidget *>()) {
        const QRect bounds(control->mapTo(&form, QPoint(0, 0)), control->size());
        QVERIFY2(form.rect().contains(bounds),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7").arg(control->objectName()).arg(bounds.x()).arg(bounds.y())
                                .arg(bounds.width()).arg(bounds.height()).arg(form.width()).arg(form.height())));
    }
}

int main(int argc, char *argv[])
{
    // A configuration with no font folders, read when the first font is.
    QTemporaryDir dir;
    const QString config = dir.filePath("fonts.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><cachedir>"
                      + QFile::encodeName(dir.filePath("cache")) + "</cachedir></fontconfig>\n") < 0)
        return 1;
    file.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config));
    QApplication application(argc, argv);
    TestNoFont test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_nofont.moc"
