// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "CanvasBase.h"
#include "CellCache.h"
#include "SpanCache.h"
#include "SpanWriter.h"
#include "TurnedCell.h"

#include <QFont>
#include <QImage>
#include <QLine>
#include <QMargins>
#include <QPolygonF>
#include <QPainter>
#include <QRawFont>
#include <QTransform>
#include <QVarLengthArray>

#include <array>
#include <memory>
#include <optional>
#include <string>


// What the Qt surface writes a font's text with: the QFont a logical font
// record asks for, and the one font file it resolved to, whose glyphs are
// set by their own advances. Copies share Qt's font data.
struct QtFace {
    explicit QtFace(const render::LOGFONT &record);

    QFont Font;
    QRawFont Raw;
    // The line height, ascent plus descent, rounded as a whole: rounding
    // each part first can lose most of a pixel of the descenders.
    int Height;
    // From the top of the line down to the baseline.
    int Ascent;
};

// A font object of the Qt surface. The record's escapement is not part of
// the face: the canvas turns the text itself when it writes it.
class QtFont : public render::Font {
public:
    QtFont(const render::LOGFONT &record, QtFace face) : Font(record), m_face(std::move(face)) {}

    const QtFace &Face() const { return m_face; }

private:
    QtFace m_face;
};

// A text cell drawn upright: opaque (RGB32) when it holds all the ink of a
// solid cell, else premultiplied with a clear pixel all round. Its image has
// the cell's edge pixels repeated one pixel outward (TurnedCell::Padded), and
// is null when the cell is empty.
struct UprightCell {
    QImage Image;
    QPoint TopLeft; // from the text's origin, in its own frame
    QRect Varied;   // the pixels unlike the top-left one
    qsizetype Bytes() const { return sizeof *this + Image.sizeInBytes(); }
};

// The compass's drawing surface over a QPainter. It lives as long as the
// widget or image it paints, and is bound to that one's painter for each paint.
//
// Shapes take the pass's integer coordinates as points on the lines between
// pixels: a box (x1, y1, x2, y2) covers the pixels x1 to x2 - 1, and a pen is
// centred on the outline. Lines have flat ends. On an image it may write
// into, unsmoothed polygons and lines are written as spans (SpanWriter),
// with QPainter's pixels, and their spans kept for the paints that draw them
// again (SpanCache). Turned text is written upright into a small image,
// which is then drawn turned and smoothly filtered, so that its glyphs come
// from Qt's upright glyph cache whatever the angle.
class QtCanvas : public render::CanvasBase {
public:
    explicit QtCanvas(int pixelsPerInch);
    ~QtCanvas() override;

    // Draws on `painter` until End(); the painter's state is the canvas's
    // to change meanwhile. Lines in a row with one pen are drawn together,
    // at the next other call or at End().
    void Begin(QPainter &painter);
    void End();

    // Smooth edges for lines and shapes (off by default). Text is smoothed
    // either way.
    void SetAntialiased(bool on) { m_antialiased = on; }
    // Whether unsmoothed shapes on an image are written into it as spans
    // (SpanWriter) where that gives QPainter's pixels (the default), or all
    // drawn with QPainter, for a test to compare the two. Takes effect at
    // the next Begin().
    void SetWritesSpans(bool on) { m_writesSpans = on; }

    void SetFontHandle(std::unique_ptr<render::Font> font) override;

    // The text cells kept between paints.
    const CellCache<UprightCell> &UprightCells() const { return m_uprightCells; }
    const CellCache<TurnedCell> &TurnedCells() const { return m_turnedCells; }

    void Rectangle(const render::TRect &rect) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Polygon(std::span<const render::TPoint> points) override;
    // The advance width: the glyphs' advances summed with no kerning, then
    // rounded once.
    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;

protected:
    void DrawLine(render::TPoint from, render::TPoint to) override;
    void DrawText(int x, int y, std::string_view text, const render::Font &font) override;
    std::unique_ptr<render::Font> MakeFont(const render::LOGFONT &record) override;

private:
    class Glyphs;
    const QtFont &CurrentFont();
    // The glyphs of the text in the face, kept from an earlier call that
    // asked for the same: a label is measured, written and measured again.
    const Glyphs &GlyphsFor(const QtFace &face, std::string_view text);
    bool PenApplied() const;
    // Puts the canvas pen and brush on the painter, drawing the lines held
    // back first if the pen changes.
    void ApplyPenAndBrush();
    void FlushLines();
    // Appends the corners of a polygon inscribed in the ellipse about `c`
    // with half-axes a and b, nowhere more than `tolerance` inside it, and the
    // first corner again if `closed`; false if that takes too many corners.
    static bool AppendEllipse(QPolygonF &polygon, QPointF c, qreal a, qreal b, qreal tolerance, bool closed);
    // The text's cell drawn upright, from the cache or made now.
    const UprightCell &UprightFor(const CellKey &key, const QtFace &face, std::string_view text);
    // The painter's image, if the canvas may write into it directly: a
    // raster image of 32-bit pixels, drawn on unclipped and opaquely.
    QImage *WritableImage() const;
    // Draws with the painter: `draw` with the brush and no pen, unsmoothed,
    // or with the pen and no brush.
    template <typename Draw>
    void WithBrush(Draw draw);
    template <typename Draw>
    void WithPen(Draw draw);
    // Writes the polygon as spans if the canvas may and the writer can;
    // false if it wrote nothing.
    bool SpansFill(const QPointF *points, int count, render::TColor color);
    // Writes the lines as spans in a pen of `width` and `color` if the canvas
    // may; returns those left for the painter.
    QVarLengthArray<QLine, 8> SpansLines(const QLine *lines, int count, int width, render::TColor color,
                                         bool squareEnds);

    QPainter *m_painter = nullptr;
    QTransform m_transform; // the painter's own, under the turns of text
    bool m_antialiased = false;
    bool m_writesSpans = true;
    // For this paint: the painter's image if the canvas may write into it
    // (WritableImage()), and a writer of spans into it if shapes may be
    // written so, untransformed and unsmoothed.
    QImage *m_writable = nullptr;
    std::optional<SpanWriter> m_spans;
    SpanCache m_spanCache;
    // What the painter holds, so that unchanged state is not set again.
    bool m_penApplied = false;
    int m_appliedPenWidth = 0;
    render::TColor m_appliedPenColor = 0;
    bool m_brushApplied = false;
    render::TColor m_appliedBrushColor = 0;
    render::TBrushStyle m_appliedBrushStyle = render::TBrushStyle::bsSolid;
    QVarLengthArray<QLine, 80> m_lines;
    // The pixels that the last rectangle filled in one colour, with nothing
    // drawn since: a fill in that colour within them would change none.
    QRect m_plain;
    render::TColor m_plainColor = 0;
    // The glyphs of the last texts measured or written, with the faces they
    // were set in, kept between paints: every paint measures its twelve
    // labels again, and from 2,200 dpi Qt keeps no glyph of theirs.
    struct KeptGlyphs {
        std::string Text;
        QRawFont Font;
        std::unique_ptr<Glyphs> Run;
    };
    std::array<KeptGlyphs, 16> m_glyphs;
    std::size_t m_nextGlyphs = 0; // the next to go
    // The face of the last font made in this paint, with its record made
    // upright: fonts that differ from it in their turn alone share it, so
    // that Qt resolves a label font once per paint, not once per label.
    std::optional<std::pair<render::LOGFONT, QtFace>> m_lastFace;
    // Text cells kept between paints, upright and turned: the labels come at
    // the same angles on every paint with the dial still, and at every
    // heading the dial was turned to before. Room for the compass's twelve
    // labels twice over upright, and four times turned, at any resolution.
    CellCache<UprightCell> m_uprightCells{24, LabelCellBytes(PixelsPerInch())};
    CellCache<TurnedCell> m_turnedCells{48, LabelCellBytes(PixelsPerInch())};
};
