// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Accessibility.h"
#include "ActiveWindow.h"
#include "CompassVersion.h"
#include "StandInOpener.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TPaintBox.h"
#include "TRadioGroup.h"
#include "TSpinEdit.h"
#include "TStaticText.h"
#include "U_Compass.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWheelEvent>

#include <utility>

namespace {

QAccessibleInterface *Accessible(QWidget *widget)
{
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// A control of the window by a short path: an object name, or "TypeGrp.N"
// for the group's item N.
QWidget *Control(TForm1 &form, const QString &path)
{
    if (path == QLatin1String("TForm1"))
        return &form;
    if (path.startsWith(QLatin1String("TypeGrp.")))
        return form.TypeGrp->Button(path.section(u'.', 1).toInt());
    return form.findChild<QWidget *>(path);
}

QString Description(TForm1 &form)
{
    return Accessible(form.Compass)->text(QAccessible::Description);
}

// Replaces the heading field's whole text in one change, as a paste does.
void Paste(TForm1 &form, const QString &text)
{
    QLineEdit *editor = form.Heading->Editor();
    editor->setFocus(Qt::MouseFocusReason);
    editor->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
}

// Does one step of a user or of assistive technology: "paste TEXT", "type
// TEXT", "key Up", "arrow Up" (a click on the arrow button), "wheel Down"
// (a notch over the text), "click N" on the group's item N, "select N" from
// code (no click, no handler), "set N" through the field's value interface.
void Do(TForm1 &form, const QString &step)
{
    const QString verb = step.section(u' ', 0, 0);
    const QString argument = step.section(u' ', 1);
    TSpinEdit *heading = form.Heading;
    if (verb == "paste") {
        Paste(form, argument);
    } else if (verb == "type") {
        heading->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(heading, argument);
    } else if (verb == "key") {
        QTest::keyClick(heading, argument == "Up" ? Qt::Key_Up : Qt::Key_Down);
    } else if (verb == "arrow") {
        const QRect arrow = argument == "Up" ? heading->UpButtonRect() : heading->DownButtonRect();
        QTest::mouseClick(heading, Qt::LeftButton, {}, arrow.center());
    } else if (verb == "wheel") {
        QLineEdit *editor = heading->Editor();
        const QPointF at(editor->rect().center());
        QWheelEvent notch(at, editor->mapToGlobal(at), QPoint(), QPoint(0, argument == "Up" ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor, &notch);
    } else if (verb == "click") {
        QAbstractButton *item = form.TypeGrp->Button(argument.toInt());
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, item->height() / 2));
    } else if (verb == "select") {
        form.TypeGrp->setItemIndex(argument.toInt());
    } else if (verb == "set") {
        Accessible(heading)->valueInterface()->setCurrentValue(argument.toInt());
    } else {
        QFAIL(qPrintable("unknown step " + step));
    }
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void namesAndRoles_data();
    void namesAndRoles();
    void captionIsTheHeadingFieldsBuddy();
    void headingFieldIsOneSpinButton();
    void headingValueIsReadFromTheText_data();
    void headingValueIsReadFromTheText();
    void headingValueSetByAssistiveTechnology_data();
    void headingValueSetByAssistiveTechnology();
    void headingTextIsTheFieldsText_data();
    void headingTextIsTheFieldsText();
    void headingTextWrittenByAssistiveTechnology_data();
    void headingTextWrittenByAssistiveTechnology();
    void headingCharactersLieInTheField();
    void memoShowsItsFocus();
    void footerIsALinkThatOpens();
    void compassDescriptionFollowsChanges_data();
    void compassDescriptionFollowsChanges();
};

// The program installs the factory where it starts; so does this test.
void TestAccessibility::initTestCase()
{
    Accessibility::Install();
}

void TestAccessibility::namesAndRoles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("window, its caption") << "TForm1" << QAccessible::Window << "Compass Drawing Demo";
    QTest::newRow("panel, a pane inside the window") << "Panel1" << QAccessible::Pane << "";
    // Named by its caption through the label relation alone (below).
    QTest::newRow("heading field, a spin button with no name of its own") << "Heading" << QAccessible::SpinBox << "";
    QTest::newRow("heading caption") << "Label1" << QAccessible::StaticText << "Heading angle in degrees";
    QTest::newRow("compass type group") << "TypeGrp" << QAccessible::Grouping << "Compass type";
    QTest::newRow("rotate dial item") << "TypeGrp.0" << QAccessible::RadioButton << "Rotate dial";
    QTest::newRow("rotate pointer item") << "TypeGrp.1" << QAccessible::RadioButton << "Rotate pointer";
    QTest::newRow("memo") << "Memo1" << QAccessible::EditableText << "About the drawing";
    QTest::newRow("footer, a link named by its text") << "StaticText1" << QAccessible::Link
                                                      << QString("© 2026 The Compass developers · ") + COMPASS_HOME_PAGE;
    QTest::newRow("compass area, a picture") << "Compass" << QAccessible::Graphic << "Compass";
}

void TestAccessibility::namesAndRoles()
{
    QFETCH(QString, path);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    TForm1 form(120);
    QAccessibleInterface *accessible = Accessible(Control(form, path));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void TestAccessibility::captionIsTheHeadingFieldsBuddy()
{
    TForm1 form(120);
    QCOMPARE(form.Label1->buddy(), form.Heading);
    // No mnemonic: the caption shows its text as it stands, with nothing underlined.
    QCOMPARE(form.Label1->text(), QString("Heading angle in degrees"));
    QVERIFY(!form.Label1->text().contains(u'&'));

    const auto labels = Accessible(form.Heading)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first, Accessible(form.Label1));
    QCOMPARE(labels.first().first->text(QAccessible::Name), QString("Heading angle in degrees"));

    // The buddy hands the focus it is given on to the editor.
    QVERIFY(ShowActive(form));
    form.Heading->setFocus(Qt::ShortcutFocusReason);
    QCOMPARE(QApplication::focusWidget(), form.Heading);
}

void TestAccessibility::headingFieldIsOneSpinButton()
{
    TForm1 form(120);
    QAccessibleInterface *field = Accessible(form.Heading);
    // Its text part is no child: a screen reader meets one control, whose
    // text is the text part's. The text part is no object at all: Qt's
    // bridge puts an interface that is not valid nowhere in the tree and
    // sends its events from no object, so that it neither claims the focus
    // beside the field nor tells a caret of its own.
    QCOMPARE(field->childCount(), 0);
    QAccessibleInterface *editor = Accessible(form.Heading->Editor());
    QVERIFY(editor);
    QVERIFY(!editor->isValid());
    QVERIFY(!editor->textInterface());
    QVERIFY(field->textInterface());
    QVERIFY(field->state().editable);
    QAccessibleValueInterface *value = field->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), -3600);
    QCOMPARE(value->maximumValue().toInt(), 3600);
    QCOMPARE(value->minimumStepSize().toInt(), 1);
    QVERIFY(field->state().focusable);
    QVERIFY(!field->state().focused);

    QVERIFY(ShowActive(form));
    QTest::keyClick(form.Memo1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Heading);
    QVERIFY(field->state().focused);
    QCOMPARE(Accessible(&form)->focusChild(), field);
}

void TestAccessibility::headingValueIsReadFromTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("as started") << "45" << 45;
    QTest::newRow("unusual form") << "+5" << 5;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("beyond the limit, not clamped") << "5000" << 5000;
    QTest::newRow("no number, the minimum") << "abc" << -3600;
    QTest::newRow("99,998 zeros, then 45") << QString(99998, u'0') + "45" << 45;
    QTest::newRow("40,000 spaces, then 45") << QString(40000, u' ') + "45" << 45;
}

// The text put in place without the user: nothing folds it.
void TestAccessibility::headingValueIsReadFromTheText()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    TForm1 form(120);
    form.Heading->Editor()->setText(text);
    QAccessibleInterface *field = Accessible(form.Heading);
    QCOMPARE(field->valueInterface()->currentValue().toInt(), value);
    QCOMPARE(field->text(QAccessible::Value), text);
}

void TestAccessibility::headingValueSetByAssistiveTechnology_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("changes");  // runs of the field's change event

    QTest::newRow("in range") << 90 << "90" << 1;
    QTest::newRow("the value it has: nothing") << 45 << "45" << 0;
    QTest::newRow("1000, folded to 280") << 1000 << "280" << 3;
    QTest::newRow("beyond the limit, clamped and folded to 360") << 5000 << "360" << 10;
    QTest::newRow("below the limit, clamped and folded to 0") << -5000 << "0" << 11;
}

// A value set through the value interface is written as a step writes:
// clamped to the limits, with the fold running nested in the write.
void TestAccessibility::headingValueSetByAssistiveTechnology()
{
    QFETCH(int, set);
    QFETCH(QString, text);
    QFETCH(int, changes);
    TForm1 form(120);
    int runs = 0;
    connect(form.Heading, &TSpinEdit::OnChange, this, [&runs] { ++runs; });
    Accessible(form.Heading)->valueInterface()->setCurrentValue(set);
    QCOMPARE(form.Heading->Text(), text);
    QCOMPARE(runs, changes);
    QCOMPARE(Accessible(form.Heading)->valueInterface()->currentValue().toInt(), text.toInt());
}

void TestAccessibility::headingTextIsTheFieldsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selectionStart");  // -1: none
    QTest::addColumn<int>("selectionLength");

    QTest::newRow("as started, caret at the end") << "45" << 2 << -1 << 0;
    QTest::newRow("caret at the start") << "45" << 0 << -1 << 0;
    QTest::newRow("all selected") << "-3600" << 5 << 0 << 5;
    QTest::newRow("the middle selected") << "$FFFF" << 3 << 1 << 2;
    QTest::newRow("empty") << "" << 0 << -1 << 0;
    QTest::newRow("40,000 spaces, then 45, the last three selected") << QString(40000, u' ') + "45" << 40002 << 39999 << 3;
}

// What assistive technology reads through the field's text: the text part's
// text, caret and selection, as they stand.
void TestAccessibility::headingTextIsTheFieldsText()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    TForm1 form(120);
    QLineEdit *editor = form.Heading->Editor();
    editor->setText(text);
    editor->setCursorPosition(cursor);
    if (selectionStart >= 0)
        editor->setSelection(selectionStart, selectionLength);
    QAccessibleTextInterface *field = Accessible(form.Heading)->textInterface();
    QCOMPARE(field->characterCount(), text.size());
    QCOMPARE(field->text(0, field->characterCount()), text);
    QCOMPARE(field->text(1, 3), text.mid(1, 2));
    QCOMPARE(field->cursorPosition(), cursor);
    QCOMPARE(field->selectionCount(), selectionStart >= 0 ? 1 : 0);
    int start = -1;
    int end = -1;
    field->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), selectionStart >= 0 ? std::pair(selectionStart, selectionStart + selectionLength)
                                                        : std::pair(0, 0));
    // Past the end and before the start, the text's bounds.
    QCOMPARE(field->text(-5, text.size() + 5), text);
    QCOMPARE(field->text(text.size() + 1, text.size() + 9), QString());
    int runStart = -1;
    int runEnd = -1;
    QCOMPARE(field->attributes(0, &runStart, &runEnd), QString());
    QCOMPARE(std::pair(runStart, runEnd), std::pair(0, int(text.size())));
    // Words and lines as Qt's boundaries find them in the text.
    const QString line = field->textAtOffset(0, QAccessible::LineBoundary, &runStart, &runEnd);
    QCOMPARE(line, text);
}

void TestAccessibility::headingTextWrittenByAssistiveTechnology_data()
{
    // Steps on "-3600": "caret N", "select START END" (setSelection),
    // "add START END" (addSelection), "unselect", "scroll START END".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("selected");

    QTest::newRow("caret moved") << QStringList{"caret 2"} << 2 << "";
    QTest::newRow("caret past the end, at the end") << QStringList{"caret 99"} << 5 << "";
    QTest::newRow("caret before the start, at the start") << QStringList{"caret -7"} << 0 << "";
    QTest::newRow("a selection") << QStringList{"select 1 3"} << 3 << "36";
    QTest::newRow("a selection backwards") << QStringList{"select 4 1"} << 1 << "360";
    QTest::newRow("a selection past both ends, all") << QStringList{"select -2 40"} << 5 << "-3600";
    QTest::newRow("a selection added") << QStringList{"add 0 2"} << 2 << "-3";
    QTest::newRow("a selection dropped") << QStringList{"select 0 5", "unselect"} << 5 << "";
    QTest::newRow("scrolled to, the caret at its start") << QStringList{"scroll 1 4"} << 1 << "";
}

// Writes through the text move the text part's caret and selection, never
// its text, and nothing is written for offsets beyond the text: they are
// taken to its bounds.
void TestAccessibility::headingTextWrittenByAssistiveTechnology()
{
    QFETCH(QStringList, steps);
    QFETCH(int, cursor);
    QFETCH(QString, selected);
    TForm1 form(120);
    int runs = 0;
    connect(form.Heading, &TSpinEdit::OnChange, this, [&runs] { ++runs; });
    QLineEdit *editor = form.Heading->Editor();
    editor->setText("-3600");
    QAccessibleTextInterface *field = Accessible(form.Heading)->textInterface();
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        const int a = words.value(1).toInt();
        const int b = words.value(2).toInt();
        if (words[0] == "caret")
            field->setCursorPosition(a);
        else if (words[0] == "select")
            field->setSelection(0, a, b);
        else if (words[0] == "add")
            field->addSelection(a, b);
        else if (words[0] == "unselect")
            field->removeSelection(0);
        else if (words[0] == "scroll")
            field->scrollToSubstring(a, b);
        else
            QFAIL(qPrintable("unknown step " + step));
    }
    QCOMPARE(editor->text(), QString("-3600"));
    QCOMPARE(runs, 0);
    QCOMPARE(field->cursorPosition(), cursor);
    QCOMPARE(editor->selectedText(), selected);
}

// Each character's rectangle lies on the text part where the character is
// drawn, left to right, and the point in its middle is read back as its
// offset; offsets outside the text have none.
void TestAccessibility::headingCharactersLieInTheField()
{
    TForm1 form(120);
    QVERIFY(ShowActive(form));
    QLineEdit *editor = form.Heading->Editor();
    editor->setText("-360");
    editor->setCursorPosition(2);
    QAccessibleTextInterface *field = Accessible(form.Heading)->textInterface();
    const QRect part(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    int right = part.left();
    for (int i = 0; i < 4; ++i) {
        const QRect character = field->characterRect(i);
        QVERIFY2(part.contains(character), qPrintable(QString("character %1 at %2,%3 %4x%5 in %6,%7 %8x%9").arg(i).arg(character.x())
                                                      .arg(character.y()).arg(character.width()).arg(character.height()).arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height())));
        QVERIFY(character.width() > 0);
        QVERIFY(character.left() >= right);
        right = character.right();
        QCOMPARE(field->offsetAtPoint(character.center() - QPoint(character.width() / 4, 0)), i);
    }
    QCOMPARE(field->characterRect(4), QRect());
    QCOMPARE(field->characterRect(-1), QRect());
    QCOMPARE(field->offsetAtPoint(part.topLeft() - QPoint(5, 5)), -1);
}

namespace {

// The widget's outer ring of pixels, its frame's edge, without the corners,
// where a rounded frame blends with what lies behind.
QList<QRgb> Ring(const QImage &image)
{
    QList<QRgb> ring;
    const int w = image.width();
    const int h = image.height();
    for (int x = 3; x < w - 3; ++x)
        ring << image.pixel(x, 0) << image.pixel(x, h - 1);
    for (int y = 3; y < h - 3; ++y)
        ring << image.pixel(0, y) << image.pixel(w - 1, y);
    return ring;
}

} // namespace

// While the memo has the focus, its frame is the one the style gives a
// text field that has it; without it, the frame Qt's own text box has. The
// focus goes and comes back with Tab and Shift+Tab.
void TestAccessibility::memoShowsItsFocus()
{
    TForm1 form(120);
    QVERIFY(ShowActive(form));
    TMemo *memo = form.Memo1;
    QCOMPARE(QApplication::focusWidget(), memo);

    QImage focused(memo->size(), QImage::Format_ARGB32_Premultiplied);
    focused.fill(memo->palette().color(QPalette::Window));
    {
        QPainter painter(&focused);
        QStyleOptionFrame option;
        option.initFrom(memo);
        option.state |= QStyle::State_HasFocus;
        option.lineWidth = memo->frameWidth();
        memo->style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, memo);
    }
    QPlainTextEdit plain(&form);
    plain.setPalette(memo->palette());
    plain.setGeometry(memo->geometry());
    plain.setFocusPolicy(Qt::NoFocus);
    plain.show();
    const QList<QRgb> unfocused = Ring(plain.grab().toImage());
    QVERIFY(Ring(focused) != unfocused);

    for (int round = 0; round < 2; ++round) {
        QCOMPARE(Ring(memo->grab().toImage()), Ring(focused));
        QTest::keyClick(memo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.Heading);
        QCOMPARE(Ring(memo->grab().toImage()), unfocused);
        QTest::keyClick(form.Heading, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), memo);
    }
}

void TestAccessibility::footerIsALinkThatOpens()
{
    StandInOpener opener;
    {
        TForm1 form(120);
        QAccessibleInterface *footer = Accessible(form.StaticText1);
        QVERIFY(footer->state().linked);
        QVERIFY(!footer->state().focusable);
        QAccessibleActionInterface *actions = footer->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        actions->doAction(QAccessibleActionInterface::pressAction());
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opener.Opened(), QStringList({COMPASS_HOME_PAGE, COMPASS_HOME_PAGE}));
    }
}

void TestAccessibility::compassDescriptionFollowsChanges_data()
{
    // Steps, in order: "paste TEXT", "type TEXT", "key Up", "click N" on the
    // group's item N, "select N" from code (no click, no handler).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("description");

    const QString none = "no compass type selected, dial and pointer unturned";
    QTest::newRow("as started, before any change") << QStringList{} << "heading 45 degrees, rotate dial";
    QTest::newRow("typed 90") << QStringList{"type 90"} << "heading 90 degrees, rotate dial";
    QTest::newRow("pasted 361, folded to 1") << QStringList{"paste 361"} << "heading 1 degree, rotate dial";
    QTest::newRow("pasted -1, folded to 359") << QStringList{"paste -1"} << "heading 359 degrees, rotate dial";
    QTest::newRow("emptied, read as 0") << QStringList{"paste "} << "heading 0 degrees, rotate dial";
    QTest::newRow("pasted 5000, clamped and folded to 360") << QStringList{"paste 5000"} << "heading 360 degrees, rotate dial";
    QTest::newRow("pasted 007, left as typed, read as 7") << QStringList{"paste 007"} << "heading 7 degrees, rotate dial";
    QTest::newRow("up key at 360") << QStringList{"paste 360", "key Up"} << "heading 1 degree, rotate dial";
    QTest::newRow("down arrow at 0") << QStringList{"paste 0", "arrow Down"} << "heading 359 degrees, rotate dial";
    QTest::newRow("wheel up") << QStringList{"wheel Up"} << "heading 46 degrees, rotate dial";
    QTest::newRow("set to 1000 through the value") << QStringList{"set 1000"} << "heading 280 degrees, rotate dial";
    QTest::newRow("rotate pointer clicked") << QStringList{"click 1"} << "heading 45 degrees, rotate pointer";
    QTest::newRow("rotate pointer, then a heading") << QStringList{"click 1", "paste 90"} << "heading 90 degrees, rotate pointer";
    QTest::newRow("a heading, then rotate pointer") << QStringList{"paste 725", "click 1"} << "heading 5 degrees, rotate pointer";
    QTest::newRow("rotate pointer, then rotate dial again") << QStringList{"click 1", "click 0"} << "heading 45 degrees, rotate dial";
    QTest::newRow("none selected from code, then a heading") << QStringList{"select -1", "paste 30"} << none;
}

void TestAccessibility::compassDescriptionFollowsChanges()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, description);
    TForm1 form(120);
    QCOMPARE(Description(form), QString("heading 45 degrees, rotate dial"));
    QVERIFY(ShowActive(form));
    for (const QString &step : steps)
        Do(form, step);
    QCOMPARE(Description(form), description);
    // The name stays as it is whatever the compass shows.
    QCOMPARE(Accessible(form.Compass)->text(QAccessible::Name), QString("Compass"));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
