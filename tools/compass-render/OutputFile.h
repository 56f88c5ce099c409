// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Where the tool's pictures and traces go, written whole or not at all.
// Names are bytes, as the file system takes them, and are followed one
// folder at a time from an open folder, so that a path of any length works.
namespace OutputFile {

// Why a write did not happen: the errno of the step that failed, and, for
// a file that could not be replaced as it should, what stood in the way.
struct Failure {
    int error = 0; // 0: written
    QByteArray cause; // empty when the errno says it all
};

// Writes `bytes` to the file `name`, or to standard output for "-".
// A regular file (or the file a chain of links leads to, made there when
// it does not exist) is replaced through a new file in the same folder,
// which takes the old file's owner, group, mode bits and extended
// attributes (its ACL among them) and is renamed over it only once every
// write, the sync to disk and the close have succeeded; the folder is
// synced after the rename. What cannot be carried over, and a folder or a
// mount that allows no rename, refuses the write: a regular file is never
// written in place, where a failure would leave it cut. On any failure
// the new file is removed and the old one is as it was, and so it is when
// a hangup, interrupt, quit or termination signal ends the tool. A
// character or block device, a FIFO or a socket is written in place, never
// replaced, and so is the file that standard output is open on.
Failure Write(const QByteArray &name, QByteArrayView bytes);

// Whether `name` leads to the file or stream standard output is open on.
bool IsStandardOutput(const QByteArray &name);

} // namespace OutputFile
