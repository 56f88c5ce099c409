// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TMemo.h"
#include "U_Compass.h"

#include <QApplication>
#include <QRandomGenerator>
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

// Whether the text holds a run of more than TMemo::LongRun characters
// without a space, read from the whole text afresh.
bool HasLongRun(const QString &text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > TMemo::LongRun)
            return true;
    }
    return false;
}

QTextOption::WrapMode WrapFor(const QString &text)
{
    return HasLongRun(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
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
    void wrapFollowsEveryEdit_data();
    void wrapFollowsEveryEdit();
    void longPaste_data();
    void longPaste();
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

void TestMemoWrap::wrapFollowsEveryEdit_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u})
        QTest::addRow("seed %u", seed) << seed;
}

// The wrap follows the text through a long sequence of edits of every kind
// (typed, pasted, cut and undone; runs made, split, joined and shortened
// at their ends, in their middle and across paragraphs), always as a reading
// of the whole text afresh would choose it.
void TestMemoWrap::wrapFollowsEveryEdit()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    TMemo memo;
    memo.resize(400, 300);
    const auto piece = [&random] {
        switch (random.bounded(6)) {
        case 0: return QString(u' ');
        case 1: return QString(QChar::LineSeparator);
        case 2: return QStringLiteral("\n");
        case 3: return QString(int(random.bounded(50)), u'x');
        default: return QString(int(random.bounded(TMemo::LongRun / 2, TMemo::LongRun + 200)), u'y');
        }
    };
    for (int step = 0; step < 400; ++step) {
        const int length = memo.document()->characterCount() - 1;
        QTextCursor cursor(memo.document());
        cursor.setPosition(int(random.bounded(length + 1)));
        const int kind = int(random.bounded(10));
        if (kind < 5) {
            cursor.insertText(piece() + (random.bounded(2) ? piece() : QString()));
        } else if (kind < 8) {
            cursor.setPosition(std::min(cursor.position() + int(random.bounded(TMemo::LongRun / 4)), length),
                               QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else if (kind == 8) {
            memo.undo();
        } else if (random.bounded(4) == 0) {
            memo.setPlainText(piece() + piece());
        } else {
            memo.redo();
        }
        QVERIFY2(memo.wordWrapMode() == WrapFor(memo.toPlainText()), qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

void TestMemoWrap::longPaste_data()
{
    QTest::addColumn<int>("runStart");
    QTest::addColumn<int>("runLength");

    // A paste is read 65,536 characters at a time: runs across that edge.
    const int edge = 1 << 16;
    QTest::newRow("the longest by words, across the edge") << edge - 2000 << int(TMemo::LongRun);
    QTest::newRow("one longer, across the edge") << edge - 2000 << int(TMemo::LongRun) + 1;
    QTest::newRow("one longer, ending at the edge") << edge - int(TMemo::LongRun) - 1 << int(TMemo::LongRun) + 1;
    QTest::newRow("one longer, from the edge") << edge << int(TMemo::LongRun) + 1;
    QTest::newRow("one longer, ending the text") << 3 * edge - int(TMemo::LongRun) - 1 << int(TMemo::LongRun) + 1;
}

// Spaces with one run in them, pasted whole.
void TestMemoWrap::longPaste()
{
    QFETCH(int, runStart);
    QFETCH(int, runLength);
    QString text(3 << 16, u' ');
    text.replace(runStart, runLength, QString(runLength, u'x'));
    TMemo memo;
    memo.insertPlainText(text);
    QCOMPARE(memo.wordWrapMode(), WrapFor(text));
}

QTEST_MAIN(TestMemoWrap)
#include "tst_memowrap.moc"
