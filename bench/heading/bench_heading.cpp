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
void BM_Fold(benchmark::State &state, const char *text)
{
    TForm1 form(120);
    QLineEdit *editor = form.Heading->Editor();
    const QString string = QString::fromLatin1(text);
    for (auto _ : state) {
        editor->setText(string);
        emit editor->textEdited(string);  // as the line edit raises it for a user's change
    }
    state.counters["final"] = form.Heading->Value();
}
BENCHMARK_CAPTURE(BM_Fold, in_range, "45");
BENCHMARK_CAPTURE(BM_Fold, one_write, "361");
BENCHMARK_CAPTURE(BM_Fold, eleven_writes, "-5000");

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
