// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QPlainTextEdit>

// Editable, word-wrapped text without scroll bars; Tab moves the focus on.
// Qt's wrap inside a word takes time growing with the square of its length
// (a pasted megabyte without a space: over a minute), so while the text holds
// a run of more than LongRun characters without a space, lines break anywhere.
class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent = nullptr);

    // Longer runs than this cost the word-wise layout a few milliseconds.
    static constexpr qsizetype LongRun = 4096;

private:
    void FitWrapToText();
};
