// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <cmath>
#include <utility>

namespace Colors {

// Reads colours as layouts store them, converts them to and from Qt's, and replaces palette text
// that is too faint for its background. Parse yields a number with red in the low byte, ToQColor
// makes a QColor of it, asking the application's palette for system colours at each call, and
// FromQColor packs one back. KeepReadable measures each text and background pair with Contrast,
// which rests on Luminance, and mixes a replacement that still fails towards the choice of
// BlackOrWhite.
render::TColor Parse(const QString &text, bool *ok)
{
    static constexpr std::array<std::pair<const char *, render::TColor>, 7> names{{
        {"clBlack", render::clBlack},
        {"clWhite", render::clWhite},
        {"clGray", render::clGray},
        {"clRed", render::clRed},
        {"clBlue", render::clBlue},
        {"clWindowText", clWindowText},
        {"clBtnFace", clBtnFace},
    }};
    for (const auto &[name, value] : names) {
        // The match is exact: "clred" falls through to the number parse and fails there.
        if (text == QLatin1String(name)) {
            if (ok)
                *ok = true;
            return value;
        }
    }
    bool parsed = false;
    // "$0000FF" gives 255, pure red. An empty text fails, as "$" alone does, and comes back as
    // black.
    const uint value = text.startsWith(u'$') ? text.mid(1).toUInt(&parsed, 16) : text.toUInt(&parsed, 10);
    if (ok)
        *ok = parsed;
    return parsed ? value : render::clBlack;
}

QColor ToQColor(render::TColor color)
{
    // All eight high bits must be set, so 0x01FFFFFF is still a plain colour. Any system colour
    // but clBtnFace takes the window text colour.
    if ((color & clSystemColor) == clSystemColor) {
        const QPalette palette = QGuiApplication::palette();
        return color == clBtnFace ? palette.color(QPalette::Window) : palette.color(QPalette::WindowText);
    }
    return FromBgr(color);
}

render::TColor FromQColor(const QColor &color)
{
    // Alpha is dropped and the high byte stays 0, so the result is never taken for a system
    // colour.
    return static_cast<render::TColor>(color.red()) | static_cast<render::TColor>(color.green()) << 8
        | static_cast<render::TColor>(color.blue()) << 16;
}

namespace {

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double Luminance(const QColor &color)
{
    // The weights below hold for linear light, so the sRGB curve is undone first: channel 128
    // gives about 0.22, not 0.5.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

const QColor &BlackOrWhite(const QColor &background)
{
    // Static, because the function returns a reference that MixedToRead holds on to.
    static const QColor black(Qt::black);
    static const QColor white(Qt::white);
    return Contrast(black, background) >= Contrast(white, background) ? black : white;
}

// `color` mixed towards black or white by the least part, in 256ths, that
// makes it read on `background`; the extreme itself always reads.
QColor MixedToRead(const QColor &color, const QColor &background)
{
    const QColor &extreme = BlackOrWhite(background);
    const auto mix = [&](int part) {
        // Part 0 gives `from` and part 256 exactly `to`: from 200 to 0, part 64 gives 200 - 50 =
        // 150.
        const auto channel = [&](int from, int to) { return from + (to - from) * part / 256; };
        return QColor(channel(color.red(), extreme.red()), channel(color.green(), extreme.green()),
                      channel(color.blue(), extreme.blue()));
    };
    // The contrast grows with the part: the least part that reads is found
    // by halving.
    int low = 0;
    // 256 itself is never tested. The ratios of black and white to one background multiply to 21,
    // so the better is at least 4.58; a ReadableContrast above that would break the search's
    // promise.
    int high = 256;
    while (low < high) {
        const int part = (low + high) / 2;
        if (Contrast(mix(part), background) >= ReadableContrast)
            high = part;
        else
            low = part + 1;
    }
    return mix(low);
}

} // namespace

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void KeepReadable(QPalette &palette, const QPalette &system, bool ownTextColour)
{
    for (const auto &[text, background] : {std::pair{QPalette::WindowText, QPalette::Window},
                                           std::pair{QPalette::Text, QPalette::Base}}) {
        const QColor behind = palette.color(background);
        if (Contrast(palette.color(text), behind) >= ReadableContrast)
            continue;
        QColor instead = ownTextColour                           ? system.color(QPalette::Link)
                       : behind != system.color(background) ? BlackOrWhite(behind)
                                                                : system.color(text);
        if (Contrast(instead, behind) < ReadableContrast)
            instead = MixedToRead(instead, behind);
        // Without a colour group, setColor writes the colour to every group, though the contrast
        // was measured in the current one.
        palette.setColor(text, instead);
    }
}

} // namespace Colors
