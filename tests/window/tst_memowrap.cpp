// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TMemo.h"
#include "U_Compass.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// Each line of the memo's layout as its text, block by block.
QStringList Lines(const TMemo &memo)
{
    QStringList lines;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    }
    return lines;
}

// The same blocks laid out by word wrapping alone, at the memo's line width
// in the memo's font.
QStringList WordWrapped(const TMemo &memo)
{
    QStringList lines;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        const qreal width = block.layout()->lineAt(0).width();
        QTextLayout layout(block.text(), memo.document()->defaultFont());
        QTextOption option = memo.document()->defaultTextOption();
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i)
            lines << block.text().mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
    }
    return lines;
}

} // namespace

class TestMemoWrap : public QObject {
    Q_OBJECT

private slots:
    void statedTextWrapsByWords_data();
    void statedTextWrapsByWords();
    void wordWiderThanTheBoxBreaksInside_data();
    void wordWiderThanTheBoxBreaksInside();
    void byWordsAgainOnceTheLongRunGoes();
};

void TestMemoWrap::statedTextWrapsByWords_data()
{
    QTest::addColumn<int>("screenPpi");

    QTest::newRow("96 dpi") << 96;
    QTest::newRow("120 dpi, as designed") << 120;
    QTest::newRow("144 dpi") << 144;
}

// The memo's own text breaks only between words, line for line where word
// wrapping breaks it.
void TestMemoWrap::statedTextWrapsByWords()
{
    QFETCH(int, screenPpi);
    TForm1 form(screenPpi);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList lines = Lines(*form.Memo1);
    QVERIFY(lines.size() > 10);
    QCOMPARE(lines, WordWrapped(*form.Memo1));
}

void TestMemoWrap::wordWiderThanTheBoxBreaksInside_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");  // the first line, or what it begins with
    QTest::addColumn<QString>("last");   // what the last line ends with

    const QString word(2000, u'x');
    QTest::newRow("one long word") << word << "xxxxxxxx" << "xxxxxxxx";
    QTest::newRow("a short word, then a long one: a line of its own") << "North " + word << "North " << "xxxxxxxx";
    QTest::newRow("a long word, then short ones") << word + " East South" << "xxxxxxxx" << "South";
    QTest::newRow("a run at the longest still laid out by words") << "North " + QString(TMemo::LongRun, u'x')
                                                                  << "North " << "xxxxxxxx";
    // Beyond it every line breaks anywhere, the short word's included.
    QTest::newRow("a run beyond the longest: anywhere") << "North " + QString(TMemo::LongRun + 1, u'x')
                                                        << "North xxxx" << "x";
}

// A word wider than the box fills whole lines; the words around it keep to
// lines of their own, and no line is wider than the box.
void TestMemoWrap::wordWiderThanTheBoxBreaksInside()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, last);
    TForm1 form(120);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TMemo &memo = *form.Memo1;
    memo.setPlainText(text);
    const QTextLayout *layout = memo.document()->begin().layout();
    QVERIFY(layout->lineCount() > 10);
    const qreal width = layout->lineAt(0).width();
    for (int i = 0; i < layout->lineCount(); ++i)
        QVERIFY2(layout->lineAt(i).naturalTextWidth() <= width, qPrintable(QStringLiteral("line %1").arg(i)));
    const QStringList lines = Lines(memo);
    QCOMPARE(lines.join(QString()), text);
    if (first.endsWith(u' '))
        QCOMPARE(lines.first(), first);
    else
        QVERIFY(lines.first().startsWith(first));
    QVERIFY2(lines.last().endsWith(last), qPrintable(lines.mid(lines.size() - 2).join(u'|')));
}

// A pasted run beyond the longest breaks the stated text anywhere while it
// is there; undone, the text is laid out by words again.
void TestMemoWrap::byWordsAgainOnceTheLongRunGoes()
{
    TForm1 form(120);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TMemo &memo = *form.Memo1;
    const QStringList stated = Lines(memo);
    memo.moveCursor(QTextCursor::End);
    memo.insertPlainText(QString(TMemo::LongRun + 1, u'x'));
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAnywhere);
    QVERIFY(Lines(memo).mid(0, stated.size()) != stated);
    memo.undo();
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(Lines(memo), stated);
    QCOMPARE(Lines(memo), WordWrapped(memo));
}

QTEST_MAIN(TestMemoWrap)
#include "tst_memowrap.moc"
