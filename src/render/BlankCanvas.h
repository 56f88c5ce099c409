// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "CanvasBase.h"

namespace render {

// A canvas that keeps all state but draws nothing, and measures every text
// as the same fixed cell of W x H pixels, so that where a pass puts its
// labels follows from the cell alone, whatever fonts the machine has.
class BlankCanvas : public CanvasBase {
public:
    BlankCanvas(int textWidth, int textHeight, int pixelsPerInch = 96)
        : CanvasBase(pixelsPerInch), m_textWidth(textWidth), m_textHeight(textHeight) {}

    void Rectangle(const TRect &) override {}
    void Ellipse(int, int, int, int) override {}
    void Polygon(std::span<const TPoint>) override {}
    int TextWidth(std::string_view) override { return m_textWidth; }
    int TextHeight(std::string_view) override { return m_textHeight; }

protected:
    void DrawLine(TPoint, TPoint) override {}
    void DrawText(int, int, std::string_view, const Font &) override {}

private:
    int m_textWidth;
    int m_textHeight;
};

} // namespace render
