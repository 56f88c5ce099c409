// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CompassType.h"
#include "CompassVersion.h"
#include "ImageBox.h"
#include "OutputFile.h"
#include "PngEncoding.h"
#include "QtTextMetrics.h"
#include "RecordingCanvas.h"
#include "SvgBox.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

namespace {

constexpr int MaxSide = 16384;
constexpr int MaxDpi = 2400;

constexpr char Usage[] = R"(Usage: compass-render --size W[xH] --heading N --type dial|pointer|none
                      [--out FILE.png|FILE.svg] [--format png|svg] [--trace]
                      [--text-size WxH] [--dpi N] [--antialias]

Paints the compass on the Qt surface into a paint box of W x H pixels and runs
paint passes until the box is square, as the window does, or draws it as an
SVG picture, one element a drawing call. At least one of --out and --trace
says what to do with the passes.

  --size W[xH]     sides of the paint box, 1 to 16384 each; H is W if left out
  --heading N      heading in whole degrees, any signed 32-bit number, used as
                   given (not folded into 0 to 360)
  --type T         dial (rotate dial), pointer (rotate pointer) or none
  --out FILE       write the picture to FILE, or to standard output for -
  --format F       png or svg; svg for a FILE ending in .svg, else png
  --trace          print every drawing call on standard output, one a line,
                   in call order
  --text-size WxH  every label measures W x H pixels, 1 to 16384 each
  --dpi N          pixels per inch that font sizes are taken at, 1 to 2400
                   (default 96)
  --antialias      smooth the edges of lines and shapes too (text always is);
                   PNG only, as an SVG picture is smoothed by what draws it
  --version        print the version and exit
  --help           print this text and exit

Exit status: 0 done, 1 the picture or the trace could not be written,
2 a bad argument.
)";

struct Options {
    int Width = 0;
    int Height = 0;
    std::int32_t Heading = 0;
    render::TCompassType Type = render::TCompassType::ctRotateDial;
    QByteArray Out; // as the file system takes it
    bool Trace = false;
    bool Antialias = false;
    bool Svg = false;
    std::optional<render::RecordingCanvas::TextSize> TextSize;
    int Dpi = 96;
};

struct BadArgument {
    QString Message;
};

// A decimal integer in [lo, hi], nothing before or after it.
std::optional<long long> Integer(std::string_view s, long long lo, long long hi)
{
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < lo || v > hi)
        return std::nullopt;
    return v;
}

// "WxH", or "W" alone when `square` allows it, each side in [1, MaxSide].
std::optional<std::pair<int, int>> Sides(const QString &value, bool square)
{
    const std::string s = value.toStdString();
    const std::size_t x = s.find('x');
    if (x == std::string::npos && !square)
        return std::nullopt;
    const std::string_view v(s);
    const auto w = Integer(v.substr(0, x), 1, MaxSide);
    const auto h = x == std::string::npos ? w : Integer(v.substr(x + 1), 1, MaxSide);
    if (!w || !h)
        return std::nullopt;
    return std::pair{static_cast<int>(*w), static_cast<int>(*h)};
}

QString Bad(const char *option, const QString &value, const char *expected)
{
    return QStringLiteral("--%1: bad value '%2' (%3)").arg(QLatin1String(option), value, QLatin1String(expected));
}

// The options, or the one-line reason they are not good.
std::variant<Options, BadArgument> Parse(QCommandLineParser &parser)
{
    Options o;
    if (!parser.positionalArguments().isEmpty())
        return BadArgument{QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first())};
    for (const char *required : {"size", "heading", "type"})
        if (!parser.isSet(QLatin1String(required)))
            return BadArgument{QStringLiteral("missing --%1").arg(QLatin1String(required))};

    const QString size = parser.value(QStringLiteral("size"));
    const auto sides = Sides(size, true);
    if (!sides)
        return BadArgument{Bad("size", size, "W or WxH, sides 1 to 16384")};
    o.Width = sides->first;
    o.Height = sides->second;

    const QString heading = parser.value(QStringLiteral("heading"));
    const auto h = Integer(heading.toStdString(), INT32_MIN, INT32_MAX);
    if (!h)
        return BadArgument{Bad("heading", heading, "a whole number from -2147483648 to 2147483647")};
    o.Heading = static_cast<std::int32_t>(*h);

    const QString type = parser.value(QStringLiteral("type"));
    const auto compassType = render::CompassTypeOfWord(type.toStdString());
    if (!compassType)
        return BadArgument{Bad("type", type, "dial, pointer or none")};
    o.Type = *compassType;

    const QString out = parser.value(QStringLiteral("out"));
    if (parser.isSet(QStringLiteral("out"))) {
        o.Out = out.toLatin1();
        if (o.Out.isEmpty())
            return BadArgument{Bad("out", out, "a file name")};
    }
    o.Trace = parser.isSet(QStringLiteral("trace"));
    // However it is named: /dev/stdout, the file the shell sends standard
    // output to, a link to it.
    if (o.Trace && !o.Out.isEmpty() && OutputFile::IsStandardOutput(o.Out))
        return BadArgument{Bad("out", out, "standard output carries the trace")};
    if (o.Out.isEmpty() && !o.Trace)
        return BadArgument{QStringLiteral("nothing to do: give --out FILE, --trace or both")};
    o.Antialias = parser.isSet(QStringLiteral("antialias"));

    const QString format = parser.value(QStringLiteral("format"));
    if (parser.isSet(QStringLiteral("format")) && format != QLatin1String("png") && format != QLatin1String("svg"))
        return BadArgument{Bad("format", format, "png or svg")};
    o.Svg = parser.isSet(QStringLiteral("format")) ? format == QLatin1String("svg") : out.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    if (o.Svg && o.Antialias)
        return BadArgument{QStringLiteral("--antialias: an SVG picture has no pixels to smooth; what draws it smooths it")};

    if (parser.isSet(QStringLiteral("text-size"))) {
        const QString value = parser.value(QStringLiteral("text-size"));
        const auto text = Sides(value, false);
        if (!text)
            return BadArgument{Bad("text-size", value, "WxH, each 1 to 16384")};
        o.TextSize = render::RecordingCanvas::TextSize{text->first, text->second};
    }

    if (parser.isSet(QStringLiteral("dpi"))) {
        const QString value = parser.value(QStringLiteral("dpi"));
        const auto dpi = Integer(value.toStdString(), 1, MaxDpi);
        if (!dpi)
            return BadArgument{Bad("dpi", value, "a whole number from 1 to 2400")};
        o.Dpi = static_cast<int>(*dpi);
    }
    return o;
}

// The length of the UTF-8 sequence of a printable character at the start
// of `s`, or 0 for a control character or a byte that starts none.
int PrintableLength(std::string_view s)
{
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || s.size() < std::size_t(length))
        return 0;
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (byte(i) & 0x3F);
    }
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = c >= Least[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    return valid && c >= 0xA0 ? length : 0;
}

// One line on standard error, whatever the argument held: a name's bytes
// are printed as they are where they make printable UTF-8, the others as
// \xHH and a backslash as \\, so that two names never print alike.
int Fail(int status, QByteArrayView message)
{
    std::string line = "compass-render: ";
    for (std::string_view rest(message.data(), std::size_t(message.size())); !rest.empty();) {
        const int length = PrintableLength(rest);
        if (rest[0] == '\\') {
            line += "\\\\";
        } else if (length > 0) {
            line.append(rest.substr(0, std::size_t(length)));
        } else {
            static constexpr char Hex[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(rest[0]);
            line += {'\\', 'x', Hex[byte >> 4], Hex[byte & 15]};
        }
        rest.remove_prefix(std::size_t(std::max(length, 1)));
    }
    std::cerr << line << '\n';
    return status;
}

// How a message names an output: "standard output" for "-", else the file
// name in single quotes.
QByteArray Describe(const QByteArray &name)
{
    return name == "-" ? QByteArray("standard output") : '\'' + name + '\'';
}

// Writes one output whole: 0, or the status to end with after the line
// that says why not. A reader that has gone away ends the tool quietly:
// SIGPIPE does that where it is not ignored, and the same status stands
// for it where it is.
int Emit(const QByteArray &name, QByteArrayView bytes)
{
    const OutputFile::Failure failure = OutputFile::Write(name, bytes);
    if (failure.error == 0)
        return 0;
    if (failure.error == EPIPE)
        return 128 + SIGPIPE;
    const QByteArray reason = std::strerror(failure.error);
    if (failure.cause.isEmpty())
        return Fail(1, "cannot write " + Describe(name) + ": " + reason);
    return Fail(1, "cannot replace " + Describe(name) + ": " + failure.cause + " (" + reason + "); --out - > " + Describe(name) +
                       " writes into it in place");
}

// Runs the passes on an ImageBox or an SvgBox. A recorder in front of the
// surface traces the calls and, with a text size, gives every label that
// measure; without --trace it writes nowhere.
template <typename Box>
void PaintPasses(Box &box, const Options &o, std::ostream &trace)
{
    std::optional<render::RecordingCanvas> recorder;
    if (o.Trace || o.TextSize) {
        recorder.emplace(box.Surface(), trace, o.TextSize);
        box.DrawThrough(&*recorder);
    }
    box.Paint(o.Heading, o.Type, [&trace](int w, int h) { trace << "Pass " << w << ' ' << h << '\n'; });
    box.DrawThrough(nullptr);
}

int Render(const Options &o)
{
    // The trace is kept until the passes end, so that it is written and
    // checked as one output, like the picture.
    std::ostringstream traced;
    std::ostream nowhere(nullptr);
    std::ostream &trace = o.Trace ? static_cast<std::ostream &>(traced) : nowhere;
    QByteArray picture;
    if (o.Svg) {
        // Labels measured in the fonts the PNG is drawn with, so that they
        // lie where they lie there.
        QtTextMetrics metrics(o.Dpi);
        render::SvgBox box(o.Width, o.Height, metrics, o.Dpi);
        PaintPasses(box, o, trace);
        picture = QByteArray::fromStdString(box.Document());
    } else {
        ImageBox box(o.Width, o.Height, o.Dpi);
        box.Surface().SetAntialiased(o.Antialias);
        PaintPasses(box, o, trace);
        // Encoded in memory, so that every write to the file is the tool's
        // own and checked, none of them the encoder's.
        // An image has no pixels where their memory could not be had.
        if (box.Image().isNull())
            throw std::bad_alloc();
        if (!o.Out.isEmpty() && (picture = PngEncoding::Encode(box.Image())).isEmpty())
            return Fail(1, "cannot encode the picture as PNG");
    }

    if (o.Trace)
        if (const int status = Emit("-", QByteArrayView(traced.view().data(), qsizetype(traced.view().size()))))
            return status;
    return o.Out.isEmpty() ? 0 : Emit(o.Out, picture);
}

// A long option written with one dash, such as "-size", which the parser
// would read as the single-letter options s, i, z and e.
std::optional<QString> SingleDashLongOption(const QStringList &arguments, const QStringList &names, const QStringList &takeValues)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        const bool doubleDash = argument.startsWith(QLatin1String("--"));
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 3)
            continue;
        const QString name = argument.mid(doubleDash ? 2 : 1).section(QLatin1Char('='), 0, 0);
        if (!doubleDash && names.contains(name))
            return name;
        // The value of an option, which may itself start with a dash.
        if (doubleDash && takeValues.contains(name) && !argument.contains(QLatin1Char('=')))
            ++i;
    }
    return std::nullopt;
}

// Standard input, output or error closed by whoever started the tool:
// the next file opened would take its number, and the trace or the picture
// would go into that file. Held open read-only, writes to it fail instead.
void HoldClosedStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", O_RDONLY);
}

// Qt looks for a sandbox's mark in the runtime folder as it starts, and
// where XDG_RUNTIME_DIR names none it says so and makes one in /tmp. The
// tool keeps nothing there; a folder that passes Qt's test (the user's own,
// mode 0700) is named for it instead: the login's /run/user/UID, or else
// the home folder.
void GiveQtARuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t user = ::geteuid();
    for (const QByteArray &folder : {"/run/user/" + QByteArray::number(user), qgetenv("HOME")}) {
        struct stat info;
        if (!folder.isEmpty() && ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user &&
            (info.st_mode & 07777) == S_IRWXU) {
            qputenv("XDG_RUNTIME_DIR", folder);
            return;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    HoldClosedStandardStreams();
    // Past a file-size limit a write fails with EFBIG, reported and cleaned
    // up like any other failure, instead of killing the tool midway.
    std::signal(SIGXFSZ, SIG_IGN);

    // One character a byte, so that a name reaches the file system, and the
    // messages, as the bytes it was given, whatever their encoding.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLatin1(argv[i]);

    const QStringList takeValues{"size", "heading", "type", "out", "format", "text-size", "dpi"};
    const QStringList flags{"trace", "antialias", "version", "help"};
    QCommandLineParser parser;
    for (const QString &name : takeValues)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString &name : flags)
        parser.addOption(QCommandLineOption(name));
    if (const auto name = SingleDashLongOption(arguments, takeValues + flags, takeValues))
        return Fail(2, QStringLiteral("unknown option '-%1': long options take two dashes, as in '--%1'").arg(*name).toLatin1());
    if (!parser.parse(arguments))
        return Fail(2, parser.errorText().toLatin1());
    if (parser.isSet(QStringLiteral("help")))
        return Emit("-", Usage);
    if (parser.isSet(QStringLiteral("version")))
        return Emit("-", "compass-render " COMPASS_VERSION "\n");
    const auto parsed = Parse(parser);
    if (const auto *bad = std::get_if<BadArgument>(&parsed))
        return Fail(2, bad->Message.toLatin1());
    const Options &options = std::get<Options>(parsed);

    // Fonts need the platform; offscreen unless one is asked for, so that
    // no display is needed. Qt sees none of our arguments.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    GiveQtARuntimeFolder();
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    try {
        return Render(options);
    } catch (const std::bad_alloc &) {
        return Fail(1, "out of memory for a picture of " + QByteArray::number(options.Width) + " x " +
                           QByteArray::number(options.Height) + " pixels");
    }
}
