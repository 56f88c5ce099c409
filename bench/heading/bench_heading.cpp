// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// What the heading field costs: reading its text, a write, and a whole fold
// through the real window, from a change of the text to the field at rest.
#include "IntegerText.h"
#include "TSpinEdit.h"
#include "U_Compass.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

namespace {

void BM_Read(benchmark::State &state, const char *text)
{
    const QString string = QString::fromLatin1(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeNumber(string));
}
BENCHMARK_CAPTURE(BM_Read, decimal, "45");
BENCHMARK_CAPTURE(BM_Read, hex, "$FFFFFFFF");
BENCHMARK_CAPTURE(BM_Read, not_a_number, "45 ");
BENCHMARK_CAPTURE(BM_Read, twenty_digits, "99999999999999999999");

// A pasted megabyte: zeros and then "45".
void BM_ReadLong(benchmark::State &state)
{
    const QString string = QString((1 << 20) - 2, u'0') + QStringLiteral("45");
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeNumber(string));
    state.SetBytesProcessed(state.iterations() * string.size());
}
BENCHMARK(BM_ReadLong)->Unit(benchmark::kMillisecond);

// Two writes that each replace the text.
void BM_Write(benchmark::State &state)
{
    TSpinEdit field;
    field.setMinValue(-3600);
    field.setMaxValue(3600);
    for (auto _ : state) {
        field.setValue(1);
        field.setValue(2);
    }
}
BENCHMARK(BM_Write);

// A user's change of the text to `text` and the fold it starts, nested as
// deep as it goes; the paint it asks for is not part of it.
void BM_Fold(benchmark::State &state, QString string)
{
    TForm1 form(120);
    QLineEdit *editor = form.Heading->Editor();
    for (auto _ : state) {
        editor->setText(string);
        emit editor->textEdited(string);  // as the line edit raises it for a user's change
    }
    state.counters["final"] = form.Heading->Value();
}
BENCHMARK_CAPTURE(BM_Fold, in_range, QStringLiteral("45"));
BENCHMARK_CAPTURE(BM_Fold, one_write, QStringLiteral("361"));
BENCHMARK_CAPTURE(BM_Fold, eleven_writes, QStringLiteral("-5000"));

// The fold alone after a pasted megabyte is in the field (the line edit's
// own work on the text is BM_HeadingPaste's, in bench/paste): "45" after the
// zeros reads in range, "4000" takes ten writes.
void BM_FoldLong(benchmark::State &state, const char *ending)
{
    TForm1 form(120);
    QLineEdit *editor = form.Heading->Editor();
    const QString tail = QString::fromLatin1(ending);
    const QString string = QString((1 << 20) - tail.size(), u'0') + tail;
    for (auto _ : state) {
        state.PauseTiming();
        editor->setText(string);
        state.ResumeTiming();
        emit editor->textEdited(string);
    }
    state.counters["final"] = form.Heading->Value();
}
BENCHMARK_CAPTURE(BM_FoldLong, megabyte_in_range, "45")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FoldLong, megabyte_ten_writes, "4000")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
