// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "ActiveWindow.h"
#include "CompassVersion.h"
#include "FormLayout.h"
#include "LayoutValues.h"
#include "StandInOpener.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TPaintBox.h"
#include "TPanel.h"
#include "TRadioGroup.h"
#include "TSpinEdit.h"
#include "TStaticText.h"
#include "U_Compass.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

// The window's client size in its stored layout, at the layout's resolution.
const QSize DesignSize(COMPASS_DESIGN_WIDTH, COMPASS_DESIGN_HEIGHT);

// Searches the form's descendants by object name at any depth and gives null when there is no
// match, so callers check the result before using it. The form is not its own descendant, which is
// why the tests pick the window itself for rows named "TForm1".
QWidget *Control(TForm1 &form, const QString &name)
{
    return form.findChild<QWidget *>(name);
}

// Relies on the buttons being found in the order of the group's items. An index past the last
// button gives null, while a negative one is not checked for, so pass 0 or more.
QRadioButton *Item(TRadioGroup &group, int index)
{
    const QList<QRadioButton *> buttons = group.findChildren<QRadioButton *>();
    return index < buttons.size() ? buttons[index] : nullptr;
}

} // namespace

// Checks the main window from its stored layout to its answers to clicks, keys and state changes.
// Qt Test runs a function once for each row of the slot with the same name plus "_data". Each test
// makes a TForm1 of its own, so nothing a test does to the window reaches the next. Tests that
// need focus, painting or the activation handler show the window with ShowActive first; the others
// read a form that was loaded but never shown.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void geometryAt120_data();
    void geometryAt120();
    void fontsAt120_data();
    void fontsAt120();
    void storedSettingsApplied();
    void misspeltValueStopsTheLoad_data();
    void misspeltValueStopsTheLoad();
    void scaledToOtherScreens_data();
    void scaledToOtherScreens();
    void loadingRunsNoHandler();
    void activationSwitchesDoubleBufferingOn();
    void paintBindingRunsThePass();
    void headingChangeFolds();
    void compassTypeClickRunsForceRepaint();
    void footerClickOpensHomePage_data();
    void footerClickOpensHomePage();
    void focusAndTabOrder_data();
    void focusAndTabOrder();
    void sizeHoldsAgainstResize();
    void imposedStateTakenBack_data();
    void imposedStateTakenBack();
};

// Positions are relative to each control's parent. The footer's top, 620, is also the panel's
// height, so the two meet without a gap, and a change to one row needs the other changed too.
void TestMainWindow::geometryAt120_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");

    QTest::newRow("window client area") << "TForm1" << QRect(QPoint(0, 0), DesignSize);
    QTest::newRow("footer along the bottom") << "StaticText1" << QRect(0, 620, 888, 23);
    QTest::newRow("panel above the footer") << "Panel1" << QRect(0, 0, 888, 620);
    // Still 457 high because this form is never shown: the first paint pass would cut the box to
    // 433 by 433.
    QTest::newRow("compass before its first paint") << "Compass" << QRect(432, 128, 433, 457);
    // Sized to its text: the designer's Arial made it 162 wide, Liberation
    // Sans makes it 159.
    QTest::newRow("heading caption, sized to its text") << "Label1" << QRect(680, 56, 159, 16);
    QTest::newRow("memo") << "Memo1" << QRect(25, 30, 360, 467);
    QTest::newRow("heading field") << "Heading" << QRect(680, 80, 65, 34);
    QTest::newRow("compass type") << "TypeGrp" << QRect(488, 48, 161, 65);
}

void TestMainWindow::geometryAt120()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    TForm1 form(120);
    QWidget *control = name == "TForm1" ? &form : Control(form, name);
    QVERIFY(control);
    // Only the window's size is compared, set at the origin, since its position on the screen is
    // not part of the layout.
    QCOMPARE(name == "TForm1" ? QRect(QPoint(0, 0), form.size()) : control->geometry(), geometry);
}

void TestMainWindow::fontsAt120_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelHeight");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QColor>("color");

    // Read from the application's palette, as the default text colour depends on the platform's
    // theme. The footer is the one row with a colour of its own.
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    QTest::newRow("window") << "TForm1" << 14 << false << false << windowText;
    QTest::newRow("footer, blue bold underlined") << "StaticText1" << 17 << true << true << QColor(0, 0, 255);
    QTest::newRow("memo") << "Memo1" << 17 << false << false << windowText;
    QTest::newRow("heading field") << "Heading" << 20 << false << false << windowText;
    QTest::newRow("caption, the window's") << "Label1" << 14 << false << false << windowText;
    QTest::newRow("compass type, the window's") << "TypeGrp" << 14 << false << false << windowText;
    QTest::newRow("paint box, the window's") << "Compass" << 14 << false << false << windowText;
}

void TestMainWindow::fontsAt120()
{
    QFETCH(QString, name);
    QFETCH(int, pixelHeight);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    QFETCH(QColor, color);
    TForm1 form(120);
    QWidget *control = name == "TForm1" ? &form : Control(form, name);
    QVERIFY(control);
    // QFont::family() returns the family asked for, not the one the system found for it, so this
    // holds on a machine that draws Arial with a substitute.
    QCOMPARE(control->font().family(), QString("Arial"));
    // pixelSize() is -1 for a font set in points, so this also checks that the heights were set in
    // pixels.
    QCOMPARE(control->font().pixelSize(), pixelHeight);
    QCOMPARE(control->font().bold(), bold);
    QCOMPARE(control->font().underline(), underline);
    QCOMPARE(control->palette().color(QPalette::WindowText), color);
}

// What loading makes of the stored settings beyond fonts and geometry: the
// colours on the palettes, the home page in the footer, the icon, the
// screen's resolution told to the paint box, the memo as it edits.
void TestMainWindow::storedSettingsApplied()
{
    TForm1 form(120);
    const QColor buttonFace = QApplication::palette().color(QPalette::Window);
    QCOMPARE(form.palette().color(QPalette::Window), buttonFace);
    QCOMPARE(form.Panel1->palette().color(QPalette::Window), buttonFace);
    // Stored as $00DDFFFF, blue in the high byte: pale yellow.
    QCOMPARE(form.Memo1->palette().color(QPalette::Base), QColor(255, 255, 221));
    QCOMPARE(form.StaticText1->text(), QString("© 2026 The Compass developers · ") + COMPASS_HOME_PAGE);
    // Just the first size is compared, because the others join the icon after the window's first
    // picture. On an empty list value(0) gives an invalid size, which fails the comparison instead
    // of reading out of bounds.
    QCOMPARE(form.windowIcon().availableSizes().value(0), QSize(32, 32));
    QCOMPARE(form.Compass->PixelsPerInch(), 120);
    QVERIFY(!form.Memo1->isReadOnly());
    QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// The shipped layout loads strictly (every TForm1 here is made from it);
// one value misspelt in it stops the load with a message that names it.
void TestMainWindow::misspeltValueStopsTheLoad_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");

    // The style is read word by word: the message quotes the whole value but blames the second
    // word alone, since "fsBold" is known.
    QTest::newRow("font style") << "StaticText1" << QByteArray("FontStyle") << QVariant("fsBold fsUnderlined")
                                << R"(StaticText1.FontStyle = "fsBold fsUnderlined": unknown font style "fsUnderlined")";
    QTest::newRow("alignment") << "StaticText1" << QByteArray("Align") << QVariant("alButtom")
                               << R"(StaticText1.Align = "alButtom": unknown alignment)";
    // Nine digits after the dollar sign, one more than in the stored $00DDFFFF.
    QTest::newRow("colour") << "Memo1" << QByteArray("Color") << QVariant("$00DDFFFFF")
                            << R"(Memo1.Color = "$00DDFFFFF": unknown colour)";
    // "TForm1" here only tells the test to take the window; the message names it "Form1".
    QTest::newRow("the window's colour") << "TForm1" << QByteArray("Color") << QVariant("clBtnface")
                                         << R"(Form1.Color = "clBtnface": unknown colour)";
    // A misspelt property name is refused as well as a bad value. The number appears in the
    // message without quotes, unlike the strings above.
    QTest::newRow("property") << "Heading" << QByteArray("FontHight") << QVariant(-20)
                              << "Heading.FontHight = -20: unknown property";
}

void TestMainWindow::misspeltValueStopsTheLoad()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    TForm1 form(120);
    QWidget *target = control == "TForm1" ? &form : Control(form, control);
    QVERIFY(target);
    // The constructor has already loaded the layout once without error. Overwriting one property
    // and loading the same form again leaves that value as the only difference, so the message
    // must come from it.
    target->setProperty(property.constData(), value);
    try {
        FormLayout::Load(form, {120, 16, 120});
        // Reached only when Load throws nothing.
        QFAIL("the layout loaded");
    } catch (const LayoutValues::Error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

// Two scales are at work. The window's font follows the resolution: 14 * 96 / 120 = 11.2, so 11.
// Positions and sizes follow the height of "0" in that font against 16 in the design: at 96 the
// ratio is 12 / 16, so the width is 888 * 12 / 16 = 666 and the compass's left edge 432 * 12 / 16
// = 324. The footer's height and the label's width come from their own text instead: 23 * 12 / 16
// would give 17 for the footer, not 19.
void TestMainWindow::scaledToOtherScreens_data()
{
    QTest::addColumn<int>("screenPpi");
    QTest::addColumn<int>("windowFont");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("compass");
    QTest::addColumn<int>("memoFont");
    QTest::addColumn<int>("headingFont");
    QTest::addColumn<int>("footerHeight");
    QTest::addColumn<QRect>("label");

    // Liberation Sans, Arial's metric twin: "0" in the 11-pixel font is 12
    // pixels high, in the 17-pixel font 19. The footer is one line of its
    // own font plus 4.
    QTest::newRow("96: M 12") << 96 << 11 << QSize(666, 482) << QRect(324, 96, 325, 343) << 13 << 15 << 19 << QRect(510, 42, 125, 12);
    // With 19 / 16 some results end in a half, and these round up: 888 gives 1054.5 and so 1055,
    // the label's left edge 680 gives 807.5 and so 808, its top 56 gives 66.5 and so 67.
    QTest::newRow("144: M 19, halves") << 144 << 17 << QSize(1055, 764) << QRect(513, 152, 514, 543) << 22 << 24 << 29 << QRect(808, 67, 194, 19);
}

void TestMainWindow::scaledToOtherScreens()
{
    QFETCH(int, screenPpi);
    QFETCH(int, windowFont);
    QFETCH(QSize, client);
    QFETCH(QRect, compass);
    QFETCH(int, memoFont);
    QFETCH(int, headingFont);
    QFETCH(int, footerHeight);
    QFETCH(QRect, label);
    TForm1 form(screenPpi);
    QCOMPARE(form.font().pixelSize(), windowFont);
    QCOMPARE(form.size(), client);
    QCOMPARE(form.Compass->geometry(), compass);
    QCOMPARE(form.Memo1->font().pixelSize(), memoFont);
    QCOMPARE(form.Heading->font().pixelSize(), headingFont);
    QCOMPARE(form.Label1->font().pixelSize(), windowFont);
    QCOMPARE(form.Label1->geometry(), label);
    // The footer keeps its own height at the bottom and the panel takes the rest: at 96, 482 - 19
    // puts the footer at 463 and makes the panel 463 high.
    QCOMPARE(form.StaticText1->geometry(), QRect(0, client.height() - footerHeight, client.width(), footerHeight));
    QCOMPARE(form.Panel1->geometry(), QRect(0, 0, client.width(), client.height() - footerHeight));
    QCOMPARE(form.Compass->PixelsPerInch(), screenPpi);
}

void TestMainWindow::loadingRunsNoHandler()
{
    // Made before the form, so that a page opened while the form loads would be recorded too.
    StandInOpener opener(false); // as a desktop without a browser answers
    TForm1 form(120);
    // The heading and the selected type are set by the load itself. The checks after them each
    // look for the trace of a handler: double buffering for activation, an opened page for the
    // footer's click, a squared box for painting.
    QCOMPARE(form.Heading->Text(), QString("45"));
    QCOMPARE(form.TypeGrp->ItemIndex(), 0);
    QVERIFY(!form.Panel1->DoubleBuffered());
    QVERIFY(opener.Opened().isEmpty());
    // No paint yet: the pass would have squared the box.
    QCOMPARE(form.Compass->size(), QSize(433, 457));
}

void TestMainWindow::activationSwitchesDoubleBufferingOn()
{
    TForm1 form(120);
    // Checked before showing as well, so that the later check proves activation made the change
    // and not the load.
    QVERIFY(!form.Panel1->DoubleBuffered());
    QVERIFY(ShowActive(form));
    QVERIFY(form.Panel1->DoubleBuffered());
}

void TestMainWindow::paintBindingRunsThePass()
{
    TForm1 form(120);
    // Painting is driven by the event loop, so the squared size is waited for below rather than
    // compared at once.
    QVERIFY(ShowActive(form));
    // The first pass squares the box; the change of size brings one more.
    QTRY_COMPARE(form.Compass->size(), QSize(433, 433));
    const QImage image = form.grab().toImage();
    // The picture is of the whole form while the box's position is relative to its parent, so its
    // corner is mapped to the form first. The last point, 445 down, lies below the squared box's
    // 433 but inside the 457 it had before, where a box that was not repainted around would show.
    const QPoint box = form.Compass->mapTo(&form, QPoint(0, 0));
    QCOMPARE(image.pixelColor(box + QPoint(1, 1)), QColor(Qt::black));  // the border
    QCOMPARE(image.pixelColor(box + QPoint(100, 20)), QColor(128, 128, 128));  // the face
    // Below the squared box the panel shows through.
    QCOMPARE(image.pixelColor(box + QPoint(200, 445)), form.Panel1->palette().color(QPalette::Window));
}

// Whole turns are added or taken off until the value is in range: -1 + 360 = 359, and 725 - 2 *
// 360 = 5. The form is not shown, so the change of value alone brings this about, without a paint.
void TestMainWindow::headingChangeFolds()
{
    TForm1 form(120);
    form.Heading->setValue(-1);
    QCOMPARE(form.Heading->Text(), QString("359"));
    form.Heading->setValue(725);
    QCOMPARE(form.Heading->Text(), QString("5"));
}

void TestMainWindow::compassTypeClickRunsForceRepaint()
{
    TForm1 form(120);
    QVERIFY(ShowActive(form));
    // A text the field reads out of range, put there without a change event:
    // only the group's click can bring ForceRepaint to fold it.
    form.Heading->Editor()->setText("720");
    // Item 0 is selected after loading, so clicking item 1 is a real change of selection.
    QRadioButton *pointer = Item(*form.TypeGrp, 1);
    QVERIFY(pointer);
    // Clicks near the left edge, on the button's indicator: a radio button answers only over its
    // indicator and text, and the middle of a wide one may be neither.
    QTest::mouseClick(pointer, Qt::LeftButton, {}, QPoint(5, pointer->height() / 2));
    QCOMPARE(form.TypeGrp->ItemIndex(), 1);
    // 360 itself is in range, so 720 loses one turn and stays at 360 instead of going on to 0.
    QCOMPARE(form.Heading->Text(), QString("360"));
}

// An open needs the left button both pressed and released over the footer; the last two rows each
// break one of these conditions.
void TestMainWindow::footerClickOpensHomePage_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releasedOver");
    QTest::addColumn<int>("opens");

    QTest::newRow("one click") << 1 << Qt::LeftButton << true << 1;
    QTest::newRow("three clicks, three opens") << 3 << Qt::LeftButton << true << 3;
    QTest::newRow("right button") << 1 << Qt::RightButton << true << 0;
    QTest::newRow("released off the footer") << 1 << Qt::LeftButton << false << 0;
}

void TestMainWindow::footerClickOpensHomePage()
{
    QFETCH(int, clicks);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releasedOver);
    QFETCH(int, opens);
    StandInOpener opener(false); // as a desktop without a browser answers
    TForm1 form(120);
    QVERIFY(ShowActive(form));
    const QRect before = form.geometry();
    const QPoint over = form.StaticText1->rect().center();
    // The footer is 23 high with its centre at 11, so 40 above that is -29, outside it. The
    // release is still sent to the footer, as Qt sends it to the widget where the button went
    // down.
    const QPoint off = over - QPoint(0, 40);
    for (int i = 0; i < clicks; ++i) {
        QTest::mousePress(form.StaticText1, button, {}, over);
        QTest::mouseRelease(form.StaticText1, button, {}, releasedOver ? over : off);
    }
    // The expected list is the home page repeated once per open, and empty for rows that expect
    // none, so the address is checked along with the count.
    QCOMPARE(opener.Opened(), QStringList(QVector<QString>(opens, COMPASS_HOME_PAGE)));
    // The opener failed each time; the window goes on as it was.
    QCOMPARE(form.geometry(), before);
    QVERIFY(form.isVisible());
}

// The compass type is a single tab stop, on whichever button is selected, so the cycle is tried
// with each selection.
void TestMainWindow::focusAndTabOrder_data()
{
    QTest::addColumn<int>("selected");
    QTest::newRow("rotate dial selected") << 0;
    QTest::newRow("rotate pointer selected") << 1;
}

void TestMainWindow::focusAndTabOrder()
{
    QFETCH(int, selected);
    TForm1 form(120);
    form.TypeGrp->setItemIndex(selected);
    QVERIFY(ShowActive(form));
    // Focus arrives with activation through the event loop, so it is waited for. The cycle below
    // counts on starting from the memo.
    QTRY_COMPARE(QApplication::focusWidget(), form.Memo1);

    QRadioButton *button = Item(*form.TypeGrp, selected);
    // Goes once round and one step further, to show that Tab leads from the memo back to the
    // heading.
    const QList<QWidget *> cycle{form.Heading, button, form.Memo1, form.Heading};
    for (QWidget *next : cycle) {
        // Each key goes to the widget that has the focus now, so a wrong step shows at once and
        // not at the end of the cycle.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // The casts give the list one element type, as the four controls are of different classes.
    for (QWidget *none : {static_cast<QWidget *>(form.StaticText1), static_cast<QWidget *>(form.Label1),
                          static_cast<QWidget *>(form.Compass), static_cast<QWidget *>(form.Panel1)})
        QCOMPARE(none->focusPolicy(), Qt::NoFocus);
}

void TestMainWindow::sizeHoldsAgainstResize()
{
    TForm1 form(120);
    QCOMPARE(form.minimumSize(), DesignSize);
    QCOMPARE(form.maximumSize(), DesignSize);
    QVERIFY(ShowActive(form));
    // With equal minimum and maximum sizes QWidget::resize() clamps the request, so asking for 112
    // more across and 157 more down changes nothing.
    form.resize(DesignSize + QSize(112, 157));
    QCOMPARE(form.size(), DesignSize);
}

void TestMainWindow::imposedStateTakenBack_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximised") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

void TestMainWindow::imposedStateTakenBack()
{
    QFETCH(Qt::WindowState, state);
    TForm1 form(120);
    QVERIFY(ShowActive(form));
    // Taken after the window is shown, when it has its place on the screen, as the place to return
    // to.
    const QRect placed = form.geometry();
    form.setWindowState(state);
    // Makes sure the state was really imposed; otherwise the wait below could pass on a window
    // that never left the normal state.
    QCOMPARE(form.windowState(), state);
    // Back in the normal state, at its own size and place, as the platform
    // has it too.
    QTRY_COMPARE(form.windowState(), Qt::WindowNoState);
    // The window handle holds the platform's geometry, which can settle later than the widget's
    // own, so it is waited for before the two are compared with the old place.
    QTRY_COMPARE(form.windowHandle()->geometry(), placed);
    QCOMPARE(form.geometry(), placed);
    // The controls must be laid out for the normal size again, not left stretched to the imposed
    // one.
    QCOMPARE(form.Panel1->geometry(), QRect(0, 0, 888, 620));
}

// Creates the QApplication before any test function runs, which the data functions that read its
// palette depend on.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
