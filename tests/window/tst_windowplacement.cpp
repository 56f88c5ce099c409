// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "FormScaling.h"
#include "WindowPlacement.h"

#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

// A window of `size` placed by a WindowPlacement, as a form places itself.
struct Placed {
    QWidget window;
    WindowPlacement *placement = new WindowPlacement(window);

    Placed(const QSize &size, bool centred, bool kept)
    {
        window.resize(size);
        placement->SetCentred(centred);
        if (kept)
            placement->KeepSize(size);
    }
};

QRect Screen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void centredAtFirstShowing_data();
    void centredAtFirstShowing();
    void designedPositionKept();
    void placedOnceOnly();
    void userMoveSticksThroughStates_data();
    void userMoveSticksThroughStates();
    void keptSizeOffersNoMaximise();
};

void TestWindowPlacement::centredAtFirstShowing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("frameTopLeft");

    // The offscreen screen is 800 x 800 and its frame 2 pixels wide all
    // round: the outer size is 4 more each way.
    QTest::newRow("fits, odd difference truncated") << QSize(301, 201) << QPoint(247, 297);
    QTest::newRow("wider than the screen, at the left edge") << QSize(900, 200) << QPoint(0, 298);
    QTest::newRow("taller than the screen, at the top edge") << QSize(300, 900) << QPoint(248, 0);
}

void TestWindowPlacement::centredAtFirstShowing()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, frameTopLeft);
    QCOMPARE(Screen(), QRect(0, 0, 800, 800));
    Placed placed(size, true, true);
    placed.window.move(10, 20);
    placed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed.window));
    QCOMPARE(placed.window.frameGeometry(), QRect(frameTopLeft, size.grownBy(QMargins(2, 2, 2, 2))));
    QCOMPARE(placed.window.windowHandle()->geometry(), QRect(frameTopLeft + QPoint(2, 2), size));
    QCOMPARE(placed.placement->Place(), frameTopLeft + QPoint(2, 2));
}

void TestWindowPlacement::designedPositionKept()
{
    Placed placed(QSize(300, 200), false, true);
    placed.window.move(10, 20);
    placed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed.window));
    QCOMPARE(placed.window.frameGeometry().topLeft(), QPoint(10, 20));
}

void TestWindowPlacement::placedOnceOnly()
{
    Placed placed(QSize(300, 200), true, true);
    placed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed.window));
    // Moved, hidden and shown again: where it was moved.
    placed.window.move(30, 40);
    placed.window.hide();
    placed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed.window));
    QCOMPARE(placed.window.pos(), QPoint(30, 40));
}

void TestWindowPlacement::userMoveSticksThroughStates_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximised") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

void TestWindowPlacement::userMoveSticksThroughStates()
{
    QFETCH(Qt::WindowState, state);
    Placed placed(QSize(300, 200), true, true);
    placed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed.window));
    const QRect moved(QPoint(30, 40), QSize(300, 200));
    placed.window.setGeometry(moved);
    QTRY_COMPARE(placed.placement->Place(), moved.topLeft());

    // The platform puts the window where the state has it, then the state
    // is taken back: the window returns to the size and the place it had.
    placed.window.setWindowState(state);
    QTRY_COMPARE(placed.window.windowState(), Qt::WindowNoState);
    QTRY_COMPARE(placed.window.windowHandle()->geometry(), moved);
    QCOMPARE(placed.window.geometry(), moved);
    QCOMPARE(placed.placement->Place(), moved.topLeft());
}

void TestWindowPlacement::keptSizeOffersNoMaximise()
{
    Placed placed(QSize(300, 200), true, true);
    QCOMPARE(placed.window.minimumSize(), QSize(300, 200));
    QCOMPARE(placed.window.maximumSize(), QSize(300, 200));
    const Qt::WindowFlags flags = placed.window.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    placed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed.window));
    placed.window.resize(500, 400);
    QCOMPARE(placed.window.size(), QSize(300, 200));
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
