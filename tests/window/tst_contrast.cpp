// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Colors.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TRadioGroup.h"
#include "TSpinEdit.h"
#include "TStaticText.h"
#include "U_Compass.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QTest>

namespace {

// A palette from its colours in QPalette's role order, as qt6ct's colour
// schemes write them (WindowText, Button, Light, Midlight, Dark, Mid, Text,
// BrightText, ButtonText, Base, Window, Shadow, Highlight, HighlightedText,
// Link, ...).
QPalette Scheme(const QStringList &colours)
{
    QPalette palette;
    for (int role = 0; role < colours.size(); ++role)
        palette.setColor(QPalette::ColorRole(role), QColor(colours[role]));
    return palette;
}

QPalette Named(const QString &name)
{
    if (name == "light")
        return QApplication::style()->standardPalette();
    // qt6ct's "darker" scheme: its link colour is too dark to read on its window.
    if (name == "darker")
        return Scheme({"#ffffff", "#424245", "#979797", "#5e5c5b", "#302f2e", "#4a4947", "#ffffff", "#ffffff",
                       "#ffffff", "#3d3d3d", "#222020", "#e7e4e0", "#12608a", "#f9f9f9", "#0986d3"});
    // A dark scheme whose link colour reads on its window.
    return Scheme({"#e8eaed", "#3c4043", "#5f6368", "#4a4d51", "#202124", "#303134", "#e8eaed", "#ffffff",
                   "#e8eaed", "#303134", "#202124", "#000000", "#8ab4f8", "#202124", "#8ab4f8"});
}

} // namespace

class TestContrast : public QObject {
    Q_OBJECT

private slots:
    void textReads_data();
    void textReads();
    void contrastRatio_data();
    void contrastRatio();
};

void TestContrast::textReads_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QString>("text");    // the control whose text it is
    QTest::addColumn<QString>("colour");  // what the text is drawn in, "" for the palette's own
    QTest::addColumn<double>("ratio");    // its contrast with what is behind it, to a tenth

    // The light palette keeps the layout's colours: black on the memo's pale
    // yellow, the footer's blue on the window.
    QTest::newRow("light, memo") << "light" << "Memo1" << "#000000" << 20.6;
    QTest::newRow("light, footer") << "light" << "StaticText1" << "#0000ff" << 7.5;
    QTest::newRow("light, caption") << "light" << "Label1" << "#000000" << 18.3;
    QTest::newRow("light, heading field") << "light" << "Heading" << "#000000" << 21.0;
    QTest::newRow("light, compass type") << "light" << "TypeGrp" << "#000000" << 18.3;
    QTest::newRow("light, rotate dial") << "light" << "TypeGrp.0" << "#000000" << 18.3;
    // Dark palettes: a dark text on the memo's fixed light background; the
    // palette's link colour for the footer where it reads, else that colour
    // lightened just enough.
    QTest::newRow("darker, memo") << "darker" << "Memo1" << "#000000" << 20.6;
    QTest::newRow("darker, footer") << "darker" << "StaticText1" << "#198ed5" << 4.5;
    QTest::newRow("darker, caption") << "darker" << "Label1" << "" << 16.2;
    QTest::newRow("darker, heading field") << "darker" << "Heading" << "" << 10.9;
    QTest::newRow("darker, compass type") << "darker" << "TypeGrp" << "" << 16.2;
    QTest::newRow("darker, rotate dial") << "darker" << "TypeGrp.0" << "" << 16.2;
    QTest::newRow("dark, memo") << "dark" << "Memo1" << "#000000" << 20.6;
    QTest::newRow("dark, footer, the palette's link") << "dark" << "StaticText1" << "#8ab4f8" << 7.6;
    QTest::newRow("dark, caption") << "dark" << "Label1" << "" << 13.4;
    QTest::newRow("dark, heading field") << "dark" << "Heading" << "" << 10.8;
}

// Window text on the control's window colour, or for the text boxes, text
// on their base, as the style draws them.
void TestContrast::textReads()
{
    QFETCH(QString, palette);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QFETCH(double, ratio);

    const QPalette saved = QApplication::palette();
    QApplication::setPalette(Named(palette));
    TForm1 form(120);
    QApplication::setPalette(saved);

    QWidget *control = text == "TypeGrp.0" ? form.TypeGrp->Button(0) : form.findChild<QWidget *>(text);
    QVERIFY(control);
    const bool box = text == "Memo1" || text == "Heading";
    const QPalette &p = control->palette();
    const QColor foreground = p.color(box ? QPalette::Text : QPalette::WindowText);
    const QColor background = p.color(box ? QPalette::Base : QPalette::Window);
    const double measured = Colors::Contrast(foreground, background);
    qInfo("%s on %s: %.2f:1", qPrintable(foreground.name()), qPrintable(background.name()), measured);
    QVERIFY2(measured >= Colors::ReadableContrast, qPrintable(QString::number(measured)));
    QCOMPARE(qRound(measured * 10) / 10.0, ratio);
    const QColor expected = colour.isEmpty() ? Named(palette).color(box ? QPalette::Text : QPalette::WindowText)
                                             : QColor(colour);
    QCOMPARE(foreground.name(), expected.name());
}

void TestContrast::contrastRatio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");  // to a hundredth

    QTest::newRow("black on white, the most") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("either way round") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour on itself, the least") << QColor("#0986d3") << QColor("#0986d3") << 1.0;
    QTest::newRow("white on the compass's gray") << QColor(Qt::white) << QColor("#808080") << 3.95;
    QTest::newRow("white on the memo's yellow") << QColor(Qt::white) << QColor("#ffffdd") << 1.02;
    QTest::newRow("pure blue on a dark window") << QColor("#0000ff") << QColor("#222020") << 1.89;
    QTest::newRow("dark threshold, sRGB's linear part") << QColor("#0a0a0a") << QColor(Qt::black) << 1.06;
}

void TestContrast::contrastRatio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QCOMPARE(qRound(Colors::Contrast(a, b) * 100) / 100.0, ratio);
}

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
