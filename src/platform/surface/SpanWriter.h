// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QPointF>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Aliased shapes in one opaque colour, written straight into a 32-bit image
// as runs of pixels along its rows, with the pixels that QPainter's raster
// engine gives for the same shapes. For a shape of a few edges, most of what
// Qt spends goes on its general machinery (an outline converted, a scan
// converter set up, spans queued and blended), not on the pixels. The writers
// take Qt's own fixed-point steps (points on a grid of 1/64 pixel, edges
// stepped row by row in 16.16, pixel centres sampled), so that every rounding
// lands where Qt's does.
//
// Where Qt would first cut a shape at the image's edges, or draws it another
// way, a writer declines: it returns false having written nothing, and the
// caller draws that shape with QPainter.
class SpanWriter {
public:
    // A run of pixels along a row, as a writer on an image of one layout
    // wrote it.
    struct Span {
        qsizetype Offset; // of its first pixel's bytes in the image
        int Count;
    };

    // Writes into `image`, RGB32 or premultiplied ARGB32, through the bits a
    // painter on it paints: it must not be shared with another image. The
    // colours are opaque.
    explicit SpanWriter(QImage &image);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    qsizetype Stride() const { return m_stride; }
    // Appends every span written from now on to `spans`, until it is null.
    void Record(std::vector<Span> *spans) { m_record = spans; }
    // Writes spans that a writer on an image of this layout wrote before.
    void Put(const std::vector<Span> &spans, QRgb color);

    // As QPainter::drawPolygon with no pen and a solid brush, by the
    // odd-even rule (a convex polygon fills the same by either rule).
    bool FillPolygon(const QPointF *points, int count, QRgb color);
    // As QPainter::drawLine with an untransformed solid pen of `width`
    // above 1, with flat or square ends.
    bool Line(QPointF from, QPointF to, qreal width, bool squareEnds, QRgb color);

private:
    // The line's band, `width` times as wide as the line is long.
    bool Band(QPointF a, QPointF b, qreal width, bool squareEnds, QRgb color);
    // Pixels [from, to) of row y.
    Q_ALWAYS_INLINE void Fill(int y, int from, int to, QRgb color)
    {
        if (to <= from)
            return;
        const qsizetype offset = y * m_stride + from * qsizetype(sizeof(QRgb));
        if (m_record)
            m_record->push_back({offset, to - from});
        Write(m_bits + offset, to - from, color);
    }
    // `n` pixels from `p`, n > 0.
    static Q_ALWAYS_INLINE void Write(uchar *p, int n, QRgb color)
    {
        // Spans of one to eight pixels, most of them, in one or two stores
        // that may overlap; longer ones four pixels a store, the last four
        // ending the span.
        if (n == 1) {
            std::memcpy(p, &color, sizeof color);
            return;
        }
        const std::uint64_t two = color * 0x100000001ull;
        if (n <= 4) {
            std::memcpy(p, &two, sizeof two);
            std::memcpy(p + (n - 2) * sizeof color, &two, sizeof two);
            return;
        }
        using Four = QRgb __attribute__((vector_size(16)));
        const Four four = {color, color, color, color};
        uchar *const last = p + (n - 4) * sizeof color;
        for (; p < last; p += sizeof four)
            std::memcpy(p, &four, sizeof four);
        std::memcpy(last, &four, sizeof four);
    }

    uchar *m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    std::vector<Span> *m_record = nullptr;
};
