// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "SpanCache.h"

#include <cstring>

namespace {

// Paints an entry is kept unused: the soak's mix goes round three compass
// types, two of which draw the dial still.
constexpr std::uint64_t KeptPaints = 3;
// At most 4 MiB of spans: three paints' worth at a side of a few thousand.
constexpr qsizetype MaxSpans = 4 * 1024 * 1024 / sizeof(SpanWriter::Span);

} // namespace

// The key is the raw bytes of the head followed by those of the shape, so a hit needs the same
// coordinates bit for bit, on an image of the same size and stride. The head is all qsizetype,
// which leaves no padding bytes to differ between equal keys.
std::string SpanCache::Key(Kind kind, const SpanWriter &writer, QRgb color, int width, const void *data,
                           std::size_t bytes)
{
    const qsizetype head[] = {static_cast<qsizetype>(kind), writer.Width(), writer.Height(), writer.Stride(),
                              static_cast<qsizetype>(color), width};
    std::string key(sizeof head + bytes, '\0');
    std::memcpy(key.data(), head, sizeof head);
    std::memcpy(key.data() + sizeof head, data, bytes);
    return key;
}

bool SpanCache::Put(SpanWriter &writer, const std::string &key, QRgb color)
{
    const auto kept = m_entries.find(key);
    if (kept == m_entries.end())
        return false;
    // Marking the use here is what keeps a redrawn shape from being dropped by EndPaint().
    kept->second.LastUsed = m_paint;
    writer.Put(kept->second.Spans, color);
    return true;
}

void SpanCache::Keep(std::string key, std::vector<SpanWriter::Span> spans)
{
    const qsizetype count = static_cast<qsizetype>(spans.size());
    // When full, new spans are turned away rather than old ones evicted; room comes back only in
    // EndPaint().
    if (m_spans + count > MaxSpans)
        return;
    m_spans += count;
    m_entries.insert_or_assign(std::move(key), Entry{std::move(spans), m_paint});
}

bool SpanCache::FillPolygon(SpanWriter &writer, const QPointF *points, int count, QRgb color)
{
    const std::string key = Key(Kind::Polygon, writer, color, 0, points, sizeof *points * std::size_t(count));
    return Draw(writer, key, color, [&] { return writer.FillPolygon(points, count, color); });
}

void SpanCache::Lines(SpanWriter &writer, const QLine *lines, int count, int width, bool squareEnds, QRgb color,
                      QVarLengthArray<QLine, 8> &declined)
{
    // The sign of the width tells square ends from flat: width 3 is keyed as -3 or 3.
    const std::string key =
        Key(Kind::Lines, writer, color, squareEnds ? -width : width, lines, sizeof *lines * std::size_t(count));
    if (Put(writer, key, color))
        return;
    std::vector<SpanWriter::Span> spans;
    spans.reserve(std::size_t(count) * 16);
    writer.Record(&spans);
    const qsizetype before = declined.size();
    for (int i = 0; i < count; ++i)
        if (!writer.Line(QPointF(lines[i].p1()), QPointF(lines[i].p2()), width, squareEnds, color))
            declined.append(lines[i]);
    // Detaches the local vector before it is moved from or goes out of scope.
    writer.Record(nullptr);
    // Kept only if no line was declined: a later hit returns early with nothing added to
    // `declined`, so the painter would never get the missing lines.
    if (declined.size() == before)
        Keep(key, std::move(spans));
}

void SpanCache::EndPaint()
{
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        // An entry last used in paint 5 survives the ends of paints 6 and 7 and goes at the end of
        // 8.
        if (m_paint - entry->second.LastUsed >= KeptPaints) {
            m_spans -= static_cast<qsizetype>(entry->second.Spans.size());
            entry = m_entries.erase(entry);
        } else {
            ++entry;
        }
    }
    ++m_paint;
}
