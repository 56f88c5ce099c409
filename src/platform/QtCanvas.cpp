/*
 * Keeps a borrowed painter from Begin to End and makes font objects from LOGFONT records.
 */
#include "QtCanvas.h"

#include <QPainter>

// A first, plain version: pens, brushes and turned text come next.
QtCanvas::QtCanvas(int pixelsPerInch) : CanvasBase(pixelsPerInch) {}
QtCanvas::~QtCanvas() = default;

// Stores the address alone: the caller keeps ownership, and the painter must stay alive until End
// clears the pointer.
void QtCanvas::Begin(QPainter &painter) { m_painter = &painter; }
void QtCanvas::End() { m_painter = nullptr; }

void QtCanvas::Rectangle(const render::TRect &) {}
void QtCanvas::Ellipse(int, int, int, int) {}
void QtCanvas::Polygon(std::span<const render::TPoint>) {}
int QtCanvas::TextWidth(std::string_view) { return 0; }
int QtCanvas::TextHeight(std::string_view) { return 0; }
void QtCanvas::DrawLine(render::TPoint, render::TPoint) {}
void QtCanvas::DrawText(int, int, std::string_view, const render::Font &) {}
std::unique_ptr<render::Font> QtCanvas::MakeFont(const render::LOGFONT &record)
{
    // Each call makes a new font, which the caller owns.
    return std::make_unique<render::Font>(record);
}
