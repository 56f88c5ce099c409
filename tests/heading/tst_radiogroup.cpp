// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "ActiveWindow.h"
#include "TRadioGroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The compass-type group as the window sets it up, behind a line edit, with
// a handler that notes the index it sees each time it runs.
struct Window {
    // Declared first so that it exists when the children below are built with it as their parent;
    // its destructor deletes them.
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    TRadioGroup *group = new TRadioGroup(&window);
    // Each run of the handler appends one entry, so the list gives the number of OnClick signals
    // as well as the index in place at each.
    QList<int> seen;

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(group);
        group->setTitle("Compass type");
        group->setItems({"Rotate dial", "Rotate pointer"});
        group->setItemIndex(0);
        // Connected after the set-up calls, so nothing they might raise can land in seen. The
        // lambda holds this, so a Window has to stay where it was built.
        QObject::connect(group, &TRadioGroup::OnClick, group, [this] { seen << group->ItemIndex(); });
        QVERIFY(ShowActive(window));
    }

    // Sends a real press and release to the item's button, so the selection changes as it would
    // for a user and not through setItemIndex. The item must exist (0 or 1 here), as the pointer
    // is used unchecked.
    void Click(int item) const
    {
        QAbstractButton *button = group->Button(item);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
};

} // namespace

class TestRadioGroup : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slot ending in _data first and then calls the slot of the same name once
    // for each row, so the two names have to match.
    void clicks_data();
    void clicks();
    void arrowKeysMoveTheSelection();
    void setFromCodeRaisesNothing_data();
    void setFromCodeRaisesNothing();
    void tabReachesTheSelectedItem();
    void buttonsShareTheHeight();
    void framedAsFusionFramesAGroupBox_data();
    void framedAsFusionFramesAGroupBox();
};

// Item 0 is selected at the start of each row. OnClick is expected only for a click that changes
// the selection, with ItemIndex already at the new value.
void TestRadioGroup::clicks_data()
{
    QTest::addColumn<QList<int>>("clicked");
    QTest::addColumn<QList<int>>("seen");  // ItemIndex at each OnClick
    QTest::addColumn<int>("index");

    QTest::newRow("the other item") << QList<int>{1} << QList<int>{1} << 1;
    QTest::newRow("the selected item") << QList<int>{0} << QList<int>{} << 0;
    QTest::newRow("the selected item twice") << QList<int>{0, 0} << QList<int>{} << 0;
    // From 0, the click on 1 notes 1 and the click on 0 notes 0, so two signals are seen although
    // the selection ends where it began.
    QTest::newRow("there and back") << QList<int>{1, 0} << QList<int>{1, 0} << 0;
    QTest::newRow("the new item again") << QList<int>{1, 1} << QList<int>{1} << 1;
}

void TestRadioGroup::clicks()
{
    QFETCH(QList<int>, clicked);
    QFETCH(QList<int>, seen);
    QFETCH(int, index);

    Window w;
    for (int item : clicked)
        w.Click(item);
    // Comparing the whole list catches a missing signal, a surplus one and one raised before the
    // index had moved.
    QCOMPARE(w.seen, seen);
    QCOMPARE(w.group->ItemIndex(), index);
}

void TestRadioGroup::arrowKeysMoveTheSelection()
{
    Window w;
    QAbstractButton *dial = w.group->Button(0);
    dial->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dial, Qt::Key_Down);
    QCOMPARE(w.group->ItemIndex(), 1);
    QCOMPARE(w.seen, QList<int>{1});
    // Down has moved the focus to the other button, so the next key goes to whichever widget has
    // it now and not to dial.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(w.group->ItemIndex(), 0);
    // The parentheses keep the comma inside the braces from splitting the macro's argument.
    QCOMPARE(w.seen, QList<int>({1, 0}));
    // Space on the selected item selects what is selected already.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(w.seen, QList<int>({1, 0}));
}

// Covers both orders of setting items and index, since an index given while there are no items
// must take effect once they arrive. An index with no matching item reads back as -1.
void TestRadioGroup::setFromCodeRaisesNothing_data()
{
    QTest::addColumn<bool>("itemsFirst");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("checked");  // the button checked afterwards, -1 for none

    QTest::newRow("items, then index 1") << true << 1 << 1;
    QTest::newRow("index 1, then items") << false << 1 << 1;
    QTest::newRow("items, then no selection") << true << -1 << -1;
    QTest::newRow("items, then an index past the items") << true << 5 << -1;
}

void TestRadioGroup::setFromCodeRaisesNothing()
{
    QFETCH(bool, itemsFirst);
    QFETCH(int, index);
    QFETCH(int, checked);

    TRadioGroup group;
    int clicks = 0;
    connect(&group, &TRadioGroup::OnClick, this, [&] { ++clicks; });
    const QStringList items{"Rotate dial", "Rotate pointer"};
    if (itemsFirst) {
        group.setItems(items);
        // Selects an item first, so that the rows with -1 and 5 have a selection to clear.
        group.setItemIndex(0);
        group.setItemIndex(index);
    } else {
        group.setItemIndex(index);
        group.setItems(items);
    }
    group.show();
    // Waits until the group is on screen, so a signal raised by showing it would be counted below.
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    QCOMPARE(group.ItemIndex(), checked);
    // With checked at -1 the comparison is false for both buttons, which requires that neither is
    // checked.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(group.Button(i)->isChecked(), i == checked);
    QCOMPARE(clicks, 0);
}

void TestRadioGroup::tabReachesTheSelectedItem()
{
    Window w;
    // The second item is chosen so that reaching the selected one can be told from reaching the
    // first one.
    w.group->setItemIndex(1);
    w.before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w.before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.group->Button(1));
    // and on past the other item, back round to the line edit.
    QTest::keyClick(w.group->Button(1), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.before);
    QTest::keyClick(w.before, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w.group->Button(1));
    QVERIFY(w.seen.isEmpty());
}

void TestRadioGroup::buttonsShareTheHeight()
{
    // The window's size for the group: two rows under the caption.
    Window w;
    w.group->setFont(QFont("Arial"));
    w.group->setFixedSize(161, 65);
    // Delivers the pending layout events; before that the buttons could still have their old
    // geometry.
    QApplication::processEvents();
    const QRect dial = w.group->Button(0)->geometry();
    const QRect pointer = w.group->Button(1)->geometry();
    QVERIFY2(w.group->contentsRect().contains(dial), "first button inside the frame");
    QVERIFY2(w.group->contentsRect().contains(pointer), "second button inside the frame");
    // QRect::bottom() is the last row inside the rectangle, so a strict comparison is enough to
    // rule out a shared row.
    QVERIFY(dial.bottom() < pointer.top());
    // One pixel of difference is allowed because an odd height can't be halved: 43 rows split into
    // 22 and 21.
    QVERIFY(qAbs(dial.height() - pointer.height()) <= 1);
}

void TestRadioGroup::framedAsFusionFramesAGroupBox_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::newRow("captioned") << QStringLiteral("Compass type") << QSize(161, 45);
    QTest::newRow("captioned, tall") << QStringLiteral("Type") << QSize(90, 200);
    QTest::newRow("no caption") << QString() << QSize(120, 60);
}

// Under Fusion the box draws the style's frame itself, from the same
// picture read as a PNG: the same pixels as a plain group box.
void TestRadioGroup::framedAsFusionFramesAGroupBox()
{
    QFETCH(QString, title);
    QFETCH(QSize, size);
    // setStyle() takes no ownership, so the style is declared before both boxes and outlives them.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TRadioGroup group;
    QGroupBox plain;
    // The cast gives both list entries the same pointer type, without which the loop's list has no
    // deducible type.
    for (QGroupBox *box : {static_cast<QGroupBox *>(&group), &plain}) {
        box->setStyle(fusion.get());
        box->setTitle(title);
        box->resize(size);
    }
    // grab() renders a widget without showing it, so the pictures hold no window decoration and
    // the comparison is exact to the pixel.
    QCOMPARE(group.grab().toImage(), plain.grab().toImage());
}

QTEST_MAIN(TestRadioGroup)
#include "tst_radiogroup.moc"
