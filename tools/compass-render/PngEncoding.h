// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QImage>

// The tool's pictures as PNG files, written in a small part of the time that
// drawing them takes: indexed where a picture has at most 256 colours, as
// the compass has unless its shapes are smoothed, else 8-bit RGB; every row
// filtered by its difference from the row above, which leaves most of the
// compass's rows as zeros, and compressed by ISA-L's fastest deflate.
namespace PngEncoding {

// The PNG file of an opaque picture (its alpha is dropped), with its
// dots per metre; empty if it cannot be made.
QByteArray Encode(const QImage &picture);

} // namespace PngEncoding
