// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "LogFont.h"
#include "Types.h"

#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Everything that decides the pixels of a text cell the Qt surface writes:
// the text, its font made upright, the text and brush colours, whether the
// edges are smoothed, and the turn in tenths of a degree.
struct CellKey {
    std::string Text;
    render::LOGFONT Upright;
    render::TColor FontColor = 0;
    render::TColor BrushColor = 0; // 0 unless the brush is solid
    bool Solid = false;
    bool Antialiased = false;
    int Tenths = 0;

    bool operator==(const CellKey &o) const
    {
        return Tenths == o.Tenths && FontColor == o.FontColor && BrushColor == o.BrushColor && Solid == o.Solid &&
               Antialiased == o.Antialiased && Text == o.Text &&
               std::memcmp(&Upright, &o.Upright, sizeof Upright) == 0;
    }
};

// The bytes a text cell of the compass's labels may take at `pixelsPerInch`:
// four em squares of 12-point text in 32-bit pixels, and 1 KiB for the rest
// of it. The widest label, " 330 ", covers about 2.5 em squares with its
// margins at any turn, so that a cache bounded by a count of such cells
// holds that many labels at every resolution: 5 KiB a cell up to 96 dpi,
// 101 KiB at 480, 2.4 MiB at 2400.
constexpr qsizetype LabelCellBytes(int pixelsPerInch)
{
    // An em of 12 points is pixelsPerInch / 6 pixels. Below 3 pixels per
    // inch it rounds to none, and the font is drawn at Qt's default size,
    // offscreen the labels' own at 96; past 2^20 no cell could be drawn.
    const qsizetype ppi = pixelsPerInch < 96 ? 96 : pixelsPerInch > (1 << 20) ? (1 << 20) : pixelsPerInch;
    return 1024 + 4 * 4 * ppi * ppi / 36;
}

// A few text cells kept between paints, as Qt keeps the glyphs it draws: the
// compass writes the same labels at the same angles on most paints. Bounded
// in count and in bytes, `count` times `bytesEach`; the least recently used
// goes first. A value larger than the whole bound is kept only until the
// next one is added.
template <typename Value>
class CellCache {
public:
    CellCache(int count, qsizetype bytesEach) : m_count(count), m_bytes(count * bytesEach)
    {
        m_entries.reserve(count);
    }

    // The value kept for the key, if there is one that `holds` accepts.
    template <typename Holds>
    const Value *Find(const CellKey &key, Holds holds)
    {
        for (Entry &e : m_entries)
            if (e.Key == key && holds(std::as_const(e.Kept))) {
                e.Used = ++m_clock;
                return &e.Kept;
            }
        return nullptr;
    }
    const Value *Find(const CellKey &key)
    {
        return Find(key, [](const Value &) { return true; });
    }

    // The value as kept; any reference from Find or Add before may be gone.
    const Value &Add(CellKey key, Value value)
    {
        const qsizetype size = value.Bytes();
        if (size > m_bytes) {
            m_large.emplace(std::move(value));
            return *m_large;
        }
        while (!m_entries.empty() && (static_cast<int>(m_entries.size()) >= m_count || m_held + size > m_bytes)) {
            auto oldest = m_entries.begin();
            for (auto e = m_entries.begin(); e != m_entries.end(); ++e)
                if (e->Used < oldest->Used)
                    oldest = e;
            m_held -= oldest->Kept.Bytes();
            if (oldest != m_entries.end() - 1)
                *oldest = std::move(m_entries.back());
            m_entries.pop_back();
        }
        m_held += size;
        m_entries.push_back({std::move(key), std::move(value), ++m_clock});
        return m_entries.back().Kept;
    }

    int Count() const { return static_cast<int>(m_entries.size()); }
    qsizetype Bytes() const { return m_held; }
    qsizetype Bound() const { return m_bytes; }

private:
    struct Entry {
        CellKey Key;
        Value Kept;
        std::uint64_t Used;
    };

    int m_count;
    qsizetype m_bytes;
    qsizetype m_held = 0;
    std::uint64_t m_clock = 0;
    std::vector<Entry> m_entries;
    std::optional<Value> m_large;
};
