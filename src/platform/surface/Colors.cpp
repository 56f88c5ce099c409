// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <utility>

namespace Colors {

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
        if (text == QLatin1String(name)) {
            if (ok)
                *ok = true;
            return value;
        }
    }
    bool parsed = false;
    const uint value = text.startsWith(u'$') ? text.mid(1).toUInt(&parsed, 16) : text.toUInt(&parsed, 10);
    if (ok)
        *ok = parsed;
    return parsed ? value : render::clBlack;
}

QColor ToQColor(render::TColor color)
{
    if ((color & clSystemColor) == clSystemColor) {
        const QPalette palette = QGuiApplication::palette();
        return color == clBtnFace ? palette.color(QPalette::Window) : palette.color(QPalette::WindowText);
    }
    return FromBgr(color);
}

render::TColor FromQColor(const QColor &color)
{
    return static_cast<render::TColor>(color.red()) | static_cast<render::TColor>(color.green()) << 8
        | static_cast<render::TColor>(color.blue()) << 16;
}

} // namespace Colors
