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

// A few text cells kept between paints, as Qt keeps the glyphs it draws: the
// compass writes the same labels at the same angles on most paints. Bounded
// in count and in bytes; the least recently used goes first. A value larger
// than the whole bound is kept only until the next one is added.
template <typename Value>
class CellCache {
public:
    CellCache(int count, qsizetype bytes) : m_count(count), m_bytes(bytes) { m_entries.reserve(count); }

    const Value *Find(const CellKey &key)
    {
        for (Entry &e : m_entries)
            if (e.Key == key) {
                e.Used = ++m_clock;
                return &e.Kept;
            }
        return nullptr;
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
