// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Canvas.h"

#include <vector>

// A surface in front of another that hands on every call of a pass, but of
// its drawing calls (rectangle, ellipse, move, line, polygon, text) only the
// first `limit`: the picture of the pass cut short there. State and queries
// always go through, so the pass runs as it would and what it draws stays
// where it would be.
class FirstDrawingCalls : public render::Canvas {
public:
    enum class Call { Rectangle, Ellipse, MoveTo, LineTo, Polygon, TextOut };

    // A negative limit hands on every drawing call.
    FirstDrawingCalls(render::Canvas &inner, int limit) : m_inner(inner), m_limit(limit) {}

    // The drawing calls of the passes so far, in order, dropped ones too.
    const std::vector<Call> &Calls() const { return m_calls; }

    void SetPenWidth(int width) override { m_inner.SetPenWidth(width); }
    int PenWidth() const override { return m_inner.PenWidth(); }
    void SetPenColor(render::TColor color) override { m_inner.SetPenColor(color); }
    render::TColor PenColor() const override { return m_inner.PenColor(); }
    void SetBrushColor(render::TColor color) override { m_inner.SetBrushColor(color); }
    render::TColor BrushColor() const override { return m_inner.BrushColor(); }
    void SetBrushStyle(render::TBrushStyle style) override { m_inner.SetBrushStyle(style); }
    render::TBrushStyle BrushStyle() const override { return m_inner.BrushStyle(); }
    void SetFontName(std::string_view name) override { m_inner.SetFontName(name); }
    void SetFontSize(int points) override { m_inner.SetFontSize(points); }
    void SetFontColor(render::TColor color) override { m_inner.SetFontColor(color); }
    render::TColor FontColor() const override { return m_inner.FontColor(); }
    const render::Font &FontHandle() override { return m_inner.FontHandle(); }
    void SetFontHandle(std::unique_ptr<render::Font> font) override { m_inner.SetFontHandle(std::move(font)); }
    int GetObject(const render::Font &font, int size, render::LOGFONT *out) override
    {
        return m_inner.GetObject(font, size, out);
    }
    std::unique_ptr<render::Font> CreateFontIndirect(const render::LOGFONT &record) override
    {
        return m_inner.CreateFontIndirect(record);
    }
    int TextWidth(std::string_view text) override { return m_inner.TextWidth(text); }
    int TextHeight(std::string_view text) override { return m_inner.TextHeight(text); }

    void Rectangle(const render::TRect &rect) override
    {
        if (Take(Call::Rectangle))
            m_inner.Rectangle(rect);
    }
    void Ellipse(int x1, int y1, int x2, int y2) override
    {
        if (Take(Call::Ellipse))
            m_inner.Ellipse(x1, y1, x2, y2);
    }
    void MoveTo(int x, int y) override
    {
        if (Take(Call::MoveTo))
            m_inner.MoveTo(x, y);
    }
    void LineTo(int x, int y) override
    {
        if (Take(Call::LineTo))
            m_inner.LineTo(x, y);
    }
    void Polygon(std::span<const render::TPoint> points) override
    {
        if (Take(Call::Polygon))
            m_inner.Polygon(points);
    }
    void TextOut(int x, int y, std::string_view text) override
    {
        if (Take(Call::TextOut))
            m_inner.TextOut(x, y, text);
    }

private:
    bool Take(Call call)
    {
        m_calls.push_back(call);
        return m_limit < 0 || int(m_calls.size()) <= m_limit;
    }

    render::Canvas &m_inner;
    int m_limit;
    std::vector<Call> m_calls;
};
