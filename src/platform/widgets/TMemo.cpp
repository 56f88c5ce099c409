// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TMemo.h"

#include <QPainter>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FindAllRuns();
    // The document tells of a change before it lays the change out: the
    // wrap chosen here is the one the change is laid out with.
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::FitWrapToText);
}

// Runs that touch the change, or lie in it, are taken out and found anew
// from the text added, with their parts outside it known to have no space:
// only the runs next to the change that are not kept, LongRun characters
// at most each, are read beyond it.
void TMemo::FitWrapToText(int position, int removed, int added)
{
    const int characters = document()->characterCount();
    // A change the counts do not add up to (the whole text replaced, which
    // Qt reports with its closing paragraph counted twice) is found anew.
    if (characters != m_characters - removed + added || position < 0 || position + added > characters) {
        FindAllRuns();
    } else {
        m_characters = characters;
        const int changeEnd = position + removed;
        const auto first = std::lower_bound(m_runs.begin(), m_runs.end(), position,
                                            [](const Run &run, int at) { return run.end < at; });
        const auto last = std::upper_bound(first, m_runs.end(), changeEnd,
                                           [](int at, const Run &run) { return at < run.start; });
        int from = position;
        int to = position + added;
        int before = -1;
        int after = -1;
        if (first != last) {
            if (first->start < position)
                before = position - first->start;
            if (const Run &back = *(last - 1); back.end > changeEnd)
                after = back.end - changeEnd;
        }
        const int delta = added - removed;
        const auto kept = m_runs.erase(first, last);
        for (auto run = kept; run != m_runs.end(); ++run) {
            run->start += delta;
            run->end += delta;
        }
        if (before < 0)
            before = SpacelessBefore(position);
        if (after < 0)
            after = SpacelessFrom(position + added);
        FindRuns(from, to, before, after);
    }
    setWordWrapMode(m_runs.empty() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WrapAnywhere);
}

void TMemo::FindAllRuns()
{
    m_runs.clear();
    m_characters = document()->characterCount();
    if (m_characters <= LongRun)
        return;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.length() <= LongRun)
            continue;
        const QString text = block.text();
        int start = 0;
        for (int i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !text[i].isSpace())
                continue;
            if (i - start > LongRun)
                m_runs.push_back({block.position() + start, block.position() + i});
            start = i + 1;
        }
    }
}

// Finds the long runs in the text from `from` up to `to`, which has
// `before` characters without a space just before it and `after` just
// after, and keeps them in their place among the others. The text is read
// a piece at a time, so that a long paste is not held twice.
void TMemo::FindRuns(int from, int to, int before, int after)
{
    constexpr int piece = 1 << 16;
    std::vector<Run> found;
    int start = from - before; // where the run under way begins
    int end = from;            // how far the text has been read
    for (int at = from; at < to; at += piece) {
        const QString text = Text(at, std::min(to, at + piece));
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!text[i].isSpace())
                continue;
            if (at + int(i) - start > LongRun)
                found.push_back({start, at + int(i)});
            start = at + int(i) + 1;
        }
        end = at + int(text.size());
    }
    if (end + after - start > LongRun)
        found.push_back({start, end + after});
    const auto at = std::lower_bound(m_runs.begin(), m_runs.end(), from,
                                     [](const Run &run, int position) { return run.start < position; });
    m_runs.insert(at, found.begin(), found.end());
}

// How many characters without a space end just before `position`, and begin
// at it; LongRun + 1 at most, which no run that is not kept reaches.
int TMemo::SpacelessBefore(int position) const
{
    const QString text = Text(std::max(position - int(LongRun) - 1, 0), position);
    int count = 0;
    while (count < text.size() && !text[text.size() - 1 - count].isSpace())
        ++count;
    return count;
}

int TMemo::SpacelessFrom(int position) const
{
    const QString text = Text(position, position + int(LongRun) + 1);
    int count = 0;
    while (count < text.size() && !text[count].isSpace())
        ++count;
    return count;
}

// The document's text from `from` up to `to`, paragraph ends as U+2029
// (a space); the closing paragraph end, which no cursor selects, left out.
QString TMemo::Text(int from, int to) const
{
    const int last = document()->characterCount() - 1;
    from = std::clamp(from, 0, last);
    to = std::clamp(to, from, last);
    if (from == to)
        return {};
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

bool TMemo::event(QEvent *event)
{
    if (event->type() != QEvent::Paint || !hasFocus())
        return QPlainTextEdit::event(event);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = frameRect();
    option.lineWidth = frameWidth();
    option.frameShape = frameShape();
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, this);
    return true;
}

void TMemo::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void TMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}
