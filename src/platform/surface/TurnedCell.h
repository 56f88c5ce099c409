// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <climits>
#include <memory>
#include <vector>

// A text cell turned by whole tenths of a degree, resampled in integers with
// the drawing's own sine and cosine, so that it comes out alike on every
// processor. Only the pixels the cell reaches are kept, row by row: the
// clear margins of a turned cell are neither stored, cleared nor blended.
// Nor is what lies outside the pixels asked for: a cell larger than the
// picture costs what the picture shows of it.
class TurnedCell {
public:
    // Turns a cell (RGB32, or premultiplied with a clear border), given as
    // Padded() makes it, whose top-left pixel lies at `topLeft` from the
    // turn's origin in the text's own frame, by `tenths` of a degree
    // counterclockwise on the screen, keeping the pixels it reaches within
    // `wanted`, from the turn's origin. `varied` holds every pixel of the
    // cell that differs from its top-left one.
    TurnedCell(const QImage &padded, QRect varied, QPoint topLeft, int tenths, QRect wanted = Everywhere);

    // Every pixel the turned cell reaches.
    static constexpr QRect Everywhere{QPoint(INT_MIN / 4, INT_MIN / 4), QPoint(INT_MAX / 4, INT_MAX / 4)};

    // The least rectangle that holds every pixel of `cell` unlike its
    // top-left one.
    static QRect Varied(const QImage &cell);
    // The cell with its edge pixels repeated one pixel outward all round,
    // which the turning reads where it reaches past the edge.
    static QImage Padded(const QImage &cell);

    // Where the turned cell's bounds begin, from the turn's origin.
    QPoint Offset() const { return m_offset; }
    QSize Size() const { return m_size; }
    // It holds every pixel it reaches within `wanted`, from the turn's
    // origin.
    bool Holds(QRect wanted) const;
    qsizetype Bytes() const;

    // Puts the cell onto `target` (RGB32 or premultiplied ARGB32) with its
    // origin at device pixel `origin`, blending as Qt's source-over does and
    // clipped to the image: the pixels that it holds, when it Holds() the
    // image's.
    void Put(QImage &target, QPoint origin) const;
    // The cell as an image of Size(), clear where it does not reach, for a
    // painter that cannot be written into.
    QImage Image() const;

private:
    struct Row {
        int From; // the pixels [From, To) of the row
        int To;
        qsizetype Start; // the first one's place in m_pixels
    };

    QPoint m_offset;
    QSize m_size;
    QRect m_kept; // the bounds within what was wanted, from the origin
    bool m_opaque; // every pixel kept is opaque
    std::vector<Row> m_rows;
    std::unique_ptr<QRgb[]> m_pixels;
    qsizetype m_count = 0;
};
