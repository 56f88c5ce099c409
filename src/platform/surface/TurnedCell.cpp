// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TurnedCell.h"

#include "Extended.h"

#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Narrows [from, to) to the x where low <= start + step x < high.
inline void Within(std::int64_t start, std::int64_t step, std::int64_t low, std::int64_t high, int &from, int &to)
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

// Each channel of x times a / 255, rounded as Qt's blending rounds it.
inline QRgb ByteMul(QRgb x, unsigned a)
{
    QRgb t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8 & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

} // namespace

QRect TurnedCell::Varied(const QImage &cell)
{
    if (cell.isNull())
        return {};
    const QRgb background = cell.pixel(0, 0);
    int left = cell.width(), right = -1, top = cell.height(), bottom = -1;
    for (int y = 0; y < cell.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(cell.constScanLine(y));
        int x = 0;
        while (x < cell.width() && row[x] == background)
            ++x;
        if (x == cell.width())
            continue;
        int last = cell.width() - 1;
        while (row[last] == background)
            --last;
        left = std::min(left, x);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage TurnedCell::Padded(const QImage &cell)
{
    const int w = cell.width(), h = cell.height();
    QImage padded(w + 2, h + 2, cell.format());
    for (int y = -1; y <= h; ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(cell.constScanLine(std::clamp(y, 0, h - 1)));
        auto *to = reinterpret_cast<QRgb *>(padded.scanLine(y + 1));
        to[0] = from[0];
        std::memcpy(to + 1, from, sizeof(QRgb) * static_cast<std::size_t>(w));
        to[w + 1] = from[w - 1];
    }
    return padded;
}

TurnedCell::TurnedCell(const QImage &padded, QRect varied, QPoint topLeft, int tenths, QRect wanted)
    : m_opaque(!padded.hasAlphaChannel())
{
    // The turn as 16.16 fixed-point cosine and sine, from the drawing's own
    // sine and cosine: the same on every processor, where Qt's filtering of
    // a turned image is not (its SSE2 and NEON code round differently).
    const render::SinCos turn = render::SinCosOf(-tenths * render::PiOver180 / 10);
    const std::int64_t c = render::RoundHalfEven(turn.Cos * 65536);
    const std::int64_t s = render::RoundHalfEven(turn.Sin * 65536);
    const int w = padded.width() - 2;
    const int h = padded.height() - 2;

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
    m_offset = QPoint(left, top);
    m_size = QSize(right - left, bottom - top);
    m_kept = QRect(m_offset, m_size) & wanted;
    // The kept rows and columns, from the bounds' top-left.
    const QRect kept = m_kept.translated(-m_offset);

    // Each pixel's centre taken back into the cell, in units of 2^-17 pixel;
    // inside it, the four nearest cell pixels weighed by sixteenths,
    // its edge pixels repeated outward; outside it, nothing. An opaque
    // cell's pixels stay opaque, a clear one's premultiplied.
    constexpr std::int64_t Pixel = 131072;
    const std::int64_t uLow = topLeft.x() * Pixel, uHigh = uLow + w * Pixel;
    const std::int64_t vLow = topLeft.y() * Pixel, vHigh = vLow + h * Pixel;
    const qsizetype pitch = padded.bytesPerLine() / qsizetype{sizeof(QRgb)};
    // The cell's first pixel; i and j run from -1 to w - 1 and h - 1, onto
    // the repeated edges.
    const QRgb *first = reinterpret_cast<const QRgb *>(padded.constScanLine(1)) + 1;
    // Outside the pixels that vary, the cell is its top-left pixel's colour:
    // a turned pixel none of whose four lies among them is that colour too.
    const QRgb background = *first;
    // Each row's first pixel centre taken back into the cell (u0, v0), its
    // pixels in the cell, [from, to), and among them those near the varied
    // ones, [near, far); then the pixels, in one allocation.
    struct Span {
        std::int64_t U0, V0;
        int From, To, Near, Far;
    };
    QVarLengthArray<Span, 64> spans(kept.height());
    qsizetype count = 0;
    for (int r = 0; r < kept.height(); ++r) {
        const std::int64_t dx = 2 * left + 1;
        const std::int64_t dy = 2 * (top + kept.top() + r) + 1;
        const std::int64_t u0 = c * dx + s * dy;
        const std::int64_t v0 = c * dy - s * dx;
        Span &span = spans[r];
        span.U0 = u0, span.V0 = v0;
        span.From = kept.left(), span.To = kept.left() + kept.width();
        Within(u0, 2 * c, uLow, uHigh, span.From, span.To);
        Within(v0, -2 * s, vLow, vHigh, span.From, span.To);
        span.To = std::max(span.From, span.To);
        // The pixels whose four reach into the varied ones: i + 1 >= left
        // and i <= right, likewise for j, with i = tu >> 17 and j = tv >> 17.
        span.Near = span.Far = span.From;
        if (!varied.isEmpty() && span.From < span.To) {
            span.Far = span.To;
            Within(u0 - uLow - Pixel / 2, 2 * c, (varied.left() - 1) * Pixel, (varied.right() + 1) * Pixel,
                   span.Near, span.Far);
            Within(v0 - vLow - Pixel / 2, -2 * s, (varied.top() - 1) * Pixel, (varied.bottom() + 1) * Pixel,
                   span.Near, span.Far);
            span.Far = std::max(span.Near, span.Far);
        }
        count += span.To - span.From;
    }
    m_pixels = std::make_unique_for_overwrite<QRgb[]>(static_cast<std::size_t>(count));
    m_count = count;
    m_rows.reserve(kept.height());
    qsizetype start = 0;
    for (int r = 0; r < kept.height(); ++r) {
        const auto [u0, v0, from, to, near, far] = spans[r];
        m_rows.push_back({from, to, start});
        QRgb *out = m_pixels.get() + start - from;
        start += to - from;
        std::fill(out + from, out + near, background);
        std::fill(out + far, out + to, background);
        for (int x = near; x < far; ++x) {
            const std::int64_t tu = u0 + 2 * c * x - uLow - Pixel / 2; // from the first pixel's centre
            const std::int64_t tv = v0 - 2 * s * x - vLow - Pixel / 2;
            const int i = static_cast<int>(tu >> 17), j = static_cast<int>(tv >> 17);
            const QRgb *upper = first + j * pitch + i;
            const QRgb p00 = upper[0], p10 = upper[1], p01 = upper[pitch], p11 = upper[pitch + 1];
            if (p00 == p10 && p00 == p01 && p00 == p11) { // most of a cell is its brush
                out[x] = p00;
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
            out[x] = mix(0) | mix(8);
        }
    }
}

bool TurnedCell::Holds(QRect wanted) const
{
    const QRect reached = QRect(m_offset, m_size) & wanted;
    return reached.isEmpty() || m_kept.contains(reached);
}

qsizetype TurnedCell::Bytes() const
{
    return static_cast<qsizetype>(sizeof *this + m_rows.capacity() * sizeof(Row)) + m_count * qsizetype{sizeof(QRgb)};
}

void TurnedCell::Put(QImage &target, QPoint origin) const
{
    // The painter's own image: written through the bits it paints, without
    // the copy that a detach would make.
    uchar *bits = const_cast<uchar *>(target.constBits());
    const qsizetype stride = target.bytesPerLine();
    const QPoint at = origin + QPoint(m_offset.x(), m_kept.top());
    const int rows = static_cast<int>(m_rows.size());
    for (int r = std::max(0, -at.y()); r < rows && at.y() + r < target.height(); ++r) {
        const Row &row = m_rows[r];
        const int from = std::max(row.From, -at.x());
        const int to = std::min(row.To, target.width() - at.x());
        if (from >= to)
            continue;
        const QRgb *src = m_pixels.get() + row.Start + (from - row.From);
        QRgb *dst = reinterpret_cast<QRgb *>(bits + (at.y() + r) * stride) + at.x() + from;
        if (m_opaque) {
            std::memcpy(dst, src, sizeof(QRgb) * static_cast<std::size_t>(to - from));
            continue;
        }
        for (int x = 0; x < to - from; ++x) {
            const QRgb p = src[x];
            if (p >= 0xff000000)
                dst[x] = p;
            else if (p != 0)
                dst[x] = p + ByteMul(dst[x], qAlpha(~p));
        }
    }
}

QImage TurnedCell::Image() const
{
    QImage image(m_size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    const QPoint origin = -m_offset;
    Put(image, origin);
    return image;
}
