// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

// The XML that the SVG surface writes: elements of one line each, attribute
// values and character data escaped so that any text makes a well-formed
// document. Text comes as the drawing's strings, Latin-1 as the Qt surface
// reads them, and goes out as UTF-8.
namespace render::svg {

// Appends `text` as character data: markup characters as entities, tab,
// line feed and carriage return as character references (kept through the
// parser's end-of-line handling), and the other control characters, which
// XML 1.0 cannot carry at all, as U+FFFD.
void AppendText(std::string &out, std::string_view text);

// A number as SVG writes it: the shortest decimal that reads back as the
// same double, with no exponent and no locale.
std::string Number(double value);

// Builds one empty or one open element in `out`:
//   Element(out, "rect").Attribute("x", 1).Attribute("fill", "#808080").Close();
// writes <rect x="1" fill="#808080"/>.
class Element {
public:
    Element(std::string &out, std::string_view name);
    // A value escaped for a double-quoted attribute: markup characters and
    // the quote as entities, white space other than the space as character
    // references (the parser would make it a space).
    Element &Attribute(std::string_view name, std::string_view value);
    Element &Attribute(std::string_view name, double value);
    // Ends the element empty ("/>"), or its start tag alone (">"), leaving
    // the content and the end tag to the caller.
    void Close();
    void Open();

private:
    std::string &m_out;
};

} // namespace render::svg
