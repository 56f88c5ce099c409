#pragma once

#include "CanvasBase.h"

class QPainter;

// The compass's drawing surface over a QPainter. It lives as long as the
// widget or image it paints, and is bound to that one's painter for each paint.
class QtCanvas : public render::CanvasBase {
public:
    explicit QtCanvas(int pixelsPerInch);
    ~QtCanvas() override;

    void Begin(QPainter &painter);
    void End();

    void Rectangle(const render::TRect &rect) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Polygon(std::span<const render::TPoint> points) override;
    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;

protected:
    void DrawLine(render::TPoint from, render::TPoint to) override;
    void DrawText(int x, int y, std::string_view text, const render::Font &font) override;
    std::unique_ptr<render::Font> MakeFont(const render::LOGFONT &record) override;

private:
    QPainter *m_painter = nullptr;
};
