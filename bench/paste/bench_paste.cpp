// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// What a long paste costs the window: pasted with Ctrl+V into the memo or
// the heading field of the real window, from the key press to the field at
// rest and the box repainted.
#include "TMemo.h"
#include "TSpinEdit.h"
#include "U_Compass.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

void Paste(QWidget *target)
{
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

// A line of `state.range(0)` characters without a space pasted at the end of
// the memo's text, laid out and painted.
void BM_MemoPaste(benchmark::State &state)
{
    TForm1 form(120);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the window was never shown");
        return;
    }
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
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the window was never shown");
        return;
    }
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
}
BENCHMARK_CAPTURE(BM_HeadingPaste, stays, "45")->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeadingPaste, folds, "4000")->Arg(1 << 20)->Unit(benchmark::kMillisecond);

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
