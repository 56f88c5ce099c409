#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A captioned group of radio buttons stacked in one column; ItemIndex is the
// selected one, -1 for none.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE setItemIndex)

public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    QStringList Items() const { return m_items; }
    void setItems(const QStringList &items);
    int ItemIndex() const;
    // Selects an item from code; raises no OnClick.
    void setItemIndex(int index);

signals:
    // The user moved the selection to another item; ItemIndex is updated.
    void OnClick(QObject *Sender);

private:
    QStringList m_items;
    QButtonGroup *m_buttons;
};
