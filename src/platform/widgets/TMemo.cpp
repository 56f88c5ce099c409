// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TMemo.h"

#include <QTextBlock>

namespace {

bool HasLongRun(const QTextDocument &document)
{
    if (document.characterCount() <= TMemo::LongRun)
        return false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.length() <= TMemo::LongRun)
            continue;
        qsizetype run = 0;
        for (const QChar c : block.text()) {
            run = c.isSpace() ? 0 : run + 1;
            if (run > TMemo::LongRun)
                return true;
        }
    }
    return false;
}

} // namespace

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document tells of a change before it lays the change out: the
    // wrap chosen here is the one the change is laid out with.
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::FitWrapToText);
}

void TMemo::FitWrapToText()
{
    setWordWrapMode(HasLongRun(*document()) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}
