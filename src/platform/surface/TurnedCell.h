// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <vector>

// A text cell turned by whole tenths of a degree, resampled in integers with
// the drawing's own sine and cosine, so that it comes out alike on every
// processor. Only the pixels the cell reaches are kept, row by row: the
// clear margins of a turned cell are neither stored, cleared nor blended.
class TurnedCell {
public:
    // Turns `cell` (RGB32, or premultiplied with a clear border), whose
    // top-left pixel lies at `topLeft` from the turn's origin in the text's
    // own frame, by `tenths` of a degree counterclockwise on the screen.
    TurnedCell(const QImage &cell, QPoint topLeft, int tenths);

    // Where the turned cell's bounds begin, from the turn's origin.
    QPoint Offset() const { return m_offset; }
    QSize Size() const { return m_size; }
    qsizetype Bytes() const;

    // Puts the cell onto `target` (RGB32 or premultiplied ARGB32) with its
    // origin at device pixel `origin`, blending as Qt's source-over does and
    // clipped to the image.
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
    bool m_opaque; // every pixel kept is opaque
    std::vector<Row> m_rows;
    std::vector<QRgb> m_pixels;
};
