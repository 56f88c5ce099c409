// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// What a long paste costs the window: pasted with Ctrl+V into the memo or
// the heading field of the real window, from the key press to the field at
// rest and the box repainted; and what one keystroke costs after it. Each
// row also says how much the process holds resident once the text is in
// (`resident MiB`) and the most it held at any time (`peak MiB`, of the
// whole run so far: run one row alone with --benchmark_filter for its own).
#include "TMemo.h"
#include "TSpinEdit.h"
#include "U_Compass.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <limits>

namespace {

double ResidentMiB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void CountMemory(benchmark::State &state)
{
    state.counters["resident MiB"] = ResidentMiB();
    state.counters["peak MiB"] = PeakMiB();
}

bool Shown(TForm1 &form, benchmark::State &state)
{
    form.show();
    if (QTest::qWaitForWindowExposed(&form))
        return true;
    state.SkipWithError("the window was never shown");
    return false;
}

void Paste(QWidget *target)
{
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

// A line of `state.range(0)` characters without a space pasted at the end of
// the memo's text, laid out and painted.
void BM_MemoPaste(benchmark::State &state)
{
    TForm1 form(120);
    if (!Shown(form, state))
        return;
    TMemo &memo = *form.Memo1;
    const QString stated = memo.toPlainText();
    QApplication::clipboard()->setText(QString(state.range(0), u'x'));
    for (auto _ : state) {
        state.PauseTiming();
        memo.setPlainText(stated);
        memo.setFocus();
        memo.moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Paste(&memo);
        memo.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["lines"] = memo.document()->lineCount();
}
// Up to the longest run laid out by words, and beyond it.
BENCHMARK(BM_MemoPaste)
    ->Arg(TMemo::LongRun)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// `state.range(0)` characters pasted over the heading field's text: zeros
// and then "45", which reads as 45 and stays, or then "4000", which reads
// as 4000 and folds to 360 in ten writes.
void BM_HeadingPaste(benchmark::State &state, const char *ending)
{
    TForm1 form(120);
    if (!Shown(form, state))
        return;
    QLineEdit *editor = form.Heading->Editor();
    const QString tail = QString::fromLatin1(ending);
    QApplication::clipboard()->setText(QString(state.range(0) - tail.size(), u'0') + tail);
    for (auto _ : state) {
        state.PauseTiming();
        editor->setText(QStringLiteral("45"));
        form.Heading->setFocus();
        editor->selectAll();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Paste(editor);
        form.Heading->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["final"] = form.Heading->Value();
    CountMemory(state);
}
BENCHMARK_CAPTURE(BM_HeadingPaste, stays, "45")->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeadingPaste, folds, "4000")->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// One key typed at the end of `state.range(0)` characters pasted into the
// memo, as a line without a space (`run`), as words on one line (`words`)
// or as lines of ten words (`lines`), from the key press to the box
// repainted. Each keystroke adds a character, which the next one follows.
void BM_MemoKeyAfterPaste(benchmark::State &state, QChar letter)
{
    TForm1 form(120);
    if (!Shown(form, state))
        return;
    TMemo &memo = *form.Memo1;
    QString text(state.range(0), letter.isSpace() ? u' ' : letter);
    if (letter.isSpace())
        for (qsizetype i = 0; i < text.size(); i += 8)
            text.replace(i, 7, QStringLiteral("compass"));
    if (letter == u'\n')
        for (qsizetype i = 79; i < text.size(); i += 80)
            text[i] = u'\n';
    QApplication::clipboard()->setText(text);
    text.clear();
    memo.setFocus();
    memo.moveCursor(QTextCursor::End);
    Paste(&memo);
    QApplication::clipboard()->clear();
    memo.viewport()->repaint();
    QCoreApplication::processEvents();
    CountMemory(state);
    for (auto _ : state) {
        QTest::keyClick(&memo, Qt::Key_N);
        memo.viewport()->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK_CAPTURE(BM_MemoKeyAfterPaste, run, u'x')->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoKeyAfterPaste, words, u' ')->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoKeyAfterPaste, lines, u'\n')->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// One key typed at the end of `state.range(0)` characters pasted into the
// heading field, zeros and then "45", through the fold, to the field
// repainted: a zero typed at the start, which the next keystroke's Backspace
// takes back, so that the field reads 45 throughout.
void BM_HeadingKeyAfterPaste(benchmark::State &state)
{
    TForm1 form(120);
    if (!Shown(form, state))
        return;
    QLineEdit *editor = form.Heading->Editor();
    QApplication::clipboard()->setText(QString(state.range(0) - 2, u'0') + QStringLiteral("45"));
    form.Heading->setFocus();
    editor->selectAll();
    Paste(editor);
    QApplication::clipboard()->clear();
    form.Heading->repaint();
    QCoreApplication::processEvents();
    CountMemory(state);
    editor->setCursorPosition(0);
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(editor, typed ? Qt::Key_Backspace : Qt::Key_0);
        typed = !typed;
        form.Heading->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["final"] = form.Heading->Value();
}
BENCHMARK(BM_HeadingKeyAfterPaste)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The floor under the two rows above: the same paste and keystrokes in a
// stock QPlainTextEdit and QLineEdit of the memo's and the field's sizes,
// wrapping and holding the text as they do. Qt lays out a changed
// paragraph, and a line edit's line, whole, so the three keys cost about
// what these do.
void BM_StockKeyAfterPaste(benchmark::State &state, bool line, QChar letter)
{
    TForm1 form(120);
    QPlainTextEdit memo;
    QLineEdit field;
    QWidget &box = line ? static_cast<QWidget &>(field) : memo;
    box.resize(line ? form.Heading->Editor()->size() : form.Memo1->size());
    memo.setWordWrapMode(letter.isSpace() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WrapAnywhere);
    memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field.setMaxLength(std::numeric_limits<int>::max());
    box.show();
    if (!QTest::qWaitForWindowExposed(&box)) {
        state.SkipWithError("the box was never shown");
        return;
    }
    QString text(state.range(0), line ? u'0' : letter.isSpace() ? u' ' : letter);
    if (letter.isSpace() && !line)
        for (qsizetype i = 0; i < text.size(); i += 8)
            text.replace(i, 7, QStringLiteral("compass"));
    QApplication::clipboard()->setText(text);
    text.clear();
    box.setFocus();
    Paste(&box);
    QApplication::clipboard()->clear();
    box.repaint();
    QCoreApplication::processEvents();
    CountMemory(state);
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(&box, line && typed ? Qt::Key_Backspace : line ? Qt::Key_0 : Qt::Key_N);
        typed = !typed;
        box.repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK_CAPTURE(BM_StockKeyAfterPaste, memo_run, false, u'x')->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StockKeyAfterPaste, memo_words, false, u' ')->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StockKeyAfterPaste, field, true, u'0')->Arg(10 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
