// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TMemo.h"
#include "U_Compass.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

// The memo's text fits its box, with room for one more line, on every
// common desktop resolution, as the window is fitted to it.
class TestMemo : public QObject {
    Q_OBJECT

private slots:
    void fitsAtEveryResolution_data();
    void fitsAtEveryResolution();
};

void TestMemo::fitsAtEveryResolution_data()
{
    QTest::addColumn<int>("screenPpi");

    QTest::newRow("96 dpi") << 96;
    QTest::newRow("120 dpi, as designed") << 120;
    QTest::newRow("144 dpi") << 144;
    QTest::newRow("168 dpi") << 168;
    QTest::newRow("192 dpi") << 192;
}

void TestMemo::fitsAtEveryResolution()
{
    QFETCH(int, screenPpi);
    TForm1 form(screenPpi);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TMemo &memo = *form.Memo1;

    // The end of the text, in the box's viewport, where it is drawn.
    QTextCursor end(memo.document());
    end.movePosition(QTextCursor::End);
    const int bottom = memo.cursorRect(end).bottom();
    const int line = memo.fontMetrics().lineSpacing();
    const int room = memo.viewport()->height() - bottom;
    qInfo("%d dpi: memo %dx%d, viewport %d high, text ends at %d, %d lines wrapped, room %d px (%.1f lines)", screenPpi,
          memo.width(), memo.height(), memo.viewport()->height(), bottom, memo.document()->lineCount(), room,
          double(room) / line);
    // Nothing hidden below the box: the text never scrolls.
    QCOMPARE(memo.verticalScrollBar()->maximum(), 0);
    QVERIFY2(room >= line, qPrintable(QStringLiteral("%1 px below the text, a line is %2").arg(room).arg(line)));
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestMemo test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_memo.moc"
