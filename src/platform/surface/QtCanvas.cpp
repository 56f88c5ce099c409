// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "QtCanvas.h"

#include "Colors.h"
#include "Extended.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QFont FontFor(const render::LOGFONT &r)
{
    QFont font(QString::fromLatin1(r.lfFaceName, static_cast<qsizetype>(strnlen(r.lfFaceName, sizeof r.lfFaceName))));
    if (r.lfHeight < 0) {
        font.setPixelSize(-r.lfHeight); // the character (em) height
    } else if (r.lfHeight > 0) {
        // The cell height, ascent plus descent: scale the em to fit it.
        font.setPixelSize(r.lfHeight);
        const QFontMetricsF m(font);
        const qreal cell = m.ascent() + m.descent();
        if (cell > 0)
            font.setPixelSize(std::max(1, qRound(qreal(r.lfHeight) * r.lfHeight / cell)));
    }
    font.setWeight(static_cast<QFont::Weight>(r.lfWeight == 0 ? QFont::Normal : std::clamp(r.lfWeight, 1, 1000)));
    font.setItalic(r.lfItalic != 0);
    font.setUnderline(r.lfUnderline != 0);
    font.setStrikeOut(r.lfStrikeOut != 0);
    return font;
}

} // namespace

// The text's glyphs and their pen positions along the baseline from 0, each
// glyph set at the sum of the advances before it, with no kerning.
class QtCanvas::Glyphs {
public:
    Glyphs(const QRawFont &raw, const QString &text)
    {
        int n = static_cast<int>(text.size());
        m_indexes.resize(n);
        if (!raw.glyphIndexesForChars(text.constData(), n, m_indexes.data(), &n))
            n = 0; // no usable font: nothing to set
        m_indexes.resize(n);
        m_positions.resize(n);
        raw.advancesForGlyphIndexes(m_indexes.constData(), m_positions.data(), n, QRawFont::SeparateAdvances);
        for (QPointF &p : m_positions) {
            const qreal advance = p.x();
            p = QPointF(m_advance, 0);
            m_advance += advance;
        }
    }

    int Count() const { return static_cast<int>(m_indexes.size()); }
    const quint32 *Indexes() const { return m_indexes.constData(); }
    const QPointF *Positions() const { return m_positions.constData(); }
    qreal Advance() const { return m_advance; }

private:
    QVarLengthArray<quint32, 16> m_indexes;
    QVarLengthArray<QPointF, 16> m_positions;
    qreal m_advance = 0;
};

QtFace::QtFace(const render::LOGFONT &record)
    : Font(FontFor(record)), Raw(QRawFont::fromFont(Font)), Height(qRound(Raw.ascent() + Raw.descent())),
      Ascent(qRound(Raw.ascent()))
{
}

QtCanvas::QtCanvas(int pixelsPerInch) : CanvasBase(pixelsPerInch) {}
QtCanvas::~QtCanvas() = default;

void QtCanvas::Begin(QPainter &painter)
{
    m_painter = &painter;
    m_painter->setRenderHint(QPainter::Antialiasing, m_antialiased);
    // Turned text is the only image the canvas draws.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_transform = m_painter->worldTransform();
    m_plain = QRect();
    m_penApplied = false;
    m_brushApplied = false;
    m_lastFace.reset();
}

void QtCanvas::End()
{
    if (m_painter)
        FlushLines();
    if (m_cellPainter.isActive())
        m_cellPainter.end();
    m_glyphs.reset();
    m_painter = nullptr;
    m_lastFace.reset();
}

void QtCanvas::SetFontHandle(std::unique_ptr<render::Font> font)
{
    // Every font object the canvas holds is a QtFont; one made elsewhere is
    // made again from its record, brought into range.
    if (font && !dynamic_cast<const QtFont *>(font.get()))
        font = CreateFontIndirect(font->Record());
    CanvasBase::SetFontHandle(std::move(font));
}

std::unique_ptr<render::Font> QtCanvas::MakeFont(const render::LOGFONT &record)
{
    // Label fonts differ in their turn alone, and share one face per paint.
    render::LOGFONT upright = record;
    upright.lfEscapement = 0;
    upright.lfOrientation = 0;
    if (!m_lastFace || std::memcmp(&m_lastFace->first, &upright, sizeof upright) != 0)
        m_lastFace.emplace(upright, QtFace(upright));
    return std::make_unique<QtFont>(record, m_lastFace->second);
}

const QtFont &QtCanvas::CurrentFont()
{
    return static_cast<const QtFont &>(FontHandle());
}

bool QtCanvas::PenApplied() const
{
    return m_penApplied && PenWidth() == m_appliedPenWidth && PenColor() == m_appliedPenColor;
}

void QtCanvas::ApplyPenAndBrush()
{
    if (!PenApplied()) {
        FlushLines();
        m_penApplied = true;
        m_appliedPenWidth = PenWidth();
        m_appliedPenColor = PenColor();
        // A width of 0 is one pixel, as a width of 1.
        m_painter->setPen(QPen(Colors::FromBgr(m_appliedPenColor), std::max(0, m_appliedPenWidth), Qt::SolidLine,
                               Qt::FlatCap, Qt::RoundJoin));
    }
    if (!m_brushApplied || BrushColor() != m_appliedBrushColor || BrushStyle() != m_appliedBrushStyle) {
        m_brushApplied = true;
        m_appliedBrushColor = BrushColor();
        m_appliedBrushStyle = BrushStyle();
        if (m_appliedBrushStyle == render::TBrushStyle::bsSolid)
            m_painter->setBrush(Colors::FromBgr(m_appliedBrushColor));
        else
            m_painter->setBrush(Qt::NoBrush);
    }
}

void QtCanvas::FlushLines()
{
    if (m_lines.isEmpty())
        return;
    m_painter->drawLines(m_lines.constData(), static_cast<int>(m_lines.size()));
    m_lines.clear();
}

void QtCanvas::DrawLine(render::TPoint from, render::TPoint to)
{
    if (!m_painter)
        return;
    ApplyPenAndBrush();
    m_lines.append(QLine(from.X, from.Y, to.X, to.Y));
    m_plain = QRect();
}

template <typename Fill, typename Outline>
void QtCanvas::FillThenOutline(Fill fill, Outline outline)
{
    FlushLines();
    ApplyPenAndBrush();
    const QPen pen = m_painter->pen();
    const QBrush brush = m_painter->brush();
    // The pen covers the edge of the fill, so only the outline is smoothed:
    // smoothing the whole of a large fill costs several times as much.
    if (brush.style() != Qt::NoBrush) {
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setPen(Qt::NoPen);
        fill();
        m_painter->setPen(pen);
        m_painter->setRenderHint(QPainter::Antialiasing, m_antialiased);
    }
    m_painter->setBrush(Qt::NoBrush);
    outline();
    m_painter->setBrush(brush);
    m_plain = QRect();
}

void QtCanvas::Rectangle(const render::TRect &r)
{
    if (!m_painter)
        return;
    FlushLines();
    // The pen centred on the edges with square corners, as four bands, and
    // the brush inside them: the pixels a stroked outline covers, drawn as
    // plain fills.
    const QRectF box = QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized();
    const qreal pen = std::max(1, PenWidth());
    const QMarginsF half(pen / 2, pen / 2, pen / 2, pen / 2);
    const QRectF outer = box.marginsAdded(half);
    const QRectF inner = box.marginsRemoved(half);
    m_plain = QRect();
    if (BrushStyle() == render::TBrushStyle::bsSolid && inner.isValid()) {
        m_painter->fillRect(inner, Colors::FromBgr(BrushColor()));
        // The pixels wholly inside, whatever the pen's half.
        m_plain = QRect(QPoint(qCeil(inner.left()), qCeil(inner.top())),
                        QPoint(qFloor(inner.right()) - 1, qFloor(inner.bottom()) - 1));
        m_plainColor = BrushColor();
    }
    const QColor color = Colors::FromBgr(PenColor());
    const qreal side = std::max(0.0, outer.height() - 2 * pen);
    m_painter->fillRect(QRectF(outer.left(), outer.top(), outer.width(), pen), color);
    m_painter->fillRect(QRectF(outer.left(), outer.bottom() - pen, outer.width(), pen), color);
    m_painter->fillRect(QRectF(outer.left(), outer.top() + pen, pen, side), color);
    m_painter->fillRect(QRectF(outer.right() - pen, outer.top() + pen, pen, side), color);
}

void QtCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!m_painter)
        return;
    const QRectF box = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    const QPointF c = box.center();
    const qreal a = box.width() / 2;
    const qreal b = box.height() / 2;
    const qreal pen = std::max(1, PenWidth());
    // Qt fills an ellipse through its general path filler, which costs about
    // as much as the whole outline. The pen reaches half its width inside the
    // curve, so a polygon inscribed in it, nowhere further from the curve than
    // a quarter of the pen, fills every pixel that the pen leaves.
    auto fill = [&] {
        QPolygonF inside;
        if (!AppendEllipse(inside, c, a, b, pen / 4, false)) {
            m_painter->drawEllipse(box);
            return;
        }
        // On the face it lies in, a fill of the face's colour changes no
        // pixel.
        if (BrushColor() == m_plainColor && m_plain.contains(inside.boundingRect().toAlignedRect()))
            return;
        m_painter->drawConvexPolygon(inside);
    };
    // Unsmoothed, a circle's pen is the ring between two circles half the pen
    // either side of it, as a polygon a quarter of a pixel inside each: the
    // band stays wider than a pixel and shifts by less than half of one, so
    // the aliased raster closes it all round with half the corners of a
    // tighter fit. Cheaper than Qt's stroke, which flattens curves on both
    // sides and joins them.
    auto outline = [&] {
        QPolygonF ring;
        if (m_antialiased || a != b || !AppendEllipse(ring, c, a + pen / 2, b + pen / 2, 1.0 / 4, true)) {
            m_painter->drawEllipse(box);
            return;
        }
        const QPen saved = m_painter->pen();
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(saved.color());
        // Both loops closed, the step from one to the other and back is the
        // same edge twice, which the odd-even rule cancels.
        if (a > pen / 2)
            AppendEllipse(ring, c, a - pen / 2, b - pen / 2, 1.0 / 4, true);
        m_painter->drawPolygon(ring, Qt::OddEvenFill);
        m_painter->setBrush(Qt::NoBrush);
        m_painter->setPen(saved);
    };
    FillThenOutline(fill, outline);
}

bool QtCanvas::AppendEllipse(QPolygonF &polygon, QPointF c, qreal a, qreal b, qreal tolerance, bool closed)
{
    // Chords that turn by `step` lie at most r (1 - cos(step / 2)) inside an
    // ellipse whose larger half-axis is r.
    const qreal r = std::max({a, b, tolerance});
    const qreal step = 2 * std::acos(1 - tolerance / r);
    const int sides = std::max(8, static_cast<int>(std::ceil(2 * M_PI / step)));
    if (sides > 2048)
        return false;
    // The points turn by one step each, as a unit vector rotated by
    // multiplication, which stays within rounding of the exact ones.
    const qreal cs = std::cos(2 * M_PI / sides);
    const qreal sn = std::sin(2 * M_PI / sides);
    qreal u = 1;
    qreal v = 0;
    polygon.reserve(polygon.size() + sides + 1);
    for (int i = 0; i < sides; ++i) {
        polygon.append(QPointF(c.x() + a * u, c.y() + b * v));
        const qreal next = u * cs - v * sn;
        v = u * sn + v * cs;
        u = next;
    }
    if (closed)
        polygon.append(polygon[polygon.size() - sides]);
    return true;
}

void QtCanvas::Polygon(std::span<const render::TPoint> points)
{
    if (!m_painter)
        return;
    QVarLengthArray<QPoint, 8> q;
    for (const render::TPoint &p : points)
        q.append(QPoint(p.X, p.Y));
    const int n = static_cast<int>(q.size());
    auto outline = [&] {
        if (m_antialiased || n < 2) {
            m_painter->drawPolygon(q.constData(), n);
            return;
        }
        // The edges as separate lines with square ends, each reaching half
        // the pen past its corners: Qt rasterizes such lines directly, where a
        // joined outline goes through the stroker at twice the cost. The
        // square ends cover the corners as the joins would, to a pixel.
        QVarLengthArray<QLine, 8> edges;
        for (int i = 0; i < n; ++i)
            edges.append(QLine(q[i], q[(i + 1) % n]));
        const QPen pen = m_painter->pen();
        QPen square = pen;
        square.setCapStyle(Qt::SquareCap);
        m_painter->setPen(square);
        m_painter->drawLines(edges.constData(), static_cast<int>(edges.size()));
        m_painter->setPen(pen);
    };
    FillThenOutline([&] { m_painter->drawPolygon(q.constData(), n); }, outline); // odd-even
}

int QtCanvas::TextWidth(std::string_view text)
{
    return qRound(GlyphsFor(CurrentFont().Face(), text).Advance());
}

const QtCanvas::Glyphs &QtCanvas::GlyphsFor(const QtFace &face, std::string_view text)
{
    if (!m_glyphs || m_glyphsText != text || m_glyphsFont != face.Raw) {
        m_glyphs = std::make_unique<Glyphs>(face.Raw, Latin1(text));
        m_glyphsText = text;
        m_glyphsFont = face.Raw;
    }
    return *m_glyphs;
}

int QtCanvas::TextHeight(std::string_view)
{
    return CurrentFont().Face().Height;
}

void QtCanvas::DrawText(int x, int y, std::string_view text, const render::Font &font)
{
    if (!m_painter)
        return;
    FlushLines();
    m_plain = QRect();
    const QtFace &face = static_cast<const QtFont &>(font).Face();
    const Glyphs &glyphs = GlyphsFor(face, text);

    // The cell in the text's own frame, (x, y) at its top-left; the ink may
    // reach past it.
    const QRect cell(0, 0, qRound(glyphs.Advance()), face.Height);
    QRectF inkArea;
    for (int i = 0; i < glyphs.Count(); ++i)
        inkArea |= face.Raw.boundingRect(glyphs.Indexes()[i]).translated(glyphs.Positions()[i] + QPointF(0, face.Ascent));
    const QRect ink = inkArea.toAlignedRect();
    const bool solid = BrushStyle() == render::TBrushStyle::bsSolid;
    // Unsmoothed, a solid cell that holds all the ink is drawn as an opaque
    // image of the cell alone: its edges fall on whole pixels as a filled
    // shape's do, and Qt blends an opaque image almost twice as fast. Else a
    // clear pixel all round lets the filtering smooth the cell's edges too.
    const bool opaque = solid && !m_antialiased && (ink.isEmpty() || cell.contains(ink));
    const QRect area = opaque ? cell : cell.united(ink).adjusted(-1, -1, 1, 1);
    if (area.isEmpty())
        return;
    const QRect scratch(QPoint(0, 0), area.size());
    QPainter &p = CellPainter(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied, area.size());
    if (!opaque) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(scratch, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (solid)
        p.fillRect(cell.translated(-area.topLeft()), Colors::FromBgr(BrushColor()));
    QGlyphRun run;
    run.setRawFont(face.Raw);
    run.setRawData(glyphs.Indexes(), glyphs.Positions(), glyphs.Count());
    run.setUnderline(face.Font.underline());
    run.setStrikeOut(face.Font.strikeOut());
    p.setPen(Colors::FromBgr(FontColor()));
    p.drawGlyphRun(QPointF(0, face.Ascent) - area.topLeft(), run);

    // Tenths of a degree, counterclockwise on the screen, where Qt's angles
    // turn clockwise, y growing downwards. The remainder drops whole turns.
    const int tenths = font.Record().lfEscapement % 3600;
    const QImage &drawn = *static_cast<QImage *>(p.device());
    const QTransform device = m_painter->deviceTransform();
    if (tenths != 0 && device.type() <= QTransform::TxTranslate && device.dx() == std::trunc(device.dx()) &&
        device.dy() == std::trunc(device.dy())) {
        const QPoint offset(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
        const QPoint at = DrawTurned(drawn, scratch, area.topLeft(), QPoint(x, y) + offset, tenths);
        m_painter->drawImage(at - offset, m_turnedCell, QRect(QPoint(0, 0), m_turnedSize));
        return;
    }
    QTransform turn = QTransform::fromTranslate(x, y);
    turn.rotate(-tenths / 10.0);
    m_painter->setWorldTransform(turn * m_transform);
    // The filtering smooths the glyphs, and the clear border if there is one.
    if (m_antialiased)
        m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->drawImage(area.topLeft(), drawn, scratch);
    if (m_antialiased)
        m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setWorldTransform(m_transform);
}

namespace {

// Narrows [from, to) to the x where low <= start + step x < high.
void Within(std::int64_t start, std::int64_t step, std::int64_t low, std::int64_t high, int &from, int &to)
{
    // The least x with start + step x >= bound, for step > 0.
    const auto reach = [](std::int64_t bound, std::int64_t start, std::int64_t step) {
        const std::int64_t d = bound - start;
        return d > 0 ? (d + step - 1) / step : -(-d / step);
    };
    std::int64_t first, last; // first <= x < last
    if (step > 0) {
        first = reach(low, start, step);
        last = reach(high, start, step);
    } else if (step < 0) {
        first = reach(-high + 1, -start, -step);
        last = reach(-low + 1, -start, -step);
    } else {
        first = low <= start && start < high ? from : to;
        last = to;
    }
    from = static_cast<int>(std::clamp<std::int64_t>(first, from, to));
    to = static_cast<int>(std::clamp<std::int64_t>(last, from, to));
}

} // namespace

QPoint QtCanvas::DrawTurned(const QImage &cell, QRect part, QPoint topLeft, QPoint origin, int tenths)
{
    // The turn as 16.16 fixed-point cosine and sine, from the drawing's own
    // sine and cosine: the same on every processor, where Qt's filtering of
    // a turned image is not (its SSE2 and NEON code round differently).
    const render::SinCos turn = render::SinCosOf(-tenths * render::PiOver180 / 10);
    const std::int64_t c = render::RoundHalfEven(turn.Cos * 65536);
    const std::int64_t s = render::RoundHalfEven(turn.Sin * 65536);
    const int w = part.width();
    const int h = part.height();

    // The turned cell's bounds about the origin, a pixel wider all round
    // than its corners.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const QPoint corner : {topLeft, topLeft + QPoint(w, 0), topLeft + QPoint(0, h), topLeft + QPoint(w, h)}) {
        const int u = static_cast<int>((c * corner.x() - s * corner.y()) >> 16);
        const int v = static_cast<int>((s * corner.x() + c * corner.y()) >> 16);
        left = std::min(left, u - 1);
        right = std::max(right, u + 2);
        top = std::min(top, v - 1);
        bottom = std::max(bottom, v + 2);
    }
    m_turnedSize = QSize(right - left, bottom - top);
    if (m_turnedCell.width() < m_turnedSize.width() || m_turnedCell.height() < m_turnedSize.height())
        m_turnedCell = QImage(std::max(m_turnedCell.width(), m_turnedSize.width()),
                              std::max(m_turnedCell.height(), m_turnedSize.height()),
                              QImage::Format_ARGB32_Premultiplied);

    // Each pixel's centre taken back into the cell, in units of 2^-17 pixel;
    // inside it, the four nearest cell pixels weighed by sixteenths,
    // its edge pixels repeated outward; outside it, nothing. An opaque
    // cell's pixels stay opaque, a clear one's premultiplied.
    constexpr std::int64_t Pixel = 131072;
    const std::int64_t uLow = topLeft.x() * Pixel, uHigh = uLow + w * Pixel;
    const std::int64_t vLow = topLeft.y() * Pixel, vHigh = vLow + h * Pixel;
    const uchar *bits = cell.constBits();
    const qsizetype stride = cell.bytesPerLine();
    const qsizetype pitch = stride / qsizetype{sizeof(QRgb)};
    const QRgb *first = reinterpret_cast<const QRgb *>(bits + part.top() * stride) + part.left();
    const auto line = [&](int j) {
        return reinterpret_cast<const QRgb *>(bits + (part.top() + std::clamp(j, 0, h - 1)) * stride) + part.left();
    };
    for (int y = 0; y < m_turnedSize.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(m_turnedCell.scanLine(y));
        const std::int64_t dx = 2 * left + 1;
        const std::int64_t dy = 2 * (top + y) + 1;
        const std::int64_t u0 = c * dx + s * dy;
        const std::int64_t v0 = c * dy - s * dx;
        int from = 0, to = m_turnedSize.width();
        Within(u0, 2 * c, uLow, uHigh, from, to);
        Within(v0, -2 * s, vLow, vHigh, from, to);
        std::fill(row, row + std::max(from, 0), QRgb{0});
        for (int x = from; x < to; ++x) {
            const std::int64_t tu = u0 + 2 * c * x - uLow - Pixel / 2; // from the first pixel's centre
            const std::int64_t tv = v0 - 2 * s * x - vLow - Pixel / 2;
            const int i = static_cast<int>(tu >> 17), j = static_cast<int>(tv >> 17);
            QRgb p00, p10, p01, p11;
            if (static_cast<unsigned>(i) < static_cast<unsigned>(w - 1) &&
                static_cast<unsigned>(j) < static_cast<unsigned>(h - 1)) {
                const QRgb *upper = first + j * pitch + i;
                p00 = upper[0], p10 = upper[1], p01 = upper[pitch], p11 = upper[pitch + 1];
            } else {
                const QRgb *upper = line(j), *lower = line(j + 1);
                const int i0 = std::max(i, 0), i1 = std::min(i + 1, w - 1);
                p00 = upper[i0], p10 = upper[i1], p01 = lower[i0], p11 = lower[i1];
            }
            if (p00 == p10 && p00 == p01 && p00 == p11) { // most of a cell is its brush
                row[x] = p00;
                continue;
            }
            const unsigned fx = static_cast<unsigned>(tu >> 13) & 15, fy = static_cast<unsigned>(tv >> 13) & 15;
            // In sixteenths each way; two channels at a time, 16 bits apart:
            // the weights sum to 256, so each rounded sum fits its lane.
            const unsigned w00 = (16 - fx) * (16 - fy), w10 = fx * (16 - fy), w01 = (16 - fx) * fy, w11 = fx * fy;
            const auto mix = [&](int shift) {
                constexpr QRgb lanes = 0x00ff00ff;
                const QRgb sum = (p00 >> shift & lanes) * w00 + (p10 >> shift & lanes) * w10 +
                                 (p01 >> shift & lanes) * w01 + (p11 >> shift & lanes) * w11 + 0x00800080;
                return (sum >> 8 & lanes) << shift;
            };
            row[x] = mix(0) | mix(8);
        }
        std::fill(row + std::max(from, to), row + m_turnedSize.width(), QRgb{0});
    }
    return origin + QPoint(left, top);
}

QPainter &QtCanvas::CellPainter(QImage::Format format, QSize size)
{
    QImage &cell = format == QImage::Format_RGB32 ? m_opaqueCell : m_clearCell;
    const bool onCell = m_cellPainter.isActive() && m_cellPainter.device() == &cell;
    if (cell.width() < size.width() || cell.height() < size.height()) {
        if (onCell)
            m_cellPainter.end();
        cell = QImage(std::max(cell.width(), size.width()), std::max(cell.height(), size.height()), format);
    }
    if (!m_cellPainter.isActive() || m_cellPainter.device() != &cell) {
        if (m_cellPainter.isActive())
            m_cellPainter.end();
        m_cellPainter.begin(&cell);
    }
    return m_cellPainter;
}
