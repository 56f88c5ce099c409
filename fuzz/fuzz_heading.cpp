// Pastes arbitrary bytes into the window's heading field and checks what the
// fold leaves behind: a value in 0 to 360, the outcome and the number of
// writes that the value read calls for, the handler nested at most twelve
// deep. The window's own ForceRepaint does the fold; a wrapper around it
// counts the writes and the nesting.
#include "U_Compass.h"

#include "TSpinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

struct Harness {
    TForm1 *Form = nullptr;
    int Depth = 0;       // ForceRepaint runs under way
    int Deepest = 0;
    int UserChanges = 0; // change events raised outside the handler
    int Writes = 0;      // change events raised by the handler's own writes
    QString TextRead;    // the field's text when the handler first ran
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

[[noreturn]] void Fail(const char *what, const QString &pasted)
{
    std::fprintf(stderr, "heading field: %s\n  pasted \"%s\", read \"%s\" as %d, left \"%s\"; "
                         "%d writes, %d deep, %d user changes\n",
                 what, qUtf8Printable(pasted), qUtf8Printable(harness->TextRead),
                 harness->ValueRead, qUtf8Printable(harness->Form->Heading->Text()),
                 harness->Writes, harness->Deepest, harness->UserChanges);
    std::abort();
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

    harness = new Harness;
    harness->Form = new TForm1(96);
    TSpinEdit *field = harness->Form->Heading;

    // The window's binding of the field to ForceRepaint is replaced by one
    // that runs the same handler and counts around it.
    QObject::disconnect(field, nullptr, harness->Form, nullptr);
    QObject::connect(field, &TSpinEdit::OnChange, field, [](QObject *sender) {
        Harness &h = *harness;
        if (h.Depth == 0) {
            ++h.UserChanges;
            h.TextRead = h.Form->Heading->Text();
            h.ValueRead = h.Form->Heading->Value();
        } else {
            ++h.Writes;
        }
        ++h.Depth;
        h.Deepest = std::max(h.Deepest, h.Depth);
        h.Form->ForceRepaint(sender);
        --h.Depth;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Harness &h = *harness;
    TSpinEdit *field = h.Form->Heading;
    const QString pasted = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    field->setValue(45);
    TForm1 *form = h.Form;
    h = Harness{};
    h.Form = form;

    // A paste over the whole text, as a user would make it.
    QGuiApplication::clipboard()->setText(pasted);
    field->Editor()->selectAll();
    field->Editor()->paste();
    QCoreApplication::processEvents();

    const int value = field->Value();
    if (h.UserChanges == 0) {
        if (field->Text() != QLatin1String("45"))
            Fail("text changed without a change event", pasted);
        return 0;
    }
    if (h.UserChanges != 1)
        Fail("one paste raised more than one change", pasted);
    if (value < 0 || value > 360)
        Fail("value left outside 0 to 360", pasted);
    if (h.Writes > 11 || h.Deepest > 12)
        Fail("more than eleven writes or twelve nested runs", pasted);
    if (h.ValueRead != Read(h.TextRead, field->MinValue()))
        Fail("text read as another value than the reading rules give", pasted);
    const Outcome expected = Expected(h.ValueRead);
    if (value != expected.Value || h.Writes != expected.Writes)
        Fail("value or number of writes not as the value read calls for", pasted);
    if (h.Writes == 0 ? field->Text() != h.TextRead : field->Text() != QString::number(value))
        Fail("text not the user's when untouched, or not the decimal value when written", pasted);
    return 0;
}
