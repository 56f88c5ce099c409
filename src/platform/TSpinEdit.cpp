/*
 * Keeps the number as the line edit's text, which Value parses and setValue writes; textEdited
 * skips setText, so setValue raises OnChange itself.
 */
#include "TSpinEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include <algorithm>

// A first, plain version: typing, stepping and the exact reading rules come next.
TSpinEdit::TSpinEdit(QWidget *parent) : QWidget(parent), m_editor(new QLineEdit(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    setFocusProxy(m_editor);
    connect(m_editor, &QLineEdit::textEdited, this, [this] { emit OnChange(this); });
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const int v = m_editor->text().toInt(&ok);
    // Typed text isn't clamped: under the default limits 250 reads as 250, an empty field as 0.
    return ok ? v : m_minValue;
}

void TSpinEdit::setValue(int value)
{
    const QString text = QString::number(std::clamp(value, m_minValue, m_maxValue));
    // Texts are compared, not values: setValue(7) over "007" still rewrites it and raises
    // OnChange.
    if (text == m_editor->text())
        return;
    m_editor->setText(text);
    emit OnChange(this);
}

QString TSpinEdit::Text() const
{
    return m_editor->text();
}
