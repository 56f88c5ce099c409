// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CompassVersion.h"
#include "ImageBox.h"
#include "RecordingCanvas.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSaveFile>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

namespace {

constexpr int MaxSide = 16384;
constexpr int MaxDpi = 2400;

constexpr char Usage[] = R"(Usage: compass-render --size W[xH] --heading N --type dial|pointer|none
                      [--out FILE.png] [--trace] [--text-size WxH] [--dpi N]
                      [--antialias]

Paints the compass on the Qt surface into a paint box of W x H pixels and runs
paint passes until the box is square, as the window does. At least one of
--out and --trace says what to do with the passes.

  --size W[xH]     sides of the paint box, 1 to 16384 each; H is W if left out
  --heading N      heading in whole degrees, any signed 32-bit number, used as
                   given (not folded into 0 to 360)
  --type T         dial (rotate dial), pointer (rotate pointer) or none
  --out FILE.png   write the picture to FILE.png
  --trace          print every drawing call on standard output, one a line,
                   in call order
  --text-size WxH  every label measures W x H pixels, 1 to 16384 each
  --dpi N          pixels per inch that font sizes are taken at, 1 to 2400
                   (default 96)
  --antialias      smooth the edges of lines and shapes too (text always is)
  --version        print the version and exit
  --help           print this text and exit

Exit status: 0 done, 1 the picture could not be written, 2 a bad argument.
)";

struct Options {
    int Width = 0;
    int Height = 0;
    std::int32_t Heading = 0;
    int Type = 0;
    QString Out;
    bool Trace = false;
    bool Antialias = false;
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
    if (type == QLatin1String("dial"))
        o.Type = 0;
    else if (type == QLatin1String("pointer"))
        o.Type = 1;
    else if (type == QLatin1String("none"))
        o.Type = -1;
    else
        return BadArgument{Bad("type", type, "dial, pointer or none")};

    if (parser.isSet(QStringLiteral("out"))) {
        o.Out = parser.value(QStringLiteral("out"));
        if (o.Out.isEmpty())
            return BadArgument{Bad("out", o.Out, "a file name")};
    }
    o.Trace = parser.isSet(QStringLiteral("trace"));
    if (o.Out.isEmpty() && !o.Trace)
        return BadArgument{QStringLiteral("nothing to do: give --out FILE.png, --trace or both")};
    o.Antialias = parser.isSet(QStringLiteral("antialias"));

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

// One line on standard error, whatever the argument held.
int Fail(int status, QString message)
{
    message.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::cerr << "compass-render: " << message.toStdString() << '\n';
    return status;
}

int Render(const Options &o)
{
    ImageBox box(o.Width, o.Height, o.Dpi);
    box.Surface().SetAntialiased(o.Antialias);

    // A recorder in front of the surface traces the calls and, with a text
    // size, gives every label that measure; without --trace it writes nowhere.
    std::ostream nowhere(nullptr);
    std::ostream &trace = o.Trace ? std::cout : nowhere;
    std::optional<render::RecordingCanvas> recorder;
    if (o.Trace || o.TextSize) {
        recorder.emplace(box.Surface(), trace, o.TextSize);
        box.DrawThrough(&*recorder);
    }
    box.Paint(o.Heading, o.Type, [&trace](int w, int h) { trace << "Pass " << w << ' ' << h << '\n'; });
    trace.flush();

    if (!o.Out.isEmpty()) {
        // Written whole or not at all.
        QSaveFile file(o.Out);
        if (!file.open(QIODevice::WriteOnly) || !box.Image().save(&file, "PNG") || !file.commit())
            return Fail(1, QStringLiteral("cannot write '%1': %2").arg(o.Out, file.errorString()));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    for (const char *name : {"size", "heading", "type", "out", "text-size", "dpi"})
        parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
    for (const char *name : {"trace", "antialias", "version", "help"})
        parser.addOption(QCommandLineOption(QLatin1String(name)));
    if (!parser.parse(arguments))
        return Fail(2, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::cout << Usage;
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::cout << "compass-render " COMPASS_VERSION "\n";
        return 0;
    }
    const auto parsed = Parse(parser);
    if (const auto *bad = std::get_if<BadArgument>(&parsed))
        return Fail(2, bad->Message);

    // Fonts need the platform; offscreen unless one is asked for, so that
    // no display is needed. Qt sees none of our arguments.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    return Render(std::get<Options>(parsed));
}
