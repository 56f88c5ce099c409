/*
 * Builds one radio button per caption, its position serving as its QButtonGroup id, so the checked
 * id is the item index.
 */
#include "TRadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent), m_buttons(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    // idClicked ignores setChecked, which keeps selection from code silent.
    connect(m_buttons, &QButtonGroup::idClicked, this, [this] { emit OnClick(this); });
}

void TRadioGroup::setItems(const QStringList &items)
{
    // Read before the buttons go, as the selection goes with them; index 2 finds no button among
    // two new items, leaving -1.
    const int index = ItemIndex();
    for (QAbstractButton *button : m_buttons->buttons())
        delete button;
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        m_buttons->addButton(button, i);
        layout()->addWidget(button);
    }
    setItemIndex(index);
}

int TRadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *button = m_buttons->button(index))
        button->setChecked(true);
}
