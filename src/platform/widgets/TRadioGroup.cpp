// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TRadioGroup.h"

#include "FormScaling.h"

#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent), m_buttons(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0, 0, 0);
    layout->setSpacing(0);
    // A button's toggling on is the one moment the selection moves, whether
    // by a click or by an arrow key; a click on the selected button toggles nothing.
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        UpdateTabStops();
        if (checked && !m_selecting)
            emit OnClick(this);
    });
}

void TRadioGroup::setItems(const QStringList &items)
{
    const int index = ItemIndex();
    for (QAbstractButton *button : m_buttons->buttons())
        delete button;
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        // Each button takes an even share of the height, whatever its own hint.
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        m_buttons->addButton(button, i);
        layout()->addWidget(button);
    }
    Select(index);
    UpdateTabStops();
    UpdateItemHeights();
}

int TRadioGroup::ItemIndex() const
{
    return m_buttons->buttons().isEmpty() ? m_itemIndex : m_buttons->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    m_itemIndex = index;
    Select(index);
}

QAbstractButton *TRadioGroup::Button(int index) const
{
    return m_buttons->button(index);
}

void TRadioGroup::Select(int index)
{
    if (m_buttons->buttons().isEmpty())
        return;
    m_selecting = true;
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton *checked = m_buttons->checkedButton()) {
        // An exclusive group lets no button go unchecked.
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
    m_selecting = false;
}

void TRadioGroup::UpdateTabStops()
{
    // Tab reaches the selected item only (the first while none is selected);
    // the arrow keys move between the items.
    const int selected = qMax(m_buttons->checkedId(), 0);
    for (QAbstractButton *button : m_buttons->buttons())
        button->setFocusPolicy(m_buttons->id(button) == selected ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateItemHeights();
}

void TRadioGroup::UpdateItemHeights()
{
    for (QAbstractButton *button : m_buttons->buttons()) {
        QStyleOptionButton option;
        option.initFrom(button);
        const int circle = button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, button);
        const QFontMetrics metrics(button->font());
        const int line = FormScaling::LineHeight(metrics.ascent(), QFontMetricsF(button->font()).descent(), button->devicePixelRatioF());
        button->setMinimumHeight(qMax(circle, line));
    }
}
