// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "SvgXml.h"

#include <charconv>

namespace render::svg {

namespace {

// Latin-1 bytes as UTF-8, escaped for character data or, with `quoted`, for
// a double-quoted attribute value.
void AppendEscaped(std::string &out, std::string_view text, bool quoted)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '\t': out += "&#9;"; continue;
        case '\n': out += "&#10;"; continue;
        case '\r': out += "&#13;"; continue;
        case '"':
            out += quoted ? "&quot;" : "\"";
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            out += "\xEF\xBF\xBD"; // U+FFFD
        } else if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

} // namespace

void AppendText(std::string &out, std::string_view text)
{
    AppendEscaped(out, text, false);
}

std::string Number(double value)
{
    // The longest double in fixed notation, the least subnormal negated,
    // takes 327 characters.
    char buffer[330];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return {buffer, result.ptr};
}

Element::Element(std::string &out, std::string_view name) : m_out(out)
{
    m_out += '<';
    m_out += name;
}

Element &Element::Attribute(std::string_view name, std::string_view value)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    AppendEscaped(m_out, value, true);
    m_out += '"';
    return *this;
}

Element &Element::Attribute(std::string_view name, double value)
{
    return Attribute(name, Number(value));
}

void Element::Close()
{
    m_out += "/>";
}

void Element::Open()
{
    m_out += '>';
}

} // namespace render::svg
