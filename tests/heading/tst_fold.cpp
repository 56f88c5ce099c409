// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "ActiveWindow.h"
#include "TPaintBox.h"
#include "TRadioGroup.h"
#include "TSpinEdit.h"
#include "U_Compass.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

namespace {

// The real window, with the heading's handler wrapped in probes that see each
// run of it, nested or not, and a counter of the compass's paints.
class Window : public QObject {
public:
    TForm1 form{120};
    QStringList changes;  // the field's text as each run of the handler starts
    int depth = 0;
    int deepest = 0;
    QList<int> painted;   // the heading each paint read

    Window()
    {
        // Runs of the handler, in connection order: enter, handler, leave.
        m_rewired = disconnect(form.Heading, &TSpinEdit::OnChange, &form, &TForm1::ForceRepaint);
        connect(form.Heading, &TSpinEdit::OnChange, this, [this] {
            changes << form.Heading->Text();
            deepest = qMax(deepest, ++depth);
        });
        connect(form.Heading, &TSpinEdit::OnChange, &form, &TForm1::ForceRepaint);
        connect(form.Heading, &TSpinEdit::OnChange, this, [this] { --depth; });
        form.Compass->installEventFilter(this);
    }

    // Shows the window and lets its first paint run, then forgets what the
    // probes saw. Every test starts with QVERIFY(w.Ready()), so that a window
    // set up wrong stops it there.
    bool Ready()
    {
        if (!m_rewired) {
            qWarning("the heading field's handler was not bound by the layout");
            return false;
        }
        if (!ShowActive(form)) {
            qWarning("the window never became active");
            return false;
        }
        Settle();
        if (painted.isEmpty()) {
            qWarning("the compass was never painted");
            return false;
        }
        Reset();
        return true;
    }

    ~Window() override
    {
        // The form goes after this object's own parts: let it call none of them.
        form.Compass->removeEventFilter(this);
        disconnect(form.Heading, nullptr, this, nullptr);
    }

    QLineEdit *editor() const { return form.Heading->Editor(); }

    // Lets every request made so far be served: merged paints run when the
    // event loop has nothing else to do.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void Reset()
    {
        changes.clear();
        deepest = 0;
        painted.clear();
    }

    // Puts a text in the field without the user, caret at the end: no change event.
    void Prepare(const QString &text)
    {
        editor()->setFocus(Qt::MouseFocusReason);
        editor()->setText(text);
        editor()->deselect();
        editor()->end(false);
        Settle();
        Reset();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == form.Compass && event->type() == QEvent::Paint)
            painted << form.Heading->Value();
        return false;
    }

private:
    bool m_rewired = false;
};

QStringList Numbers(std::initializer_list<int> values)
{
    QStringList list;
    for (int v : values)
        list << QString::number(v);
    return list;
}

QStringList Turns(int from, int to, int step)
{
    QStringList list;
    for (int v = from; step > 0 ? v <= to : v >= to; v += step)
        list << QString::number(v);
    return list;
}

enum class Way { Typed, Pasted, Deleted };

} // namespace

class TestFold : public QObject {
    Q_OBJECT

private slots:
    void userChange_data();
    void userChange();
    void everythingDeleted();
    void refusedKeysChangeNothing();
    void steps_data();
    void steps();
    void compassType_data();
    void compassType();
};

void TestFold::userChange_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("text");      // what the user's change leaves in the field
    QTest::addColumn<QStringList>("writes");  // the texts the handler's writes put there
    QTest::addColumn<QString>("after");

    struct Case {
        const char *name;
        QString text;
        QStringList writes;
        QString after;
    };
    const QStringList fromBottom = Turns(-3240, 0, 360);
    const QStringList fromTop = Turns(3240, 360, -360);
    const QList<Case> cases = {
        {"empty", "", fromBottom, "0"},
        {"lone minus", "-", fromBottom, "0"},
        {"decimal separator", "4.", fromBottom, "0"},
        {"letters", "abc", fromBottom, "0"},
        {"blank after the number", "45 ", fromBottom, "0"},
        {"361", "361", {"1"}, "1"},
        {"-1", "-1", {"359"}, "359"},
        {"720", "720", {"360"}, "360"},
        {"360 stays", "360", {}, "360"},
        {"0 stays", "0", {}, "0"},
        {"3600", "3600", fromTop, "360"},
        {"-3600", "-3600", fromBottom, "0"},
        {"3601", "3601", Turns(3241, 1, -360), "1"},
        {"3960", "3960", QStringList{"3600"} + fromTop, "360"},
        {"3961, first write clamped", "3961", QStringList{"3600"} + fromTop, "360"},
        {"5000, first write clamped", "5000", QStringList{"3600"} + fromTop, "360"},
        {"-3960", "-3960", QStringList{"-3600"} + fromBottom, "0"},
        {"-3961, first write clamped", "-3961", QStringList{"-3600"} + fromBottom, "0"},
        {"-5000, first write clamped", "-5000", QStringList{"-3600"} + fromBottom, "0"},
        {"largest int", "2147483647", QStringList{"3600"} + fromTop, "360"},
        {"smallest int", "-2147483648", QStringList{"-3600"} + fromBottom, "0"},
        {"too large for an int", "2147483648", fromBottom, "0"},
        {"1000", "1000", Numbers({640, 280}), "280"},
        {"+5 stays", "+5", {}, "+5"},
        {"-0 stays", "-0", {}, "-0"},
        {"007 stays", "007", {}, "007"},
        {"hex in range stays", "$10", {}, "$10"},
        {"hex over the range", "0x200", {"152"}, "152"},
        {"hex of -1", "$FFFFFFFF", {"359"}, "359"},
        {"nine hex digits", "$100000000", fromBottom, "0"},
    };
    // A text can be typed when the key that completes it passes the field's filter.
    const auto typeable = [](const QString &text) {
        return !text.isEmpty() && QString("0123456789+-.").contains(text.back());
    };
    for (const Case &c : cases) {
        if (typeable(c.text))
            QTest::addRow("%s, typed", c.name) << int(Way::Typed) << c.text << c.writes << c.after;
        if (!c.text.isEmpty())
            QTest::addRow("%s, pasted", c.name) << int(Way::Pasted) << c.text << c.writes << c.after;
        QTest::addRow("%s, deleted to", c.name) << int(Way::Deleted) << c.text << c.writes << c.after;
    }
    // Longer than a line edit takes by default (32,767 characters): read whole.
    const QString zeros45 = QString(99998, u'0') + "45";
    const QString spaces45 = QString(40000, u' ') + "45";
    const QString zeros4000 = QString(99998, u'0') + "4000";
    QTest::newRow("99,998 zeros then 45 stays, pasted") << int(Way::Pasted) << zeros45 << QStringList{} << zeros45;
    QTest::newRow("40,000 spaces then 45 stays, pasted") << int(Way::Pasted) << spaces45 << QStringList{} << spaces45;
    QTest::newRow("99,998 zeros then 4000, pasted") << int(Way::Pasted) << zeros4000 << QStringList{"3600"} + fromTop
                                                    << "360";
}

void TestFold::userChange()
{
    QFETCH(int, way);
    QFETCH(QString, text);
    QFETCH(QStringList, writes);
    QFETCH(QString, after);

    Window w;
    QVERIFY(w.Ready());
    switch (Way(way)) {
    case Way::Typed:
        w.Prepare(text.chopped(1));
        QTest::keyClick(w.editor(), text.back().toLatin1());
        break;
    case Way::Pasted:
        w.Prepare("45");
        QApplication::clipboard()->setText(text);
        QTest::keyClick(w.editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.editor(), Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::Deleted:
        w.Prepare(text + "9");
        QTest::keyClick(w.editor(), Qt::Key_Backspace);
        break;
    }
    QCOMPARE(w.changes.value(0), text);
    QCOMPARE(w.changes.mid(1), writes);
    QCOMPARE(w.form.Heading->Text(), after);
    // Each write that changes the text runs the handler inside the last run.
    QCOMPARE(w.deepest, 1 + writes.size());
    QCOMPARE(w.depth, 0);

    Window::Settle();
    QCOMPARE(w.painted, QList<int>{w.form.Heading->Value()});
}

void TestFold::everythingDeleted()
{
    Window w;
    QVERIFY(w.Ready());
    w.Prepare("45");
    QTest::keyClick(w.editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.editor(), Qt::Key_Delete);
    QCOMPARE(w.changes, QStringList{""} + Turns(-3240, 0, 360));
    QCOMPARE(w.deepest, 11);
    QCOMPARE(w.form.Heading->Text(), "0");
    Window::Settle();
    QCOMPARE(w.painted, QList<int>{0});
}

void TestFold::refusedKeysChangeNothing()
{
    Window w;
    QVERIFY(w.Ready());
    w.Prepare("45");
    int beeps = 0;
    TSpinEdit::setBeepHook([&] { ++beeps; });
    QTest::keyClicks(w.editor(), "a $x");
    QTest::keyClick(w.editor(), Qt::Key_Return);
    TSpinEdit::setBeepHook({});
    QCOMPARE(beeps, 5);
    QCOMPARE(w.form.Heading->Text(), "45");
    QVERIFY(w.changes.isEmpty());
    Window::Settle();
    QVERIFY(w.painted.isEmpty());
}

void TestFold::steps_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("way");  // see steps()
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("after");

    for (const char *way : {"key", "button", "wheel over the text", "wheel over the arrows"}) {
        QTest::addRow("up %s at 360", way) << "360" << true << way << QStringList{"361", "1"} << "1";
        QTest::addRow("down %s at 0", way) << "0" << false << way << QStringList{"-1", "359"} << "359";
        QTest::addRow("up %s at 359", way) << "359" << true << way << QStringList{"360"} << "360";
        QTest::addRow("down %s at 1", way) << "1" << false << way << QStringList{"0"} << "0";
        QTest::addRow("up %s at 45", way) << "45" << true << way << QStringList{"46"} << "46";
        QTest::addRow("up %s at +5", way) << "+5" << true << way << QStringList{"6"} << "6";
    }
}

// One step by the arrow key, a click on an arrow button, or a notch of the
// mouse wheel over the text part or over the arrow it would step as.
void TestFold::steps()
{
    QFETCH(QString, before);
    QFETCH(bool, up);
    QFETCH(QString, way);
    QFETCH(QStringList, changes);
    QFETCH(QString, after);

    Window w;
    QVERIFY(w.Ready());
    w.Prepare(before);
    TSpinEdit *heading = w.form.Heading;
    const QPoint arrow = (up ? heading->UpButtonRect() : heading->DownButtonRect()).center();
    if (way == "key") {
        QTest::keyClick(w.editor(), up ? Qt::Key_Up : Qt::Key_Down);
    } else if (way == "button") {
        QTest::mouseClick(heading, Qt::LeftButton, {}, arrow);
    } else {
        QWidget *target = way == "wheel over the text" ? static_cast<QWidget *>(w.editor()) : heading;
        const QPointF at = way == "wheel over the text" ? QPointF(w.editor()->rect().center()) : QPointF(arrow);
        QWheelEvent notch(at, target->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &notch);
    }
    QCOMPARE(w.changes, changes);
    QCOMPARE(w.deepest, changes.size());
    QCOMPARE(heading->Text(), after);
    Window::Settle();
    QCOMPARE(w.painted, QList<int>{heading->Value()});
}

void TestFold::compassType_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("runs");

    QTest::newRow("rotate pointer chosen") << 0 << 1 << 1;
    QTest::newRow("rotate dial chosen again") << 1 << 0 << 1;
    QTest::newRow("the selected item clicked") << 0 << 0 << 0;
}

void TestFold::compassType()
{
    QFETCH(int, before);
    QFETCH(int, clicked);
    QFETCH(int, runs);

    Window w;
    QVERIFY(w.Ready());
    TRadioGroup *group = w.form.TypeGrp;
    group->setItemIndex(before);
    int seen = 0;
    QVERIFY(disconnect(group, &TRadioGroup::OnClick, &w.form, &TForm1::ForceRepaint));
    connect(group, &TRadioGroup::OnClick, &w.form, &TForm1::ForceRepaint);
    connect(group, &TRadioGroup::OnClick, this, [&] { ++seen; });
    Window::Settle();
    w.Reset();

    QAbstractButton *item = group->Button(clicked);
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    QCOMPARE(seen, runs);
    QCOMPARE(group->ItemIndex(), clicked);
    QVERIFY(w.changes.isEmpty());  // the heading is in range: no write
    QCOMPARE(w.form.Heading->Text(), "45");
    Window::Settle();
    QCOMPARE(w.painted.size(), runs);
}

QTEST_MAIN(TestFold)
#include "tst_fold.moc"
