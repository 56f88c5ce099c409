// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "QtCanvas.h"

#include "Colors.h"
#include "Extended.h"
#include "SpanWriter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// A plain 0xBBGGRR value as an opaque pixel, as Colors::FromBgr(color).rgba().
QRgb OpaquePixel(render::TColor color)
{
    return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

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
    // Hinted as fontconfig's default hints, whatever the program's scaling:
    // Qt leaves the hinting out where its own scale factors are set
    // (QT_SCREEN_SCALE_FACTORS), which would change every label's pixels.
    font.setHintingPreference(QFont::PreferVerticalHinting);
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
    // Text cells are the only images the canvas draws, filtered where the
    // painter scales them.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_transform = m_painter->worldTransform();
    m_writable = WritableImage();
    m_spans.reset();
    if (m_writable && m_writesSpans && !m_antialiased && m_painter->deviceTransform().type() == QTransform::TxNone)
        m_spans.emplace(*m_writable);
    m_plain = QRect();
    m_penApplied = false;
    m_brushApplied = false;
    m_lastFace.reset();
}

void QtCanvas::End()
{
    if (m_painter)
        FlushLines();
    if (m_spans)
        m_spanCache.EndPaint();
    m_painter = nullptr;
    m_writable = nullptr;
    m_spans.reset();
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
    // In the pen they were held back in, which the painter still has.
    const QVarLengthArray<QLine, 8> left = SpansLines(m_lines.constData(), static_cast<int>(m_lines.size()),
                                                      m_appliedPenWidth, m_appliedPenColor, false);
    if (!left.isEmpty())
        m_painter->drawLines(left.constData(), static_cast<int>(left.size()));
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

bool QtCanvas::SpansFill(const QPointF *points, int count, render::TColor color)
{
    if (!m_spans)
        return false;
    FlushLines();
    return m_spanCache.FillPolygon(*m_spans, points, count, OpaquePixel(color));
}

QVarLengthArray<QLine, 8> QtCanvas::SpansLines(const QLine *lines, int count, int width, render::TColor color,
                                               bool squareEnds)
{
    QVarLengthArray<QLine, 8> left;
    // A pen of a pixel or less is Qt's cosmetic one, drawn another way.
    if (!m_spans || width <= 1)
        left.append(lines, count);
    else
        m_spanCache.Lines(*m_spans, lines, count, width, squareEnds, OpaquePixel(color), left);
    return left;
}

template <typename Draw>
void QtCanvas::WithBrush(Draw draw)
{
    FlushLines();
    ApplyPenAndBrush();
    // The pen covers the edge of the fill, so only the outline is smoothed:
    // smoothing the whole of a large fill costs several times as much.
    const QPen pen = m_painter->pen();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setPen(Qt::NoPen);
    draw();
    m_painter->setPen(pen);
    m_painter->setRenderHint(QPainter::Antialiasing, m_antialiased);
}

template <typename Draw>
void QtCanvas::WithPen(Draw draw)
{
    FlushLines();
    ApplyPenAndBrush();
    const QBrush brush = m_painter->brush();
    m_painter->setBrush(Qt::NoBrush);
    draw();
    m_painter->setBrush(brush);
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
    FlushLines();
    const QRectF box = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    const QPointF c = box.center();
    const qreal a = box.width() / 2;
    const qreal b = box.height() / 2;
    const qreal pen = std::max(1, PenWidth());
    // Qt fills an ellipse through its general path filler, which costs about
    // as much as the whole outline. The pen reaches half its width inside the
    // curve, so a polygon inscribed in it, nowhere further from the curve than
    // a quarter of the pen, fills every pixel that the pen leaves.
    if (BrushStyle() == render::TBrushStyle::bsSolid) {
        QPolygonF inside;
        if (!AppendEllipse(inside, c, a, b, pen / 4, false)) {
            WithBrush([&] { m_painter->drawEllipse(box); });
        } else if (BrushColor() == m_plainColor && m_plain.contains(inside.boundingRect().toAlignedRect())) {
            // On the face it lies in, a fill of the face's colour changes no
            // pixel.
        } else if (!SpansFill(inside.constData(), static_cast<int>(inside.size()), BrushColor())) {
            WithBrush([&] { m_painter->drawConvexPolygon(inside); });
        }
    }
    m_plain = QRect();
    // Unsmoothed, a circle's pen is the ring between two circles half the pen
    // either side of it, as a polygon a quarter of a pixel inside each: the
    // band stays wider than a pixel and shifts by less than half of one, so
    // the aliased raster closes it all round with half the corners of a
    // tighter fit. Cheaper than Qt's stroke, which flattens curves on both
    // sides and joins them.
    QPolygonF ring;
    const auto makeRing = [&] {
        if (m_antialiased || a != b || !AppendEllipse(ring, c, a + pen / 2, b + pen / 2, 1.0 / 4, true))
            return false;
        // Both loops closed, the step from one to the other and back is the
        // same edge twice, which the odd-even rule cancels.
        if (a > pen / 2)
            AppendEllipse(ring, c, a - pen / 2, b - pen / 2, 1.0 / 4, true);
        return true;
    };
    // Its spans are kept by the circle and the pen that make the polygon, so
    // that a paint that finds them makes none.
    if (m_spans && !m_antialiased && a == b) {
        const qreal circle[] = {c.x(), c.y(), a, pen};
        const QRgb color = OpaquePixel(PenColor());
        const std::string key = SpanCache::Key(SpanCache::Kind::Ring, *m_spans, color, 0, circle, sizeof circle);
        if (m_spanCache.Draw(*m_spans, key, color, [&] {
                return makeRing() && m_spans->FillPolygon(ring.constData(), static_cast<int>(ring.size()), color);
            }))
            return;
    }
    if (ring.isEmpty() && !makeRing()) {
        WithPen([&] { m_painter->drawEllipse(box); });
        return;
    }
    WithPen([&] {
        const QPen saved = m_painter->pen();
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(saved.color());
        m_painter->drawPolygon(ring, Qt::OddEvenFill);
        m_painter->setBrush(Qt::NoBrush);
        m_painter->setPen(saved);
    });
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
    FlushLines();
    m_plain = QRect();
    QVarLengthArray<QPoint, 8> q;
    QVarLengthArray<QPointF, 8> f;
    for (const render::TPoint &p : points) {
        q.append(QPoint(p.X, p.Y));
        f.append(QPointF(p.X, p.Y));
    }
    const int n = static_cast<int>(q.size());
    if (BrushStyle() == render::TBrushStyle::bsSolid && !SpansFill(f.constData(), n, BrushColor()))
        WithBrush([&] { m_painter->drawPolygon(q.constData(), n); }); // odd-even
    if (m_antialiased || n < 2) {
        WithPen([&] { m_painter->drawPolygon(q.constData(), n); });
        return;
    }
    // The edges as separate lines with square ends, each reaching half the
    // pen past its corners: Qt rasterizes such lines directly, where a joined
    // outline goes through the stroker at twice the cost. The square ends
    // cover the corners as the joins would, to a pixel.
    QVarLengthArray<QLine, 8> all;
    for (int i = 0; i < n; ++i)
        all.append(QLine(q[i], q[(i + 1) % n]));
    const QVarLengthArray<QLine, 8> edges = SpansLines(all.constData(), n, PenWidth(), PenColor(), true);
    if (edges.isEmpty())
        return;
    WithPen([&] {
        const QPen pen = m_painter->pen();
        QPen square = pen;
        square.setCapStyle(Qt::SquareCap);
        m_painter->setPen(square);
        m_painter->drawLines(edges.constData(), static_cast<int>(edges.size()));
        m_painter->setPen(pen);
    });
}

int QtCanvas::TextWidth(std::string_view text)
{
    return qRound(GlyphsFor(CurrentFont().Face(), text).Advance());
}

const QtCanvas::Glyphs &QtCanvas::GlyphsFor(const QtFace &face, std::string_view text)
{
    for (const KeptGlyphs &kept : m_glyphs)
        if (kept.Run && kept.Text == text && kept.Font == face.Raw)
            return *kept.Run;
    KeptGlyphs &kept = m_glyphs[m_nextGlyphs];
    m_nextGlyphs = (m_nextGlyphs + 1) % m_glyphs.size();
    kept = {std::string(text), face.Raw, std::make_unique<Glyphs>(face.Raw, Latin1(text))};
    return *kept.Run;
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
    const bool solid = BrushStyle() == render::TBrushStyle::bsSolid;
    CellKey key{std::string(text), font.Record(), FontColor(), solid ? BrushColor() : 0, solid, m_antialiased, 0};
    key.Upright.lfEscapement = 0;
    key.Upright.lfOrientation = 0;
    // Tenths of a degree, counterclockwise on the screen, where Qt's angles
    // turn clockwise, y growing downwards. The remainder drops whole turns.
    const int tenths = font.Record().lfEscapement % 3600;

    const QTransform device = m_painter->deviceTransform();
    if (device.type() <= QTransform::TxTranslate && device.dx() == std::trunc(device.dx()) &&
        device.dy() == std::trunc(device.dy())) {
        const QPoint offset(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
        const QPoint origin = QPoint(x, y) + offset;
        CellKey turnedKey = key;
        turnedKey.Tenths = tenths;
        // Only what lands in the image is turned and kept.
        const QRect wanted = m_writable ? m_writable->rect().translated(-origin) : TurnedCell::Everywhere;
        const TurnedCell *turned = m_turnedCells.Find(turnedKey, [&](const TurnedCell &t) { return t.Holds(wanted); });
        if (!turned) {
            const UprightCell &cell = UprightFor(key, face, text);
            if (cell.Image.isNull())
                return;
            turned = &m_turnedCells.Add(std::move(turnedKey),
                                        TurnedCell(cell.Image, cell.Varied, cell.TopLeft, tenths, wanted));
        }
        if (m_writable)
            turned->Put(*m_writable, origin);
        else
            m_painter->drawImage(origin + turned->Offset() - offset, turned->Image());
        return;
    }

    const UprightCell &cell = UprightFor(key, face, text);
    if (cell.Image.isNull())
        return;
    QTransform turn = QTransform::fromTranslate(x, y);
    turn.rotate(-tenths / 10.0);
    m_painter->setWorldTransform(turn * m_transform);
    // The filtering smooths the glyphs, and the clear border if there is one.
    if (m_antialiased)
        m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->drawImage(cell.TopLeft, cell.Image, QRect(1, 1, cell.Image.width() - 2, cell.Image.height() - 2));
    if (m_antialiased)
        m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setWorldTransform(m_transform);
}

const UprightCell &QtCanvas::UprightFor(const CellKey &key, const QtFace &face, std::string_view text)
{
    if (const UprightCell *kept = m_uprightCells.Find(key))
        return *kept;
    const Glyphs &glyphs = GlyphsFor(face, text);

    // The cell in the text's own frame, (x, y) at its top-left; the ink may
    // reach past it.
    const QRect cell(0, 0, qRound(glyphs.Advance()), face.Height);
    QRectF inkArea;
    for (int i = 0; i < glyphs.Count(); ++i)
        inkArea |= face.Raw.boundingRect(glyphs.Indexes()[i]).translated(glyphs.Positions()[i] + QPointF(0, face.Ascent));
    const QRect ink = inkArea.toAlignedRect();
    // Unsmoothed, a solid cell that holds all the ink is drawn as an opaque
    // image of the cell alone: its edges fall on whole pixels as a filled
    // shape's do. Else a clear pixel all round lets the filtering smooth the
    // cell's edges too.
    const bool opaque = key.Solid && !key.Antialiased && (ink.isEmpty() || cell.contains(ink));
    const QRect area = opaque ? cell : cell.united(ink).adjusted(-1, -1, 1, 1);
    UprightCell made{QImage(), area.topLeft(), QRect()};
    if (!area.isEmpty()) {
        made.Image = QImage(area.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        if (!opaque)
            made.Image.fill(Qt::transparent);
        QPainter p(&made.Image);
        if (key.Solid)
            p.fillRect(cell.translated(-area.topLeft()), Colors::FromBgr(key.BrushColor));
        QGlyphRun run;
        run.setRawFont(face.Raw);
        run.setRawData(glyphs.Indexes(), glyphs.Positions(), glyphs.Count());
        run.setUnderline(face.Font.underline());
        run.setStrikeOut(face.Font.strikeOut());
        p.setPen(Colors::FromBgr(key.FontColor));
        p.drawGlyphRun(QPointF(0, face.Ascent) - area.topLeft(), run);
        p.end();
        made.Varied = TurnedCell::Varied(made.Image);
        made.Image = TurnedCell::Padded(made.Image);
    }
    return m_uprightCells.Add(key, std::move(made));
}

QImage *QtCanvas::WritableImage() const
{
    QPaintDevice *device = m_painter->device();
    if (device->devType() != QInternal::Image || m_painter->paintEngine()->type() != QPaintEngine::Raster ||
        m_painter->paintEngine()->paintDevice() != device || m_painter->hasClipping() ||
        m_painter->compositionMode() != QPainter::CompositionMode_SourceOver || m_painter->opacity() != 1.0)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format format = image->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}
