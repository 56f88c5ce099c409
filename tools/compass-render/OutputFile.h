// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArrayView>
#include <QString>

// Where the tool's pictures and traces go, written whole or not at all.
namespace OutputFile {

// Writes `bytes` to the file `name`, or to standard output for "-".
// A regular file (or a link to one) is replaced through a new file in the
// same folder, which takes the old file's permission bits (a new one gets
// the umask's) and is renamed over it only once every write, the sync to
// disk and the close have succeeded; on any failure the new file is
// removed and the old one is as it was, and so it is when a hangup,
// interrupt, quit or termination signal ends the tool. A character or
// block device, a FIFO or a socket is written in place, never replaced, and
// so is the file that standard output is open on. Returns 0, or the errno
// of the first step that failed.
int Write(const QString &name, QByteArrayView bytes);

// How a message names the output: "standard output" for "-", else the
// file name in single quotes.
QString Describe(const QString &name);

} // namespace OutputFile
