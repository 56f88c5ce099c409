// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "FormScaling.h"
#include "TForm.h"
#include "WindowPlacement.h"

#include <QFontMetrics>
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

// A form that keeps its size, with a 300 x 200 layout: a yellow panel that
// fills it but for a blue footer, on the form's grey.
class KeptForm : public TForm {
public:
    QWidget *panel = new QWidget(this);
    QWidget *footer = new QWidget(this);

    KeptForm() : TForm(96)
    {
        setProperty("FontName", QStringLiteral("Arial"));
        setProperty("FontHeight", -11);
        setProperty("Color", QStringLiteral("clGray"));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(11);
        setPixelsPerInch(96);
        setTextHeight(QFontMetrics(font).height());
        setAutoSize(true);
        resize(300, 200);
        panel->setProperty("Align", QStringLiteral("alClient"));
        panel->setProperty("Color", QStringLiteral("$0000FFFF"));
        footer->setGeometry(0, 180, 300, 20);
        footer->setProperty("Align", QStringLiteral("alBottom"));
        footer->setProperty("Color", QStringLiteral("clBlue"));
        Loaded();
    }

    // What the window shows, as last painted.
    QImage Shown() { return screen()->grabWindow(winId()).toImage(); }
};

// Counts the resizes a widget gets.
class Resizes : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Resize;
        return false;
    }
};

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void centredAtFirstShowing_data();
    void centredAtFirstShowing();
    void centredInDevicePixels_data();
    void centredInDevicePixels();
    void designedPositionKept();
    void placedOnceOnly();
    void userMoveSticksThroughStates_data();
    void userMoveSticksThroughStates();
    void keptSizeOffersNoMaximise();
    void imposedSizePaintedInFull_data();
    void imposedSizePaintedInFull();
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

void TestWindowPlacement::centredInDevicePixels_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("client");

    // The frame as the window manager says it, in device pixels; the
    // screens and sizes in logical ones.
    QTest::newRow("ratio 1") << QRect(0, 0, 800, 800) << QSize(301, 201) << QMargins(2, 2, 2, 2) << 1.0
                             << QPoint(249, 299);
    // 1600 x 1200 device pixels, a frame of 1334 x 995 at 133, 102.
    QTest::newRow("ratio 2: the frame's device pixels") << QRect(0, 0, 800, 600) << QSize(666, 482)
                                                        << QMargins(1, 30, 1, 1) << 2.0 << QPoint(67, 66);
    // The client centred at 134, 127 device pixels: the nearest logical
    // place is a device pixel lower.
    QTest::newRow("ratio 2: an odd device place, the nearest logical one")
        << QRect(0, 0, 800, 600) << QSize(666, 482) << QMargins(2, 21, 2, 2) << 2.0 << QPoint(67, 64);
    // 1200 x 900 device pixels, the client centred at 375, 310.
    QTest::newRow("ratio 1.5") << QRect(0, 0, 800, 600) << QSize(300, 200) << QMargins(3, 24, 3, 3) << 1.5
                               << QPoint(250, 207);
    QTest::newRow("ratio 2, a screen to the right: from its corner")
        << QRect(800, 0, 800, 600) << QSize(666, 482) << QMargins(1, 30, 1, 1) << 2.0 << QPoint(867, 66);
}

// Under a scale factor the window manager's frame is in device pixels and
// the window's place in logical ones: the frame is centred as the window
// manager measures it.
void TestWindowPlacement::centredInDevicePixels()
{
    QFETCH(QRect, screen);
    QFETCH(QSize, size);
    QFETCH(QMargins, frame);
    QFETCH(qreal, ratio);
    QFETCH(QPoint, client);
    QCOMPARE(WindowPlacement::CentredClient(screen, size, frame, ratio), client);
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

void TestWindowPlacement::imposedSizePaintedInFull_data()
{
    QTest::addColumn<QSize>("imposed");
    QTest::addColumn<QPoint>("layoutAt");

    QTest::newRow("a larger tile: centred") << QSize(601, 500) << QPoint(150, 150);
    QTest::newRow("a smaller tile: the top-left part") << QSize(200, 120) << QPoint(0, 0);
    QTest::newRow("wider, lower: centred across, from the top") << QSize(500, 150) << QPoint(100, 0);
    QTest::newRow("its own size again") << QSize(300, 200) << QPoint(0, 0);
}

// A size the window manager imposes despite the hints (a tiling one's tile)
// is the window's, all of it painted, and the layout keeps its own size and
// arrangement in it.
void TestWindowPlacement::imposedSizePaintedInFull()
{
    QFETCH(QSize, imposed);
    QFETCH(QPoint, layoutAt);
    KeptForm form;
    QCOMPARE(form.size(), QSize(300, 200));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Through the top-level window, as the platform reports a window
    // manager's configuration.
    form.windowHandle()->resize(QSize(700, 650));
    QTRY_COMPARE(form.size(), QSize(700, 650));
    Resizes resizes;
    form.installEventFilter(&resizes);
    form.windowHandle()->resize(imposed);
    QTRY_COMPARE(form.size(), imposed);
    QTest::qWait(200);
    QCOMPARE(resizes.count, 1);
    QCOMPARE(form.windowHandle()->size(), imposed);

    QCOMPARE(form.panel->geometry(), QRect(layoutAt, QSize(300, 180)));
    QCOMPARE(form.footer->geometry(), QRect(layoutAt + QPoint(0, 180), QSize(300, 20)));
    QTRY_COMPARE(form.Shown().size(), imposed);
    const QImage shown = form.Shown();
    const QRect layout(layoutAt, QSize(300, 200));
    for (int y = 0; y < imposed.height(); ++y) {
        for (int x = 0; x < imposed.width(); ++x) {
            const QPoint at(x, y);
            const QColor expected = !layout.contains(at)              ? QColor(0x80, 0x80, 0x80)
                                    : at.y() - layoutAt.y() < 180 ? QColor(Qt::yellow)
                                                                  : QColor(Qt::blue);
            if (shown.pixelColor(at) != expected)
                QFAIL(qPrintable(QStringLiteral("at %1, %2: %3, expected %4")
                                     .arg(x).arg(y).arg(shown.pixelColor(at).name(), expected.name())));
        }
    }
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
