// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "ActiveWindow.h"
#include "IntegerText.h"
#include "TSpinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <climits>

namespace {

// A window holding a plain line edit ahead of a field set up as the heading
// field is: -3600 to 3600, step 1, "45".
struct Window {
    QWidget window;
    // The children are made in the order before, field, after, and Qt's default Tab order follows
    // creation order, which the focus tests rely on. They need no delete: as children of window
    // they go when it is destroyed.
    QLineEdit *before = new QLineEdit(&window);
    TSpinEdit *field = new TSpinEdit(&window);
    QLineEdit *after = new QLineEdit(&window);

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        // The limits go in before the value because setValue() clamps what it is given to the
        // limits in force.
        field->setMinValue(-3600);
        field->setMaxValue(3600);
        field->setIncrement(1);
        field->setValue(45);
        field->setFont(QFont(QStringLiteral("Arial"), 15));
    }

    // Shows the window with the focus on the line edit before the field.
    // Every test starts with QVERIFY(w.Ready()), so that a window that never
    // becomes active stops it there.
    bool Ready()
    {
        if (!ShowActive(window))
            return false;
        // Focus starts outside the field, so a test can watch it being entered. hasFocus() is true
        // only in an active window, so the result also confirms the activation.
        before->setFocus(Qt::OtherFocusReason);
        return before->hasFocus();
    }

    QLineEdit *editor() const { return field->Editor(); }

    // Puts the text in place without the user: no change event.
    void SetText(const QString &text) const
    {
        // QLineEdit::setText() also clears the undo history, so an undo in a test cannot reach
        // back past this text. With nothing selected and the caret at the end, a typed character
        // is appended and Backspace removes the last one.
        editor()->setText(text);
        editor()->setFocus(Qt::MouseFocusReason);
        editor()->deselect();
        editor()->end(false);
    }
};

// Counts the refused-key beeps for as long as it lives.
struct BeepCounter {
    int beeps = 0;
    // The hook belongs to the class, not to one field, so a second counter alive at the same time
    // would take over the beeps of the first. The lambda holds this, so the counter must stay
    // where it was built; the destructor removes the hook before beeps goes away.
    BeepCounter()
    {
        TSpinEdit::setBeepHook([this] { ++beeps; });
    }
    ~BeepCounter() { TSpinEdit::setBeepHook({}); }
};

} // namespace

// Qt Test runs a slot once for each row that its _data partner adds. Each test builds its own
// field, so the only things shared between tests belong to the whole application: the beep hook
// and the default locale, which are put back after use, and the clipboard, which userEdits() fills
// anew for each row.
class TestSpinEdit : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void writeRaisesOnChangeInsideTheWrite();
    void userEdits_data();
    void userEdits();
    void typedKeys_data();
    void typedKeys();
    void decimalSeparatorOfTheLocale();
    void arrowKeys_data();
    void arrowKeys();
    void autoRepeatedKeysEachStep();
    void arrowButtonSteps_data();
    void arrowButtonSteps();
    void heldArrowRepeatsUntilReleased();
    void wheel_data();
    void wheel();
    void arrowButtonFocusesAndSelectsAll();
    void tabSelectsAllClickDoesNot();
    void leavingClamps_data();
    void leavingClamps();
    void showingRaisesNoChange();
};

// An expected -3600 is the minimum set in read(), the value given for a text that is no whole
// number. The rows together describe what is accepted: leading spaces, at most one sign, then
// either decimal digits or a hex prefix with one to eight hex digits, and nothing after them.
void TestSpinEdit::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "45" << 45;
    QTest::newRow("leading spaces") << "   45" << 45;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    // Reading reports the number as it stands; the limits matter only when a value is written,
    // stepped to or left behind in the field.
    QTest::newRow("beyond the limit, not clamped") << "5000" << 5000;
    QTest::newRow("below the limit, not clamped") << "-5000" << -5000;
    QTest::newRow("largest int") << "2147483647" << INT_MAX;
    QTest::newRow("smallest int") << "-2147483648" << INT_MIN;
    QTest::newRow("one past the largest int") << "2147483648" << -3600;
    QTest::newRow("one past the smallest int") << "-2147483649" << -3600;
    QTest::newRow("twenty digits") << "99999999999999999999" << -3600;
    // The length of a decimal text does not count against it, only its value: the twenty nines
    // above overflow an int, while these zeros add nothing to 45.
    QTest::newRow("many leading zeros") << "000000000000000000045" << 45;
    QTest::newRow("empty") << "" << -3600;
    QTest::newRow("spaces only") << "   " << -3600;
    QTest::newRow("lone minus") << "-" << -3600;
    QTest::newRow("lone plus") << "+" << -3600;
    QTest::newRow("two signs") << "+-1" << -3600;
    QTest::newRow("blank after the sign") << "- 12" << -3600;
    QTest::newRow("decimal point") << "4." << -3600;
    QTest::newRow("decimal comma") << "4,5" << -3600;
    QTest::newRow("blank after the number") << "45 " << -3600;
    QTest::newRow("letter after the number") << "45a" << -3600;
    QTest::newRow("letter before the number") << "a45" << -3600;
    QTest::newRow("exponent") << "1e3" << -3600;
    QTest::newRow("tab is no space") << "\t45" << -3600;
    // Unicode classes these characters as digits and QChar::isDigit() agrees, so a reader built on
    // that would wrongly accept them. Only the ASCII digits 0 to 9 count.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0664\u0665") << -3600;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("\uff14\uff15") << -3600;
    QTest::newRow("dollar hex") << "$10" << 16;
    QTest::newRow("x hex, lower digits") << "xff" << 255;
    QTest::newRow("X hex, mixed digits") << "X1fA" << 0x1fa;
    QTest::newRow("0x hex") << "0x10" << 16;
    QTest::newRow("0X hex") << "0X7b" << 123;
    QTest::newRow("hex after spaces and sign") << "  -$10" << -16;
    // Eight hex digits fill all 32 bits of an int, so the pattern is taken as two's complement:
    // all bits set is -1, and the top bit alone is INT_MIN.
    QTest::newRow("eight hex digits, two's complement") << "$FFFFFFFF" << -1;
    QTest::newRow("hex smallest int") << "$80000000" << INT_MIN;
    QTest::newRow("hex largest int") << "$7FFFFFFF" << INT_MAX;
    // The sign is applied after the pattern has become an int, so this is -(-1) = 1.
    QTest::newRow("negated hex pattern") << "-$FFFFFFFF" << 1;
    // The negation of INT_MIN does not fit an int, and the expected result is the wrapped one,
    // INT_MIN again. Plain signed negation would be undefined behaviour here.
    QTest::newRow("negated hex smallest int") << "-$80000000" << INT_MIN;
    QTest::newRow("nine hex digits") << "$100000000" << -3600;
    // In hex the digits are counted, leading zeros included: nine are refused even though the
    // value is only 1, unlike the zeros of a decimal text.
    QTest::newRow("nine hex digits, leading zero") << "$000000001" << -3600;
    QTest::newRow("prefix without digits") << "$" << -3600;
    QTest::newRow("0x without digits") << "0x" << -3600;
    QTest::newRow("two hex prefixes") << "0x$1" << -3600;
    QTest::newRow("sign after the prefix") << "$-1" << -3600;
    // Just one zero may stand before the x; with two, the text is a decimal number followed by a
    // letter.
    QTest::newRow("zeros before 0x") << "00x1" << -3600;
    QTest::newRow("non-hex digit") << "$1g" << -3600;
    QTest::newRow("blank after hex") << "$1 " << -3600;
}

void TestSpinEdit::read()
{
    QFETCH(QString, text);
    QFETCH(int, value);

    TSpinEdit field;
    field.setMinValue(-3600);
    field.setMaxValue(3600);
    // Going through the editor avoids setValue(), which would clamp the number and could never
    // leave a text such as "abc".
    field.Editor()->setText(text);
    QCOMPARE(field.Value(), value);
    // The value is read through the meta-object as well, since the Value property must agree with
    // the getter. The last check makes sure that reading has not tidied the text.
    QCOMPARE(field.property("Value").toInt(), value);
    QCOMPARE(field.Text(), text);
}

// A write is judged by text, not by value: the number is clamped, turned into its plain form and
// compared with what the field shows. So writing 45 over "+45" is a change although both read as
// 45, while writing 5000 over "3600" clamps to the text already there and changes nothing.
void TestSpinEdit::write_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("after");

    QTest::newRow("same text: nothing") << "45" << 45 << "45";
    QTest::newRow("new value") << "45" << 46 << "46";
    QTest::newRow("same value, other form") << "+45" << 45 << "45";
    QTest::newRow("leading zero goes") << "045" << 45 << "45";
    QTest::newRow("over the top: clamped") << "45" << 5000 << "3600";
    QTest::newRow("under the bottom: clamped") << "45" << -5000 << "-3600";
    QTest::newRow("clamped to the text it has") << "3600" << 5000 << "3600";
    QTest::newRow("largest int") << "45" << INT_MAX << "3600";
    QTest::newRow("smallest int") << "45" << INT_MIN << "-3600";
    // The text "abc" already reads as -3600, so a comparison of values would skip this write and
    // leave the letters standing.
    QTest::newRow("not a number, written its value") << "abc" << -3600 << "-3600";
}

void TestSpinEdit::write()
{
    QFETCH(QString, before);
    QFETCH(int, written);
    QFETCH(QString, after);

    TSpinEdit field;
    field.setMinValue(-3600);
    field.setMaxValue(3600);
    field.Editor()->setText(before);
    // The spy is made after the starting text is in place, so it counts only what setValue()
    // raises.
    QSignalSpy changes(&field, &TSpinEdit::OnChange);
    field.setValue(written);
    QCOMPARE(field.Text(), after);
    QCOMPARE(changes.size(), before == after ? 0 : 1);
    // Rows without a change have no first emission to look at. Where there is one, its argument
    // must be the field itself, passed as a QObject pointer.
    if (!changes.isEmpty())
        QCOMPARE(changes[0][0].value<QObject *>(), &field);
}

// OnChange has to be raised synchronously, before setValue() returns, and the handler must be able
// to write again from within it. Writing 1000 runs the handler, which writes 640; that runs it
// again and writes 280, which is not above 360 and ends the nesting.
void TestSpinEdit::writeRaisesOnChangeInsideTheWrite()
{
    TSpinEdit field;
    field.setMinValue(-3600);
    field.setMaxValue(3600);
    bool writing = false;
    QStringList seen;
    connect(&field, &TSpinEdit::OnChange, this, [&] {
        seen << QStringLiteral("%1 %2").arg(writing ? "inside" : "outside", field.Text());
        // A nested write from the handler, as the fold makes.
        if (field.Value() > 360)
            field.setValue(field.Value() - 360);
    });
    // The flag is true only while the outer setValue() runs. An emission put off until later would
    // be recorded as outside or be missing from the list.
    writing = true;
    field.setValue(1000);
    writing = false;
    QCOMPARE(seen, QStringList({"inside 1000", "inside 640", "inside 280"}));
}

void TestSpinEdit::userEdits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");  // see userEdits()
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");

    QTest::newRow("type a digit") << "4" << "5" << "" << "45";
    QTest::newRow("backspace") << "45" << "<bs>" << "" << "4";
    QTest::newRow("delete") << "45" << "<home><del>" << "" << "5";
    QTest::newRow("paste") << "45" << "<all><paste>" << "12" << "12";
    // Home puts the caret before the 4, so the pasted 1 lands in front: "1" and "45" give "145".
    QTest::newRow("paste into the text") << "45" << "<home><paste>" << "1" << "145";
    // The key filter acts on typed characters only. Letters that typedKeys() expects to be refused
    // do get in through the clipboard.
    QTest::newRow("paste of letters") << "45" << "<all><paste>" << "abc" << "abc";
    QTest::newRow("cut") << "45" << "<all><cut>" << "" << "";
    QTest::newRow("undo") << "45" << "<bs><undo>" << "" << "45";
    QTest::newRow("redo") << "45" << "<bs><undo><redo>" << "" << "4";
    // Replacing the selection counts as one change, not as a deletion followed by an insertion; an
    // extra event with an empty text would break the count.
    QTest::newRow("type over the selection") << "45" << "<all>7" << "" << "7";
}

// Keys are typed characters, and <name> for an editing key: each one
// counts as one change of the text except the ones that only select. The
// value, read before every key and in every change, is the text's as it
// then stands.
void TestSpinEdit::userEdits()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);

    Window w;
    QVERIFY(w.Ready());
    w.SetText(before);
    // The clipboard is set in every row, even to an empty text, so that nothing cut or pasted by
    // an earlier row is left in it.
    QApplication::clipboard()->setText(clipboard);
    QStringList texts;  // the text each change event sees
    // ReadWholeNumber() on the current text is the reference, with the field's minimum standing in
    // for a text that is no number. A value remembered from before the latest edit would fail this
    // comparison.
    const auto readsItsText = [&w] { return w.field->Value() == ReadWholeNumber(w.field->Text()).value_or(-3600); };
    // Results are gathered in a flag because QVERIFY inside the lambda would return from the
    // lambda alone and let the test run on.
    bool valuesRead = true;
    connect(w.field, &TSpinEdit::OnChange, this, [&] {
        texts << w.field->Text();
        valuesRead &= readsItsText();
    });

    int changes = 0;
    QWidget *editor = w.editor();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        valuesRead &= readsItsText();
        if (keys[i] != u'<') {
            QTest::keyClick(editor, keys[i].toLatin1());
            ++changes;
            continue;
        }
        // Takes the name between the angle brackets and leaves i on the closing one, so that the
        // loop's increment steps past it. For "<bs><undo>", i is 0 and end is 3, the name is the
        // two characters "bs", and the next round starts at 4.
        const qsizetype end = keys.indexOf(u'>', i);
        const QString key = keys.mid(i + 1, end - i - 1);
        i = end;
        if (key == "all")
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        else if (key == "home")
            QTest::keyClick(editor, Qt::Key_Home);
        else if (key == "bs")
            QTest::keyClick(editor, Qt::Key_Backspace), ++changes;
        else if (key == "del")
            QTest::keyClick(editor, Qt::Key_Delete), ++changes;
        else if (key == "paste")
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier), ++changes;
        else if (key == "cut")
            QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier), ++changes;
        else if (key == "undo")
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier), ++changes;
        else if (key == "redo")
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), ++changes;
        else
            QFAIL(qPrintable("unknown key " + key));
    }
    QCOMPARE(w.field->Text(), after);
    QCOMPARE(texts.size(), changes);
    // Calling last() needs a non-empty list. Every row holds at least one key that changes the
    // text, so the size check just above ends the test first if no event came.
    QCOMPARE(texts.last(), after);
    QVERIFY(valuesRead);
    QCOMPARE(w.field->Value(), ReadWholeNumber(after).value_or(-3600));
}

// The filter looks at the single character, not at the text it would produce: "45+" is let in
// although it then reads as no number. Digits, both signs and the locale's decimal separator pass,
// and so do Backspace, Escape and Ctrl+A, but Enter is refused with a beep like a letter.
void TestSpinEdit::typedKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");  // the key event's text
    QTest::addColumn<QString>("after");  // typed at the end of "45"
    QTest::addColumn<int>("beeps");

    const int none = Qt::NoModifier;
    QTest::newRow("digit") << int(Qt::Key_7) << none << "7" << "457" << 0;
    QTest::newRow("keypad digit") << int(Qt::Key_7) << int(Qt::KeypadModifier) << "7" << "457" << 0;
    QTest::newRow("plus") << int(Qt::Key_Plus) << none << "+" << "45+" << 0;
    QTest::newRow("minus") << int(Qt::Key_Minus) << none << "-" << "45-" << 0;
    // This row and the comma row below hold only while the default locale uses a point as its
    // separator, which is why decimalSeparatorOfTheLocale() has to restore the locale it changes.
    QTest::newRow("point, the C locale's separator") << int(Qt::Key_Period) << none << "." << "45." << 0;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b" << "4" << 0;
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << "45" << 0;
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << "45" << 1;
    QTest::newRow("capital letter") << int(Qt::Key_X) << int(Qt::ShiftModifier) << "X" << "45" << 1;
    QTest::newRow("letter with Alt") << int(Qt::Key_A) << int(Qt::AltModifier) << "a" << "45" << 1;
    QTest::newRow("space") << int(Qt::Key_Space) << none << " " << "45" << 1;
    QTest::newRow("comma, not the C locale's separator") << int(Qt::Key_Comma) << none << "," << "45" << 1;
    QTest::newRow("dollar") << int(Qt::Key_Dollar) << none << "$" << "45" << 1;
    QTest::newRow("euro sign") << int(Qt::Key_unknown) << none << QString::fromUtf8("\u20ac") << "45" << 1;
    QTest::newRow("non-ASCII digit") << int(Qt::Key_unknown) << none << QString::fromUtf8("\u0664") << "45" << 1;
    QTest::newRow("Enter") << int(Qt::Key_Return) << none << "\r" << "45" << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << "45" << 1;
    QTest::newRow("Ctrl+A selects, no beep") << int(Qt::Key_A) << int(Qt::ControlModifier) << "\x01" << "45" << 0;
}

void TestSpinEdit::typedKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, beeps);

    Window w;
    QVERIFY(w.Ready());
    w.SetText("45");
    BeepCounter counter;
    QSignalSpy changes(w.field, &TSpinEdit::OnChange);
    // The events are built by hand so that a row can pair any key code with any text, such as
    // Key_unknown with the euro sign. The release is sent too, and must neither beep a second time
    // nor change the text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), typed);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), typed);
    QApplication::sendEvent(w.editor(), &press);
    QApplication::sendEvent(w.editor(), &release);
    QCOMPARE(w.field->Text(), after);
    QCOMPARE(counter.beeps, beeps);
    QCOMPARE(changes.size(), after == "45" ? 0 : 1);
}

void TestSpinEdit::decimalSeparatorOfTheLocale()
{
    // A default-constructed QLocale is a copy of the current default, so this line has to come
    // before setDefault().
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A failing QVERIFY or QCOMPARE returns from the function at once. The guard restores the
    // locale on that path too, so the tests after this one do not run with a comma as separator.
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    // The window is built only after the default has changed, so the German locale applies
    // throughout the field's life.
    Window w;
    QVERIFY(w.Ready());
    w.SetText("4");
    BeepCounter counter;
    QTest::keyClick(w.editor(), ',');
    QTest::keyClick(w.editor(), '.');
    QCOMPARE(w.field->Text(), "4,");
    QCOMPARE(counter.beeps, 1);
    // The separator is accepted as a key but not as part of a number, so "4," reads as the
    // minimum.
    QCOMPARE(w.field->Value(), -3600);
}

// A step reads the value, adds or subtracts the increment and writes the sum, clamped. From "5000"
// up that is 5001, written as 3600.
void TestSpinEdit::arrowKeys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("increment");
    QTest::addColumn<QString>("after");

    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    QTest::newRow("up") << "45" << up << 1 << "46";
    QTest::newRow("down") << "45" << down << 1 << "44";
    QTest::newRow("up by ten") << "45" << up << 10 << "55";
    QTest::newRow("up from an unusual form") << "+5" << up << 1 << "6";
    QTest::newRow("up at the top: nothing") << "3600" << up << 1 << "3600";
    QTest::newRow("down at the bottom: nothing") << "-3600" << down << 1 << "-3600";
    QTest::newRow("up beyond the top: clamped") << "5000" << up << 1 << "3600";
    // The letters read as -3600, one less is -3601, and the clamp brings it back to -3600. The
    // text still changes, so one event is expected; going up from the same text gives -3599.
    QTest::newRow("down from no number") << "abc" << down << 1 << "-3600";
    QTest::newRow("up from no number") << "abc" << up << 1 << "-3599";
    // The sum must not be formed in a plain int: INT_MAX + 1 wrapped round would be INT_MIN, and
    // the clamp would then send the field to the bottom instead of the top.
    QTest::newRow("up at the largest int") << "2147483647" << up << 1 << "3600";
    QTest::newRow("down at the smallest int") << "-2147483648" << down << 1 << "-3600";
    // This row catches a wrap that clamping cannot hide: INT_MAX + INT_MAX wraps to -2, which is
    // within the limits and would be written as it is. In the row below, the wrapped result would
    // be 1.
    QTest::newRow("largest increment at the largest int") << "2147483647" << up << INT_MAX << "3600";
    QTest::newRow("largest increment down at the smallest int") << "-2147483648" << down << INT_MAX << "-3600";
}

void TestSpinEdit::arrowKeys()
{
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(int, increment);
    QFETCH(QString, after);

    Window w;
    QVERIFY(w.Ready());
    w.field->setIncrement(increment);
    w.SetText(before);
    BeepCounter counter;
    QSignalSpy changes(w.field, &TSpinEdit::OnChange);
    QTest::keyClick(w.editor(), Qt::Key(key));
    QCOMPARE(w.field->Text(), after);
    QCOMPARE(changes.size(), before == after ? 0 : 1);
    // Arrow keys are not refused keys, so they stay silent even where a limit keeps them from
    // doing anything.
    QCOMPARE(counter.beeps, 0);
}

// One press and four auto-repeats make five steps, 45 to 50, each with its own event. The single
// release at the end must not add a sixth.
void TestSpinEdit::autoRepeatedKeysEachStep()
{
    Window w;
    QVERIFY(w.Ready());
    w.SetText("45");
    QSignalSpy changes(w.field, &TSpinEdit::OnChange);
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(w.editor(), &first);
    for (int i = 0; i < 4; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(w.editor(), &repeat);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(w.editor(), &release);
    QCOMPARE(w.field->Text(), "50");
    QCOMPARE(changes.size(), 5);
}

// An arrow acts when the button is released over the same arrow that was pressed. Letting go
// elsewhere, even over the other arrow, cancels the click.
void TestSpinEdit::arrowButtonSteps_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pressed");   // "up" or "down"
    QTest::addColumn<QString>("released");  // over "up", "down" or "outside"
    QTest::addColumn<QString>("after");

    QTest::newRow("up clicked") << "45" << "up" << "up" << "46";
    QTest::newRow("down clicked") << "45" << "down" << "down" << "44";
    QTest::newRow("up clicked beyond the top") << "5000" << "up" << "up" << "3600";
    QTest::newRow("up clicked at the top") << "3600" << "up" << "up" << "3600";
    QTest::newRow("released off the arrow") << "45" << "up" << "outside" << "45";
    QTest::newRow("released over the other arrow") << "45" << "up" << "down" << "45";
}

void TestSpinEdit::arrowButtonSteps()
{
    QFETCH(QString, before);
    QFETCH(QString, pressed);
    QFETCH(QString, released);
    QFETCH(QString, after);

    Window w;
    QVERIFY(w.Ready());
    w.SetText(before);
    QSignalSpy changes(w.field, &TSpinEdit::OnChange);
    const auto at = [&](const QString &where) {
        // The points are in the field's own coordinates, so the negative x for "outside" lies to
        // the left of the field, over neither arrow.
        return where == "up" ? w.field->UpButtonRect().center()
             : where == "down" ? w.field->DownButtonRect().center()
                               : QPoint(-5, w.field->height() / 2);
    };
    QTest::mousePress(w.field, Qt::LeftButton, {}, at(pressed));
    QCOMPARE(w.field->Text(), before);  // nothing before the release
    QTest::mouseMove(w.field, at(released));
    QTest::mouseRelease(w.field, Qt::LeftButton, {}, at(released));
    QCOMPARE(w.field->Text(), after);
    QCOMPARE(changes.size(), before == after ? 0 : 1);
}

void TestSpinEdit::heldArrowRepeatsUntilReleased()
{
    Window w;
    QVERIFY(w.Ready());
    w.SetText("45");
    QSignalSpy changes(w.field, &TSpinEdit::OnChange);
    const QPoint up = w.field->UpButtonRect().center();
    QTest::mousePress(w.field, Qt::LeftButton, {}, up);
    // The button is still down here, so repeated steps are the only source of these changes. The
    // macro runs the event loop until three have come, and fails after five seconds without them.
    QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 3, 5000);

    // Off the arrow the steps pause; back on it they go on.
    QTest::mouseMove(w.field, QPoint(-5, 0));
    const int paused = changes.size();
    // Three intervals leave a timer that was not paused ample time to step at least once more.
    QTest::qWait(3 * TSpinEdit::RepeatInterval);
    QCOMPARE(changes.size(), paused);
    QTest::mouseMove(w.field, up);
    QTRY_VERIFY_WITH_TIMEOUT(changes.size() > paused, 5000);

    QTest::mouseRelease(w.field, Qt::LeftButton, {}, up);
    // The count is taken after the release, so it holds whether or not letting go over the arrow
    // adds a step. The text must match it exactly: seven events, for example, mean "52".
    const int steps = changes.size();
    QCOMPARE(w.field->Text(), QString::number(45 + steps));
    // Waits again to make sure that the release has ended the repeating for good.
    QTest::qWait(3 * TSpinEdit::RepeatInterval);
    QCOMPARE(changes.size(), steps);
}

// Turns are added up until they reach 120, and each full 120 makes one step with its own event.
// What remains is kept for the next event in the same direction.
void TestSpinEdit::wheel_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("increment");
    QTest::addColumn<QString>("over");         // "text", "up" or "down" arrow
    QTest::addColumn<QList<QPoint>>("deltas");  // angleDelta of each wheel event, a notch is 120
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("changes");

    using Deltas = QList<QPoint>;
    const Deltas up{{0, 120}};
    const Deltas down{{0, -120}};
    QTest::newRow("notch up over the text") << "45" << 1 << "text" << up << "46" << 1;
    QTest::newRow("notch down over the text") << "45" << 1 << "text" << down << "44" << 1;
    QTest::newRow("notch up over the up arrow") << "45" << 1 << "up" << up << "46" << 1;
    QTest::newRow("notch down over the up arrow") << "45" << 1 << "up" << down << "44" << 1;
    QTest::newRow("notch up over the down arrow") << "45" << 1 << "down" << up << "46" << 1;
    QTest::newRow("two notches in one event") << "45" << 1 << "text" << Deltas{{0, 240}} << "47" << 2;
    QTest::newRow("three notches down, one by one") << "45" << 1 << "text" << (down + down + down) << "42" << 3;
    QTest::newRow("by the increment") << "45" << 10 << "text" << up << "55" << 1;
    QTest::newRow("two thirds of a notch: nothing") << "45" << 1 << "text" << Deltas{{0, 40}, {0, 40}} << "45" << 0;
    QTest::newRow("three thirds make a notch") << "45" << 1 << "text" << Deltas{{0, 40}, {0, 40}, {0, 40}} << "46" << 1;
    // The sums are 90, then 180, which makes a step and leaves 60, then 120, which makes the
    // second step: "47" after two changes.
    QTest::newRow("what is left over counts on") << "45" << 1 << "text" << Deltas{{0, 90}, {0, 90}, {0, 60}} << "47"
                                                 << 2;
    QTest::newRow("fine turns down") << "45" << 1 << "text" << Deltas{{0, -15}, {0, -105}} << "44" << 1;
    // Reversing discards the 100 already collected, so the two turns of -60 make a full notch
    // down. Had it been kept, the sum would be -20 and nothing would step.
    QTest::newRow("turned back, starts afresh") << "45" << 1 << "text" << Deltas{{0, 100}, {0, -60}, {0, -60}}
                                                << "44" << 1;
    QTest::newRow("sideways only: nothing") << "45" << 1 << "text" << Deltas{{120, 0}} << "45" << 0;
    QTest::newRow("up at the top: nothing") << "3600" << 1 << "text" << up << "3600" << 0;
    QTest::newRow("up beyond the top: clamped") << "5000" << 1 << "up" << up << "3600" << 1;
    QTest::newRow("down from no number") << "abc" << 1 << "text" << down << "-3600" << 1;
}

// Each wheel event goes where the pointer is: the text part, or the field
// itself over an arrow.
void TestSpinEdit::wheel()
{
    QFETCH(QString, before);
    QFETCH(int, increment);
    QFETCH(QString, over);
    QFETCH(QList<QPoint>, deltas);
    QFETCH(QString, after);
    QFETCH(int, changes);

    Window w;
    QVERIFY(w.Ready());
    w.field->setIncrement(increment);
    w.SetText(before);
    QSignalSpy spy(w.field, &TSpinEdit::OnChange);
    QWidget *target = over == "text" ? static_cast<QWidget *>(w.editor()) : w.field;
    // Each point is in the coordinates of the widget that receives the event: the editor's own
    // rectangle for the text, the field's for the arrows.
    const QPointF at = over == "text" ? QPointF(w.editor()->rect().center())
                     : over == "up"   ? QPointF(w.field->UpButtonRect().center())
                                      : QPointF(w.field->DownButtonRect().center());
    for (const QPoint &delta : deltas) {
        // The pixel delta is left empty, so the step can come only from the angle delta.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
    QCOMPARE(w.field->Text(), after);
    QCOMPARE(spy.size(), changes);
}

void TestSpinEdit::arrowButtonFocusesAndSelectsAll()
{
    Window w;
    QVERIFY(w.Ready());
    w.before->setFocus(Qt::OtherFocusReason);
    // Released off the arrow: the field is entered, nothing steps.
    QTest::mousePress(w.field, Qt::LeftButton, {}, w.field->DownButtonRect().center());
    QTest::mouseRelease(w.field, Qt::LeftButton, {}, QPoint(-5, 0));
    // Pressing an arrow has to put the focus in the inner line edit, where typing goes, and select
    // its text as entering by Tab does.
    QVERIFY(w.editor()->hasFocus());
    QCOMPARE(w.editor()->selectedText(), "45");
    QCOMPARE(w.field->Text(), "45");
}

void TestSpinEdit::tabSelectsAllClickDoesNot()
{
    Window w;
    QVERIFY(w.Ready());
    w.before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w.before, Qt::Key_Tab);
    QVERIFY(w.editor()->hasFocus());
    QCOMPARE(w.editor()->selectedText(), "45");

    // One Tab is enough to leave, so the field and its editor together must form a single stop in
    // the Tab order.
    QTest::keyClick(w.editor(), Qt::Key_Tab);
    QVERIFY(w.after->hasFocus());
    QTest::keyClick(w.after, Qt::Key_Backtab);
    QVERIFY(w.editor()->hasFocus());
    QCOMPARE(w.editor()->selectedText(), "45");

    // Focus is taken away first, so that the click is what enters the field. Unlike Tab, a click
    // must leave the text unselected.
    w.before->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(w.editor(), Qt::LeftButton, {}, w.editor()->rect().center());
    QVERIFY(w.editor()->hasFocus());
    QVERIFY(!w.editor()->hasSelectedText());
}

// Leaving corrects only a value outside the limits and does not tidy the text otherwise: "+5"
// keeps its sign, and "abc" stays because it reads as the minimum, which is in range. Focus lost
// to a context menu or another window does not count as leaving.
void TestSpinEdit::leavingClamps_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("after");

    const int tab = Qt::TabFocusReason;
    QTest::newRow("over the top, by Tab") << "5000" << tab << "3600";
    QTest::newRow("under the bottom, by Tab") << "-5000" << tab << "-3600";
    QTest::newRow("over the top, by a click elsewhere") << "5000" << int(Qt::MouseFocusReason) << "3600";
    QTest::newRow("largest int") << "2147483647" << tab << "3600";
    QTest::newRow("at the top: nothing") << "3600" << tab << "3600";
    QTest::newRow("in range, unusual form: nothing") << "+5" << tab << "+5";
    QTest::newRow("no number reads in range: nothing") << "abc" << tab << "abc";
    QTest::newRow("to a context menu: nothing") << "5000" << int(Qt::PopupFocusReason) << "5000";
    QTest::newRow("to another window: nothing") << "5000" << int(Qt::ActiveWindowFocusReason) << "5000";
}

void TestSpinEdit::leavingClamps()
{
    QFETCH(QString, before);
    QFETCH(int, reason);
    QFETCH(QString, after);

    Window w;
    QVERIFY(w.Ready());
    w.SetText(before);
    QSignalSpy changes(w.field, &TSpinEdit::OnChange);
    // Tab and the click move the focus for real, and the check that it reached the next line edit
    // shows that the field was in fact left.
    if (reason == Qt::TabFocusReason) {
        QTest::keyClick(w.editor(), Qt::Key_Tab);
        QVERIFY(w.after->hasFocus());
    } else if (reason == Qt::MouseFocusReason) {
        QTest::mouseClick(w.after, Qt::LeftButton, {}, w.after->rect().center());
        QVERIFY(w.after->hasFocus());
    } else {
        // For the remaining reasons only the event is sent to the editor; no menu or second window
        // opens, and the focus itself does not move.
        QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
        QApplication::sendEvent(w.editor(), &out);
    }
    QCOMPARE(w.field->Text(), after);
    QCOMPARE(changes.size(), before == after ? 0 : 1);
}

void TestSpinEdit::showingRaisesNoChange()
{
    // Set up as a form's generated code does, before the handler is attached.
    QWidget window;
    auto *field = new TSpinEdit(&window);
    field->setMinValue(-3600);
    field->setMaxValue(3600);
    field->setValue(45);
    // Attached after setValue(), so the write during set-up is not counted. From here on, showing
    // the window and entering the field must raise nothing.
    QSignalSpy changes(field, &TSpinEdit::OnChange);
    QVERIFY(ShowActive(window));
    // Focus is given to the outer widget and must arrive in its editor; the check after it allows
    // time for that.
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->Editor()->hasFocus());
    QCOMPARE(field->Text(), "45");
    QCOMPARE(changes.size(), 0);
}

// Creates the QApplication that widgets, focus and the clipboard need, then runs the slots. The
// generated file is included after it because the class with Q_OBJECT is declared in this source
// file, not in a header.
QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
