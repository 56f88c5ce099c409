// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "SpanWriter.h"

#include <QLineF>
#include <QRectF>
#include <QVarLengthArray>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Fixed point with 16 bits of fraction, in 64 bits: Qt's scan conversion
// steps edges in it, and so does this.
using Fixed = std::int64_t;
constexpr Fixed One = 1 << 16;

// Qt's raster engine stops converting outlines straight to its 16.16 grid
// beyond this, where it cuts them to the clip first.
constexpr qreal CoordinateLimit = (1 << 15) - 1;

// A real to 16.16, truncated, held within the range of an int's pixels.
Fixed ToFixed(qreal x)
{
    const qreal scaled = x * One;
    if (scaled > qreal(INT_MAX) * One)
        return Fixed(INT_MAX) * One;
    if (scaled < qreal(INT_MIN) * One)
        return Fixed(INT_MIN) * One;
    return static_cast<Fixed>(scaled);
}

// x / y, with ±1e20 for a division by zero: far outside every pixel, and
// still a number for what follows.
qreal Slope(qreal x, qreal y)
{
    if (y == 0)
        return x > 0 ? 1e20 : -1e20;
    return x / y;
}

// Whether two coordinates lie within 1/64 pixel of each other, measured as
// the grid measures: the difference truncated.
bool SameOnGrid(qreal from, qreal to)
{
    return static_cast<int>((to - from) * 64.) == 0;
}

// std::floor to 1/64, without the library call that baseline x86-64 makes
// of it; the coordinates are well within 2^53.
qreal FloorToGrid(qreal v)
{
    const qreal scaled = v * 64;
    qreal whole = static_cast<qreal>(static_cast<std::int64_t>(scaled));
    if (whole > scaled)
        whole -= 1;
    return whole * (1 / qreal(64));
}

QPointF FloorToGrid(QPointF p)
{
    return QPointF(FloorToGrid(p.x()), FloorToGrid(p.y()));
}

// An axis-aligned rectangle of four corners, or of five with the first
// again: Qt fills those as rectangles, with their own rounding.
bool IsRectangle(const QPointF *p, int count)
{
    if (count != 4 && count != 5)
        return false;
    const bool corners = p[0].x() == p[3].x() && p[1].x() == p[2].x() && p[0].y() == p[1].y() &&
                         p[2].y() == p[3].y() && p[0].x() < p[2].x() && p[0].y() < p[2].y();
    return corners && (count == 4 || (p[0].x() == p[4].x() && p[0].y() == p[4].y()));
}

// A point on the outline grid of 1/64 pixel, rounded as Qt rounds it.
struct GridPoint {
    int X;
    int Y;
};

// An edge on the rows whose centres it crosses, top to bottom: X is where
// it crosses the top row's centre, half a pixel to the right, so that the
// pixel it truncates to is the first one whose centre lies right of the
// edge.
struct Edge {
    Fixed X;
    Fixed Step; // a row
    int Top;
    int Bottom;
};

} // namespace

SpanWriter::SpanWriter(QImage &image)
    : m_bits(const_cast<uchar *>(image.constBits())), m_stride(image.bytesPerLine()), m_width(image.width()),
      m_height(image.height())
{
}

void SpanWriter::Put(const std::vector<Span> &spans, QRgb color)
{
    for (const Span &s : spans)
        Write(m_bits + s.Offset, s.Count, color);
}

bool SpanWriter::FillPolygon(const QPointF *points, int count, QRgb color)
{
    if (Q_PROCESSOR_WORDSIZE != 8 || count < 3 || count > 0xffff || IsRectangle(points, count))
        return false;
    // Closed by its first point unless the last one is (nearly) that.
    const bool closing = points[count - 1] != points[0];
    QVarLengthArray<GridPoint, 256> grid;
    grid.reserve(count + 1);
    int minY = INT_MAX;
    int maxY = INT_MIN;
    qreal left = points[0].x();
    qreal right = left;
    qreal above = points[0].y();
    qreal below = above;
    for (int i = 0; i < count + closing; ++i) {
        const QPointF &p = points[i < count ? i : 0];
        if (!(std::abs(p.x()) < CoordinateLimit && std::abs(p.y()) < CoordinateLimit))
            return false;
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        above = std::min(above, p.y());
        below = std::max(below, p.y());
        grid.append({qRound(p.x() * 64), qRound(p.y() * 64)});
        minY = std::min(minY, grid.back().Y);
        maxY = std::max(maxY, grid.back().Y);
    }
    if (!(right - left < CoordinateLimit && below - above < CoordinateLimit))
        return false;
    // The rows whose centres lie within the outline, and within the image.
    const int firstRow = std::max(0, (minY + 32) >> 6);
    const int lastRow = std::min(m_height - 1, (maxY - 32) >> 6);
    if (firstRow > lastRow)
        return true;

    const Fixed rightEdge = Fixed(m_width) * One;
    QVarLengthArray<Edge, 256> edges;
    for (qsizetype i = 0; i + 1 < grid.size(); ++i) {
        GridPoint a = grid[i];
        GridPoint b = grid[i + 1];
        if (a.Y > b.Y)
            std::swap(a, b);
        const int top = std::max(firstRow, (a.Y + 32) >> 6);
        const int bottom = std::min(lastRow, (b.Y - 32) >> 6);
        if (top > bottom)
            continue;
        Fixed x = Fixed(a.X) * 1024 + One / 2;
        Fixed step = 0;
        if (a.X == b.X) {
            x = std::clamp<Fixed>(x, 0, rightEdge);
        } else {
            step = static_cast<Fixed>((b.X - a.X) / qreal(b.Y - a.Y) * 65536.);
            x += (step * (Fixed(top) * One + One / 2 - Fixed(a.Y) * 1024)) >> 16;
            // An edge that leaves the image sideways is cut to its edge;
            // one strictly inside from its first row to its last is not.
            const Fixed last = x + step * (bottom - top);
            if (!(0 < x && x < rightEdge && 0 < last && last < rightEdge))
                return false;
        }
        edges.append({x, step, top, bottom});
    }
    if (edges.isEmpty())
        return true;

    // The crossings of each row, as pixels: up to four, as a convex polygon
    // has two and a ring of two such loops four. Every edge is stepped
    // before a pixel is written, so that a polygon with more is left whole
    // to Qt.
    constexpr int PerRow = 4;
    const int rows = lastRow - firstRow + 1;
    QVarLengthArray<int, 5 * 512> buffer(qsizetype(rows) * (PerRow + 1));
    int *const counts = buffer.data();
    int *const crossings = counts + rows;
    std::fill_n(counts, rows, 0);
    for (const Edge &e : edges) {
        Fixed x = e.X;
        for (int r = e.Top - firstRow; r <= e.Bottom - firstRow; ++r) {
            int &n = counts[r];
            if (n == PerRow)
                return false;
            crossings[r * PerRow + n++] = static_cast<int>(x >> 16);
            x += e.Step;
        }
    }
    // Odd-even: a pixel is inside after an odd number of crossings.
    const auto order = [](int &a, int &b) {
        const int low = std::min(a, b);
        b = std::max(a, b);
        a = low;
    };
    for (int r = 0; r < rows; ++r) {
        int *const c = crossings + r * PerRow;
        const int y = firstRow + r;
        switch (counts[r]) {
        case 2:
            order(c[0], c[1]);
            Fill(y, c[0], c[1], color);
            break;
        case 3:
            order(c[0], c[1]);
            order(c[0], c[2]);
            order(c[1], c[2]);
            Fill(y, c[0], c[1], color);
            break;
        case 4:
            order(c[0], c[1]);
            order(c[2], c[3]);
            order(c[0], c[2]);
            order(c[1], c[3]);
            order(c[1], c[2]);
            Fill(y, c[0], c[1], color);
            Fill(y, c[2], c[3], color);
            break;
        }
    }
    return true;
}

bool SpanWriter::Line(QPointF from, QPointF to, qreal width, bool squareEnds, QRgb color)
{
    // A pen of 65,536 pixels or more takes the grid's integers out of their
    // range: Qt draws its lines.
    if (!(width > 1 && width < 1 << 16))
        return false;
    // A line of no length is nothing with flat ends, and with square ones
    // the pen's square, drawn as a level line of the pen's width.
    if (from == to) {
        if (!squareEnds)
            return true;
        const QLineF across(QPointF(from.x() - width * 0.5, from.y()), QPointF(from.x() + width * 0.5, from.y()));
        return Band(across.p1(), across.p2(), width / across.length(), false, color);
    }
    return Band(from, to, width / QLineF(from, to).length(), squareEnds, color);
}

bool SpanWriter::Band(QPointF a, QPointF b, qreal width, bool squareEnds, QRgb color)
{
    if (Q_PROCESSOR_WORDSIZE != 8)
        return false;
    if (a == b || !(width > 0.0) || m_width <= 0 || m_height <= 0)
        return true;

    QPointF pa = a;
    QPointF pb = b;
    if (squareEnds) {
        const QPointF delta = pb - pa;
        pa -= (0.5f * width) * delta;
        pb += (0.5f * width) * delta;
    }
    // Qt cuts a line's ends to the image, widened by the pen; a line that
    // lies within it is drawn whole.
    const QPointF margin = QPointF(qAbs(b.y() - a.y()), qAbs(b.x() - a.x())) * width * 0.5;
    const QRectF reach(QPointF(0, 0) - margin, QPointF(m_width, m_height) + margin);
    const auto within = [&](QPointF p) {
        return std::isfinite(p.x()) && std::isfinite(p.y()) && p.x() >= reach.left() && p.x() <= reach.right() &&
               p.y() >= reach.top() && p.y() <= reach.bottom();
    };
    if (!within(pa) || !within(pb))
        return false;
    {
        // The width is relative to the length, which the square ends changed.
        const QPointF d0 = a - b;
        const qreal w0 = d0.x() * d0.x() + d0.y() * d0.y();
        const QPointF d = pa - pb;
        const qreal w = d.x() * d.x() + d.y() * d.y();
        if (w == 0)
            return true;
        width *= qSqrt(w0 / w);
    }

    // A level line is drawn as an upright one across it, of its length.
    if (SameOnGrid(pa.y(), pb.y())) {
        const qreal x = (pa.x() + pb.x()) * 0.5f;
        const qreal dx = qAbs(pb.x() - pa.x()) * 0.5f;
        const qreal y = pa.y();
        const qreal dy = width * dx;
        pa = QPointF(x, y - dy);
        pb = QPointF(x, y + dy);
        width = 1 / width;
    }

    if (SameOnGrid(pa.x(), pb.x())) {
        // An upright band: the pixels whose centres it holds.
        if (pa.y() > pb.y())
            qSwap(pa, pb);
        const qreal halfWidth = 0.5f * width * (pb.y() - pa.y());
        const qreal left = qBound(qreal(0), pa.x() - halfWidth, qreal(m_width));
        const qreal right = qBound(qreal(0), pa.x() + halfWidth, qreal(m_width));
        const qreal top = qBound(qreal(0), pa.y(), qreal(m_height));
        const qreal bottom = qBound(qreal(0), pb.y(), qreal(m_height));
        if (SameOnGrid(left, right) || SameOnGrid(top, bottom))
            return true;
        const int firstRow = int(top + 0.5f);
        const int lastRow = bottom < 0.5f ? -1 : int(bottom - 0.5f);
        const int firstColumn = int(left + 0.5f);
        const int lastColumn = right < 0.5f ? -1 : int(right - 0.5f);
        for (int y = firstRow; y <= lastRow; ++y)
            Fill(y, firstColumn, lastColumn + 1, color);
        return true;
    }

    // A slanted band: a rectangle turned, its corners on the grid, whose
    // top corner joins a left and a right edge down to the side corners,
    // and those two more edges down to the bottom one.
    if (pa.y() > pb.y())
        qSwap(pa, pb);
    QPointF delta = pb - pa;
    delta *= 0.5f * width;
    const QPointF perp(delta.y(), -delta.x());
    QPointF top, left, right, bottom;
    if (pa.x() < pb.x()) {
        top = pa + perp;
        left = pa - perp;
        right = pb + perp;
        bottom = pb - perp;
    } else {
        top = pa - perp;
        left = pb - perp;
        right = pa + perp;
        bottom = pb + perp;
    }
    top = FloorToGrid(top);
    bottom = FloorToGrid(bottom);
    left = FloorToGrid(left);
    right = FloorToGrid(right);

    const qreal topLeftSlope = Slope((left - top).x(), (left - top).y());
    const qreal topRightSlope = Slope((right - top).x(), (right - top).y());
    const qreal bottomLeftSlope = Slope((bottom - left).x(), (bottom - left).y());
    const qreal bottomRightSlope = Slope((bottom - right).x(), (bottom - right).y());
    const Fixed topLeftStep = ToFixed(topLeftSlope);
    const Fixed topRightStep = ToFixed(topRightSlope);
    const Fixed bottomLeftStep = ToFixed(bottomLeftSlope);
    const Fixed bottomRightStep = ToFixed(bottomRightSlope);

    // The last rows above each corner whose centres the band holds; the left
    // edges' x half a pixel right, the right edges' half a pixel left, so
    // that truncating gives the first and last pixel centred inside.
    int y = int(top.y() + 0.5f);
    int leftRow = left.y() < 0.5f ? -1 : int(left.y() - 0.5f);
    int rightRow = right.y() < 0.5f ? -1 : int(right.y() - 0.5f);
    int bottomRow = bottom.y() < 0.5f ? -1 : int(bottom.y() - 0.5f);
    int middleRow = std::min(leftRow, rightRow);
    Fixed leftUpper = ToFixed(top.x() + 0.5f + (y + 0.5f - top.y()) * topLeftSlope);
    Fixed leftLower = ToFixed(left.x() + 0.5f + (leftRow + 1.5f - left.y()) * bottomLeftSlope);
    Fixed rightUpper = ToFixed(top.x() - 0.5f + (y + 0.5f - top.y()) * topRightSlope);
    Fixed rightLower = ToFixed(right.x() - 0.5f + (rightRow + 1.5f - right.y()) * bottomRightSlope);

    // Rows down to `last` between two edges, each stepped a row at a time;
    // rows above the image are stepped over, those below it left out.
    const auto rows = [&](int last, Fixed &l, Fixed &r, Fixed ls, Fixed rs) {
        const int first = std::min(last + 1, 0);
        if (y < first) {
            l += ls * (first - y);
            r += rs * (first - y);
            y = first;
        }
        last = std::min(last, m_height - 1);
        for (; y <= last; ++y) {
            const Fixed x1 = std::max<Fixed>(l >> 16, 0);
            const Fixed x2 = std::min<Fixed>(r >> 16, m_width - 1);
            if (x1 <= x2)
                Fill(y, static_cast<int>(x1), static_cast<int>(x2) + 1, color);
            l += ls;
            r += rs;
        }
    };
    rows(middleRow, leftUpper, rightUpper, topLeftStep, topRightStep);
    rows(rightRow, leftLower, rightUpper, bottomLeftStep, topRightStep);
    rows(leftRow, leftUpper, rightLower, topLeftStep, bottomRightStep);
    rows(bottomRow, leftLower, rightLower, bottomLeftStep, bottomRightStep);
    return true;
}
