// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "SpanWriter.h"

#include <QLine>
#include <QVarLengthArray>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The spans that shapes wrote, kept for the paints after that draw the same
// shapes again: at one size the ring is the same on every paint, the pointer
// while the dial turns, and the ticks while the dial stays still. An entry
// is keyed by everything that decides its pixels: the shape's kind and
// points, the pen's width, the colour and the image's size. Entries that no
// paint has used for three paints go, and at most 4 MiB of spans are kept,
// so that a drawing that changes on every paint costs only the recording.
class SpanCache {
public:
    enum class Kind : char { Polygon, Lines, Ring };

    // What decides a shape's pixels, as bytes: its kind, the image's size
    // (and its rows' length, by which the spans are kept), the colour and
    // the pen's width, and the shape's own numbers.
    static std::string Key(Kind kind, const SpanWriter &writer, QRgb color, int width, const void *data,
                           std::size_t bytes);
    // Puts the spans kept for `key`, or runs `write`, which is true if the
    // writer took the shape, and keeps what it wrote.
    template <typename Write>
    bool Draw(SpanWriter &writer, const std::string &key, QRgb color, Write write)
    {
        if (Put(writer, key, color))
            return true;
        std::vector<SpanWriter::Span> spans;
        writer.Record(&spans);
        const bool written = write();
        writer.Record(nullptr);
        if (written)
            Keep(key, std::move(spans));
        return written;
    }
    // Fills the polygon as the writer does, or puts the spans it wrote for
    // the same polygon before; false if the writer declines it.
    bool FillPolygon(SpanWriter &writer, const QPointF *points, int count, QRgb color);
    // Draws the lines as the writer does, in one pen, or puts the spans it
    // wrote for the same lines before; appends those it declines to
    // `declined`.
    void Lines(SpanWriter &writer, const QLine *lines, int count, int width, bool squareEnds, QRgb color,
               QVarLengthArray<QLine, 8> &declined);
    // Ends a paint: entries not used in the last few go.
    void EndPaint();

    qsizetype Spans() const { return m_spans; }

private:
    struct Entry {
        std::vector<SpanWriter::Span> Spans;
        std::uint64_t LastUsed;
    };

    // Puts the kept spans for `key` if there are any.
    bool Put(SpanWriter &writer, const std::string &key, QRgb color);
    void Keep(std::string key, std::vector<SpanWriter::Span> spans);

    std::unordered_map<std::string, Entry> m_entries;
    qsizetype m_spans = 0;
    std::uint64_t m_paint = 0;
};
