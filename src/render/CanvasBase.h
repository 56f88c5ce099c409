// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Canvas.h"

#include <string>

namespace render {

// The attributes of a canvas font apart from its object.
struct FontAttributes {
    std::string Name = "Arial";
    int Height = -16; // < 0: character height in pixels
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = clBlack;
};

// The state every canvas keeps: pen, brush, font and drawing position, and
// the font objects. A surface derives from it and supplies the drawing.
class CanvasBase : public Canvas {
public:
    explicit CanvasBase(int pixelsPerInch = 96);

    int PixelsPerInch() const { return m_pixelsPerInch; }
    // The platform puts the paint box's font on the canvas before a paint.
    void AssignFont(const FontAttributes &font);
    const FontAttributes &FontAttrs() const { return m_font; }
    TPoint PenPos() const { return m_penPos; }

    void SetPenWidth(int width) override { m_penWidth = width; }
    int PenWidth() const override { return m_penWidth; }
    void SetPenColor(TColor color) override { m_penColor = color; }
    TColor PenColor() const override { return m_penColor; }

    void SetBrushColor(TColor color) override { m_brushColor = color; }
    TColor BrushColor() const override { return m_brushColor; }
    void SetBrushStyle(TBrushStyle style) override { m_brushStyle = style; }
    TBrushStyle BrushStyle() const override { return m_brushStyle; }

    void SetFontName(std::string_view name) override;
    void SetFontSize(int points) override;
    void SetFontColor(TColor color) override { m_font.Color = color; }
    TColor FontColor() const override { return m_font.Color; }
    const Font &FontHandle() override;
    void SetFontHandle(std::unique_ptr<Font> font) override;

    int GetObject(const Font &font, int size, LOGFONT *out) override;
    // Heights, widths and weights beyond what a font can be are clamped
    // into range in the font's record.
    std::unique_ptr<Font> CreateFontIndirect(const LOGFONT &record) override;

    void MoveTo(int x, int y) override { m_penPos = {x, y}; }
    void LineTo(int x, int y) override;
    void TextOut(int x, int y, std::string_view text) override;

protected:
    // The drawing a surface supplies. DrawText gets the canvas font's object.
    virtual void DrawLine(TPoint from, TPoint to) = 0;
    virtual void DrawText(int x, int y, std::string_view text, const Font &font) = 0;
    // Makes the surface's own kind of font object for a record that
    // CreateFontIndirect has brought into range.
    virtual std::unique_ptr<Font> MakeFont(const LOGFONT &record);

private:
    LOGFONT RecordForAttributes() const;

    int m_pixelsPerInch;
    int m_penWidth = 1;
    TColor m_penColor = clBlack;
    TColor m_brushColor = clWhite;
    TBrushStyle m_brushStyle = TBrushStyle::bsSolid;
    FontAttributes m_font;
    std::unique_ptr<Font> m_fontObject; // made on demand, or handed in
    TPoint m_penPos;
};

} // namespace render
