// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "PngEncoding.h"

#if COMPASS_PNG_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Pixels compared with the ones above at a time: a block the same as above
// is a row of zeros after filtering, written without looking at its pixels.
constexpr int Block = 64;
// Rows are filtered and compressed a batch of about this many bytes at a
// time, so that a large picture is never held twice.
constexpr qsizetype BatchBytes = 256 * 1024;
// Every row is filtered by its difference from the row above (PNG's "up").
constexpr uchar Up = 2;

// The colours of a picture in the order they are first met, at most 256,
// each with its index.
class Palette {
public:
    // The colour's index; -1 for a 257th colour.
    int IndexOf(QRgb colour)
    {
        if (colour == m_last)
            return m_lastIndex;
        std::size_t slot = (colour * 0x9E3779B1u) >> 23; // of 512
        while (m_slots[slot].Index >= 0 && m_slots[slot].Colour != colour)
            slot = (slot + 1) % m_slots.size();
        Slot &s = m_slots[slot];
        if (s.Index < 0) {
            if (m_colours.size() == 256)
                return -1;
            s = {colour, static_cast<int>(m_colours.size())};
            m_colours.push_back(colour);
        }
        m_last = colour;
        m_lastIndex = s.Index;
        return s.Index;
    }

    // The PLTE chunk's data.
    QByteArray Entries() const
    {
        QByteArray entries;
        for (const QRgb c : m_colours)
            entries.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        return entries;
    }

private:
    struct Slot {
        QRgb Colour = 0;
        int Index = -1;
    };
    std::array<Slot, 512> m_slots{};
    std::vector<QRgb> m_colours;
    QRgb m_last = 0;
    int m_lastIndex = -1;
};

// The rows of an opaque picture, filtered for PNG, either as palette indexes
// or as RGB.
class Rows {
public:
    Rows(const QImage &picture, bool indexed)
        : m_picture(picture), m_indexed(indexed), m_indexes(static_cast<std::size_t>(indexed ? picture.width() : 0))
    {
    }

    qsizetype RowBytes() const { return 1 + qsizetype(m_picture.width()) * (m_indexed ? 1 : 3); }
    const Palette &Colours() const { return m_palette; }

    // Writes row y, RowBytes() of them, to `out`; false for a 257th colour.
    bool Filter(int y, uchar *out)
    {
        const auto *row = reinterpret_cast<const QRgb *>(m_picture.constScanLine(y));
        const auto *above = y > 0 ? reinterpret_cast<const QRgb *>(m_picture.constScanLine(y - 1)) : nullptr;
        const int width = m_picture.width();
        const int channels = m_indexed ? 1 : 3;
        *out++ = Up;
        for (int x = 0; x < width; x += Block) {
            const int n = std::min(Block, width - x);
            uchar *o = out + x * channels;
            if (above && std::memcmp(row + x, above + x, sizeof(QRgb) * std::size_t(n)) == 0) {
                std::memset(o, 0, std::size_t(n * channels));
                continue;
            }
            if (!m_indexed) {
                for (int k = x; k < x + n; ++k, o += 3) {
                    const QRgb p = row[k], a = above ? above[k] : 0;
                    o[0] = uchar(qRed(p) - qRed(a));
                    o[1] = uchar(qGreen(p) - qGreen(a));
                    o[2] = uchar(qBlue(p) - qBlue(a));
                }
                continue;
            }
            // The indexes of the row above, replaced by this row's as it goes.
            uchar *indexes = m_indexes.data();
            for (int k = x; k < x + n; ++k) {
                if (above && row[k] == above[k]) {
                    *o++ = 0;
                    continue;
                }
                const int i = m_palette.IndexOf(row[k] | 0xff000000u);
                if (i < 0)
                    return false;
                *o++ = uchar(i - indexes[k]);
                indexes[k] = uchar(i);
            }
        }
        return true;
    }

private:
    const QImage &m_picture;
    bool m_indexed;
    std::vector<uchar> m_indexes; // the last row's, 0 above the first
    Palette m_palette;
};

// Room for 64 KiB or more after the first `used` bytes of `out`: the bytes
// free there, as the deflaters' 32-bit counts take them.
qsizetype MakeRoom(QByteArray &out, qsizetype used)
{
    if (out.size() - used < 64 * 1024)
        out.resize(std::max<qsizetype>(out.size() * 2, 256 * 1024));
    return std::min<qsizetype>(out.size() - used, UINT32_MAX);
}

#if COMPASS_PNG_ISAL
// A zlib stream made by ISA-L's level 1 deflate, fed a batch at a time.
class Deflate {
public:
    Deflate() : m_level(ISAL_DEF_LVL1_DEFAULT), m_stream(std::make_unique<isal_zstream>())
    {
        isal_deflate_init(m_stream.get());
        m_stream->level = 1;
        m_stream->level_buf = m_level.data();
        m_stream->level_buf_size = static_cast<uint32_t>(m_level.size());
        m_stream->gzip_flag = IGZIP_ZLIB;
    }

    bool Add(uchar *data, qsizetype size, bool last)
    {
        isal_zstream &s = *m_stream;
        s.next_in = data;
        s.avail_in = static_cast<uint32_t>(size);
        s.end_of_stream = last;
        s.flush = NO_FLUSH;
        while (s.avail_in > 0 || (last && s.internal_state.state != ZSTATE_END)) {
            s.avail_out = static_cast<uint32_t>(MakeRoom(m_out, s.total_out));
            s.next_out = reinterpret_cast<uint8_t *>(m_out.data()) + s.total_out;
            if (isal_deflate(&s) != COMP_OK)
                return false;
        }
        return true;
    }

    QByteArray Stream()
    {
        m_out.truncate(m_stream->total_out);
        return std::move(m_out);
    }

private:
    std::vector<uint8_t> m_level;
    std::unique_ptr<isal_zstream> m_stream;
    QByteArray m_out;
};

quint32 Crc(const uchar *data, qsizetype size)
{
    return crc32_gzip_refl(0, data, static_cast<uint64_t>(size));
}
#else
// A zlib stream made by zlib at its default level, where the build has no
// ISA-L: smaller, and many times slower.
class Deflate {
public:
    Deflate() : m_ok(deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) == Z_OK) {}
    ~Deflate() { deflateEnd(&m_stream); }
    Deflate(const Deflate &) = delete;
    Deflate &operator=(const Deflate &) = delete;

    bool Add(uchar *data, qsizetype size, bool last)
    {
        m_stream.next_in = data;
        m_stream.avail_in = static_cast<uInt>(size);
        int status = Z_OK;
        while (m_ok && (m_stream.avail_in > 0 || (last && status != Z_STREAM_END))) {
            m_stream.avail_out = static_cast<uInt>(MakeRoom(m_out, qsizetype(m_stream.total_out)));
            m_stream.next_out = reinterpret_cast<Bytef *>(m_out.data()) + m_stream.total_out;
            status = deflate(&m_stream, last ? Z_FINISH : Z_NO_FLUSH);
            m_ok = status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
        }
        return m_ok;
    }

    QByteArray Stream()
    {
        m_out.truncate(qsizetype(m_stream.total_out));
        return std::move(m_out);
    }

private:
    z_stream m_stream{};
    bool m_ok;
    QByteArray m_out;
};

quint32 Crc(const uchar *data, qsizetype size)
{
    return static_cast<quint32>(crc32(0, data, static_cast<uInt>(size)));
}
#endif

void Chunk(QByteArray &png, const char (&type)[5], QByteArrayView data)
{
    const qsizetype start = png.size();
    png.resize(start + 8);
    qToBigEndian(static_cast<quint32>(data.size()), png.data() + start);
    std::memcpy(png.data() + start + 4, type, 4);
    png.append(data);
    const quint32 crc = Crc(reinterpret_cast<const uchar *>(png.constData() + start + 4), data.size() + 4);
    png.resize(png.size() + 4);
    qToBigEndian(crc, png.data() + png.size() - 4);
}

// The picture's rows compressed, or an empty stream if they are not all
// written: a 257th colour met in an indexed picture.
QByteArray Compressed(Rows &rows, int height)
{
    const qsizetype rowBytes = rows.RowBytes();
    const int batch = static_cast<int>(std::clamp<qsizetype>(BatchBytes / rowBytes, 1, height));
    const auto buffer = std::make_unique_for_overwrite<uchar[]>(std::size_t(batch * rowBytes));
    Deflate deflate;
    for (int y = 0; y < height; y += batch) {
        const int n = std::min(batch, height - y);
        for (int r = 0; r < n; ++r)
            if (!rows.Filter(y + r, buffer.get() + r * rowBytes))
                return {};
        if (!deflate.Add(buffer.get(), n * rowBytes, y + n == height))
            return {};
    }
    return deflate.Stream();
}

} // namespace

QByteArray PngEncoding::Encode(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const QImage rgb = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return {};
    Rows indexed(rgb, true);
    QByteArray stream = Compressed(indexed, rgb.height());
    std::optional<Rows> direct;
    if (stream.isEmpty()) {
        direct.emplace(rgb, false);
        stream = Compressed(*direct, rgb.height());
        if (stream.isEmpty())
            return {};
    }

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    std::array<char, 13> header{};
    qToBigEndian(static_cast<quint32>(rgb.width()), header.data());
    qToBigEndian(static_cast<quint32>(rgb.height()), header.data() + 4);
    header[8] = 8;                 // bits a sample
    header[9] = direct ? 2 : 3;    // RGB, or palette indexes
    Chunk(png, "IHDR", QByteArrayView(header.data(), header.size()));
    if (!direct)
        Chunk(png, "PLTE", indexed.Colours().Entries());
    std::array<char, 9> physical{};
    qToBigEndian(static_cast<quint32>(rgb.dotsPerMeterX()), physical.data());
    qToBigEndian(static_cast<quint32>(rgb.dotsPerMeterY()), physical.data() + 4);
    physical[8] = 1; // per metre
    Chunk(png, "pHYs", QByteArrayView(physical.data(), physical.size()));
    // In chunks of at most 1 MiB, far below PNG's limit of 2^31 - 1 bytes.
    constexpr qsizetype MaxChunk = 1024 * 1024;
    for (qsizetype at = 0; at < stream.size(); at += MaxChunk)
        Chunk(png, "IDAT", QByteArrayView(stream).sliced(at, std::min(MaxChunk, stream.size() - at)));
    Chunk(png, "IEND", {});
    return png;
}
