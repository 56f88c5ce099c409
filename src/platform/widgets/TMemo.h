// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QPlainTextEdit>

#include <vector>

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

protected:
    // With the focus, the frame is the one the style gives a text field
    // that has it.
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // A run of more than LongRun characters without a space, from `start`
    // up to `end`, in the document's positions.
    struct Run {
        int start;
        int end;
    };

    void FitWrapToText(int position, int removed, int added);
    void FindAllRuns();
    void FindRuns(int from, int to, int before, int after);
    int SpacelessBefore(int position) const;
    int SpacelessFrom(int position) const;
    QString Text(int from, int to) const;

    // The long runs, in order: kept in step with every change, so that a
    // change costs what it changed and not the whole text.
    std::vector<Run> m_runs;
    int m_characters = 0; // the document's character count they hold for
};
