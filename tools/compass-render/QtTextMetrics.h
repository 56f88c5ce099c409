// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "QtCanvas.h"
#include "SvgCanvas.h"

// The SVG surface's text measures, taken from a Qt surface that paints
// nothing: the same fonts and the same measures as the PNG, so that the
// labels of both pictures have the same anchors and cells.
class QtTextMetrics : public render::SvgTextMetrics {
public:
    explicit QtTextMetrics(int pixelsPerInch) : m_canvas(pixelsPerInch) {}

    int TextWidth(const render::LOGFONT &font, std::string_view text) override;
    int TextHeight(const render::LOGFONT &font, std::string_view text) override;
    int Ascent(const render::LOGFONT &font) override;
    double EmPixels(const render::LOGFONT &font) override;

private:
    // The Qt surface's face for the record, made when the record changes.
    const QtFace &Face(const render::LOGFONT &font);

    QtCanvas m_canvas;
};
