// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Pastes arbitrary bytes into the window's heading field and checks what each
// run of the fold leaves behind: a value in 0 to 360, the outcome and the
// number of writes that the value read calls for, the handler nested at most
// twelve deep. The window's own ForceRepaint does the fold; a wrapper around
// it counts the writes and the nesting.
//
// An input is the text, pasted over the whole field. A first byte of 1 to 3
// picks another way in for the rest: 1 pastes at a caret placed by the next
// byte, 2 types the text key by key, 3 pastes it and then steps up and down.
#include "U_Compass.h"

#include "TSpinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Harness {
    TForm1 *Form = nullptr;
    QString Input;    // the text as it was handed in
    int Runs = 0;     // outermost runs of the handler, one for each change
    // Of the run under way:
    int Depth = 0;    // nested runs
    int Deepest = 0;
    int Writes = 0;   // change events raised by the handler's own writes
    QString TextRead; // the field's text when the run began
    int ValueRead = 0;
};

Harness *harness = nullptr;

// The reading rules, written out apart from the field's own reader: leading
// spaces, an optional sign, then decimal digits within 32 bits, or one to
// eight hexadecimal digits after "$", "x", "X", "0x" or "0X" as a 32-bit
// pattern; nothing after. Anything else reads as the field's minimum.
std::int32_t Read(const QString &text, std::int32_t minimum)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : u'\0'; };
    int base = 10;
    if (at(i) == u'$' || at(i) == u'x' || at(i) == u'X') {
        base = 16;
        i += 1;
    } else if (at(i) == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    std::uint64_t magnitude = 0;
    qsizetype digits = 0;
    for (; i < n; ++i, ++digits) {
        const char16_t c = text[i].unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            return minimum;
        magnitude = magnitude * base + d;
        if (magnitude > 0xFFFFFFFFu)
            return minimum;
    }
    if (digits == 0 || (base == 16 && digits > 8))
        return minimum;
    if (base == 16)
        return static_cast<std::int32_t>(negative ? 0u - std::uint32_t(magnitude) : std::uint32_t(magnitude));
    const std::int64_t value = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    if (value < INT32_MIN || value > INT32_MAX)
        return minimum;
    return static_cast<std::int32_t>(value);
}

struct Outcome {
    int Value;
    int Writes;
};

// The value the fold must leave, and the writes it takes, for the value read.
Outcome Expected(std::int64_t v)
{
    if (v >= 0 && v <= 360)
        return {int(v), 0};
    if (v > 3960)
        return {360, 10};
    if (v > 360)
        return {int((v - 1) % 360 + 1), int((v - 1) / 360)};
    if (v < -3960)
        return {0, 11};
    return {int((v % 360 + 360) % 360), int((-v + 359) / 360)};
}

[[noreturn]] void Fail(const char *what)
{
    const Harness &h = *harness;
    std::fprintf(stderr, "heading field: %s\n  input \"%s\", read \"%s\" as %d, left \"%s\"; "
                         "%d writes, %d deep, run %d\n",
                 what, qUtf8Printable(h.Input), qUtf8Printable(h.TextRead), h.ValueRead,
                 qUtf8Printable(h.Form->Heading->Text()), h.Writes, h.Deepest, h.Runs);
    std::abort();
}

// What one outermost run of the handler must have done.
void CheckRun()
{
    const Harness &h = *harness;
    const TSpinEdit *field = h.Form->Heading;
    const int value = field->Value();
    if (value < 0 || value > 360)
        Fail("value left outside 0 to 360");
    if (h.Writes > 11 || h.Deepest > 12)
        Fail("more than eleven writes or twelve nested runs");
    if (h.ValueRead != Read(h.TextRead, field->MinValue()))
        Fail("text read as another value than the reading rules give");
    const Outcome expected = Expected(h.ValueRead);
    if (value != expected.Value || h.Writes != expected.Writes)
        Fail("value or number of writes not as the value read calls for");
    if (h.Writes == 0 ? field->Text() != h.TextRead : field->Text() != QString::number(value))
        Fail("text not the user's when untouched, or not the decimal value when written");
}

void Key(QWidget *to, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &release);
}

void Paste(QLineEdit *editor, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    editor->paste();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    // Text layout warns about scripts the font lacks; only errors are news here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    });
    new QApplication(qtArgc, qtArgv); // lives as long as the process
    TSpinEdit::setBeepHook([] {});    // refused keys, silently

    harness = new Harness;
    harness->Form = new TForm1(96);
    TSpinEdit *field = harness->Form->Heading;

    // The window's binding of the field to ForceRepaint is replaced by one
    // that runs the same handler and counts around it.
    QObject::disconnect(field, nullptr, harness->Form, nullptr);
    QObject::connect(field, &TSpinEdit::OnChange, field, [](QObject *sender) {
        Harness &h = *harness;
        if (h.Depth == 0) {
            ++h.Runs;
            h.Deepest = 0;
            h.Writes = 0;
            h.TextRead = h.Form->Heading->Text();
            h.ValueRead = h.Form->Heading->Value();
        } else {
            ++h.Writes;
        }
        ++h.Depth;
        h.Deepest = std::max(h.Deepest, h.Depth);
        h.Form->ForceRepaint(sender);
        if (--h.Depth == 0)
            CheckRun();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Harness &h = *harness;
    TSpinEdit *field = h.Form->Heading;
    QLineEdit *editor = field->Editor();
    int way = 0;
    if (size > 0 && data[0] >= 1 && data[0] <= 3) {
        way = data[0];
        ++data;
        --size;
    }
    int caret = 0;
    if (way == 1 && size > 0) {
        caret = data[0] % 3; // before, inside or after "45"
        ++data;
        --size;
    }

    field->setValue(45);
    h.Input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    h.Runs = 0;

    switch (way) {
    case 1:
        editor->setCursorPosition(caret);
        Paste(editor, h.Input);
        break;
    case 2:
        for (QChar c : h.Input)
            Key(editor, c == u'\r' || c == u'\n' ? int(Qt::Key_Return) : 0, QString(c));
        break;
    default:
        editor->selectAll();
        Paste(editor, h.Input);
        if (way == 3) {
            Key(editor, Qt::Key_Up);
            Key(editor, Qt::Key_Down);
        }
    }
    QCoreApplication::processEvents();

    if (h.Runs == 0 && field->Text() != QLatin1String("45"))
        Fail("text changed without a change event");
    if (way == 0 && h.Runs > 1)
        Fail("one paste raised more than one change");
    return 0;
}
