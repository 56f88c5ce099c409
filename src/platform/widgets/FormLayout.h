// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

class QWidget;

// Loads the settings a stored layout keeps as dynamic properties on a form
// and its controls, fits the layout to the screen and docks the aligned
// controls. The properties and their language: LayoutValues.h and
// docs/window.md.
namespace FormLayout {

struct Resolution {
    int Design; // pixels per inch the layout was stored at
    int TextHeight; // line height of the window font there
    int Screen; // pixels per inch of the screen it is shown on
    QSize Room = {}; // the largest client area that fits the screen; none when invalid
};

// Puts the stored window font, its colour and the window colour on `form`,
// the font scaled to the screen. Controls made after it inherit them.
void ApplyWindowSettings(QWidget &form, const Resolution &resolution);

// Checks the stored settings of the form and its controls, throwing
// LayoutValues::Error at the first the language does not hold; then applies
// them and fits them to the screen: when the window font's line height
// there differs from the design's, every control's edges, the fonts of
// their own and the form's client size are scaled by their ratio. Where
// the client size would not fit the room, the window font is made smaller,
// to the largest height at which it fits, and the layout scaled by that
// font's line height. Then docks. Returns the client size, which is also
// the form's size.
QSize Load(QWidget &form, const Resolution &resolution);

// The layout's geometry as stored: the form's client size and its
// controls' places, the containers' controls included, taken before Load
// and put back before loading it again for another room.
struct Stored {
    QSize Client;
    std::vector<std::pair<QPointer<QWidget>, QRect>> Controls;
};
Stored Store(const QWidget &form);
void Restore(QWidget &form, const Stored &stored);

// Docks the aligned children of `container`: bottom ones first, from the
// bottom edge up, then one that fills what is left.
void Dock(QWidget &container);

} // namespace FormLayout
