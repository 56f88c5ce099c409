// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;

// A captioned group of radio buttons stacked in one column, sharing the
// height below the caption evenly. ItemIndex is the selected one, -1 for none.
//
// OnClick is raised each time the user moves the selection to another item,
// by mouse or by the arrow keys, with ItemIndex already updated; never for a
// click on the item already selected, and never for a selection made in code.
// Tab stops at the selected item only.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE setItemIndex)

public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    QStringList Items() const { return m_items; }
    // Makes one button for each item; the index set before stays selected
    // when it names one of them, so Items and ItemIndex may come in either order.
    void setItems(const QStringList &items);
    int ItemIndex() const;
    // Selects an item from code (-1, or any index without an item, selects
    // none); raises no OnClick.
    void setItemIndex(int index);

    // The radio button of an item, or null.
    QAbstractButton *Button(int index) const;

signals:
    // The user moved the selection to another item; ItemIndex is updated.
    void OnClick(QObject *Sender);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Select(int index);
    void UpdateTabStops();
    // Each item's least height: its circle and one line of its text, so
    // that the group's least size holds them all.
    void UpdateItemHeights();

    QStringList m_items;
    QButtonGroup *m_buttons;
    int m_itemIndex = -1;      // as set from code, kept while no items exist
    bool m_selecting = false;  // a selection made in code is under way
};
