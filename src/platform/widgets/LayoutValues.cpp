// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "LayoutValues.h"

#include "Colors.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <array>

namespace LayoutValues {
namespace {

// Reads and checks the settings a layout stores as dynamic properties. Check looks each property
// up in a table that pairs its name with a rule; the rule returns an empty string to accept the
// value or the reason for refusing it, which Check puts into the Error it throws. The rules for
// colours, styles and alignment rest on the public Read functions, so a value that passes the
// check is one those functions can read.
bool IsString(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

// Why the value is refused, or empty when the language holds it.
using Rule = QString (*)(const QVariant &value);

QString Text(const QVariant &value)
{
    // Precedence matters here: both conditions must hold for the empty, accepting result.
    return IsString(value) && !value.toString().isEmpty() ? QString() : QStringLiteral("not a name");
}

QString CharacterHeight(const QVariant &value)
{
    // The stored type must be int itself: the string "-12" is refused although it would convert,
    // and so is 0.
    return value.metaType().id() == QMetaType::Int && value.toInt() < 0
        ? QString()
        : QStringLiteral("not a character height (a negative whole number)");
}

QString Colour(const QVariant &value)
{
    return ReadColor(value) ? QString() : QStringLiteral("unknown colour");
}

QString Style(const QVariant &value)
{
    // The reader decides; what follows only finds the reason for a refusal, word by word.
    if (ReadFontStyle(value))
        return {};
    if (!IsString(value))
        return QStringLiteral("not a set of font styles");
    QStringList seen;
    for (const QString &word : value.toString().split(u' ', Qt::SkipEmptyParts)) {
        // A single word is itself a valid set if it is known, so the same reader tests it alone.
        if (!ReadFontStyle(word))
            return QStringLiteral("unknown font style \"%1\"").arg(word);
        // For "fsBold fsBold" both words are known, and the second is caught here.
        if (seen.contains(word))
            return QStringLiteral("font style \"%1\" twice").arg(word);
        seen.append(word);
    }
    return {};
}

QString Flag(const QVariant &value)
{
    // No conversion is made, so the number 1 or the text "true" is refused.
    return value.metaType().id() == QMetaType::Bool ? QString() : QStringLiteral("not true or false");
}

QString Alignment(const QVariant &value)
{
    return ReadAlign(value) ? QString() : QStringLiteral("unknown alignment");
}

bool IsDigit(QChar c, bool hexadecimal)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (hexadecimal && ((u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')));
}

// A colour written as a number: "$" and 1 to 8 hexadecimal digits, or 1 to
// 10 decimal digits, nothing else (no sign, no space).
bool IsColourNumber(QStringView text)
{
    const bool hexadecimal = text.startsWith(u'$');
    const QStringView digits = hexadecimal ? text.mid(1) : text;
    // The emptiness test is needed because all_of accepts an empty range: "$" alone would
    // otherwise pass.
    return !digits.isEmpty() && digits.size() <= (hexadecimal ? 8 : 10)
        && std::all_of(digits.begin(), digits.end(), [&](QChar c) { return IsDigit(c, hexadecimal); });
}

struct Property {
    const char *name;
    Rule rule;
};
// Names are compared exactly, case included. A setting missing from this table makes Check throw,
// so a new one needs its entry here.
constexpr std::array<Property, 8> Properties{{
    {"FontName", Text},
    {"FontHeight", CharacterHeight},
    {"FontColor", Colour},
    {"FontStyle", Style},
    {"ParentFont", Flag},
    {"Color", Colour},
    {"Align", Alignment},
    {"AutoSize", Flag},
}};

QString Shown(const QVariant &value)
{
    if (IsString(value))
        return u'"' + value.toString() + u'"';
    // Types without a text form are shown by their type name, so that the message still says
    // something about the value.
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

} // namespace

std::optional<FontStyles> ReadFontStyle(const QVariant &value)
{
    if (!IsString(value))
        return std::nullopt;
    FontStyles styles;
    // Each name points at its flag in the local styles, which serves both as the result and as the
    // mark that the word has been seen.
    const std::array<std::pair<QLatin1String, bool *>, 4> names{{
        {QLatin1String("fsBold"), &styles.Bold},
        {QLatin1String("fsItalic"), &styles.Italic},
        {QLatin1String("fsUnderline"), &styles.Underline},
        {QLatin1String("fsStrikeOut"), &styles.StrikeOut},
    }};
    for (const QString &word : value.toString().split(u' ', Qt::SkipEmptyParts)) {
        const auto name = std::find_if(names.begin(), names.end(), [&](const auto &entry) { return word == entry.first; });
        // A flag already set means a repeated word. An empty string has no words and gives a set
        // with all flags off.
        if (name == names.end() || *name->second)
            return std::nullopt;
        *name->second = true;
    }
    return styles;
}

std::optional<render::TColor> ReadColor(const QVariant &value)
{
    if (!IsString(value))
        return std::nullopt;
    const QString text = value.toString();
    bool ok = false;
    const render::TColor color = Colors::Parse(text, &ok);
    if (!ok)
        return std::nullopt;
    // Names are accepted on the parser's word alone; the digit and range rules below are for
    // numbers.
    if (text.startsWith(QLatin1String("cl")))
        return color;
    // A number is digits alone and a colour of its own: a high byte would
    // mark a system colour.
    if (!IsColourNumber(text) || color > 0xFFFFFF)
        return std::nullopt;
    return color;
}

std::optional<Align> ReadAlign(const QVariant &value)
{
    if (IsString(value) && value.toString() == QLatin1String("alBottom"))
        return Align::Bottom;
    if (IsString(value) && value.toString() == QLatin1String("alClient"))
        return Align::Client;
    return std::nullopt;
}

void Check(const QWidget &control)
{
    // A control without an object name is reported by its class, so the message can still point to
    // it.
    const QString name = control.objectName().isEmpty() ? QString::fromLatin1(control.metaObject()->className())
                                                        : control.objectName();
    for (const QByteArray &property : control.dynamicPropertyNames()) {
        // Qt keeps state of its own in properties named so.
        if (property.startsWith("_q_"))
            continue;
        const QVariant value = control.property(property.constData());
        const auto known = std::find_if(Properties.begin(), Properties.end(),
                                        [&](const Property &entry) { return property == entry.name; });
        // The end test comes first, as there is no rule to call for an unknown name.
        const QString why = known == Properties.end() ? QStringLiteral("unknown property") : known->rule(value);
        if (!why.isEmpty())
            throw Error(QStringLiteral("%1.%2 = %3: %4")
                            .arg(name, QString::fromLatin1(property), Shown(value), why)
                            .toStdString());
    }
}

} // namespace LayoutValues
