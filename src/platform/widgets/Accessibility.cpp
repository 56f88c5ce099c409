// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Accessibility.h"

#include "AccessibilityBus.h"
#include "TForm.h"
#include "TPaintBox.h"
#include "TPanel.h"
#include "TSpinEdit.h"
#include "TStaticText.h"

#include <QAccessibleWidget>

namespace {

// The footer: a link named by its text, which its press action follows as a
// click would.
class AccessibleStaticText : public QAccessibleWidget {
public:
    explicit AccessibleStaticText(TStaticText *text) : QAccessibleWidget(text, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const TStaticText *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

    void doAction(const QString &action) override
    {
        if (action != pressAction())
            return QAccessibleWidget::doAction(action);
        auto *text = static_cast<TStaticText *>(widget());
        emit text->OnClick(text);
    }
};

// The heading field: a spin button whose value is what its text reads as.
// Its text part is no control of its own to assistive technology: the
// field holds the focus for it.
class AccessibleSpinEdit : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSpinEdit(TSpinEdit *spin) : QAccessibleWidget(spin, QAccessible::SpinBox) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Spin()->Text();
        return QAccessibleWidget::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return Spin()->Value(); }
    // As a step would: the write is clamped and the field's handler runs.
    void setCurrentValue(const QVariant &value) override { Spin()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return Spin()->MaxValue(); }
    QVariant minimumValue() const override { return Spin()->MinValue(); }
    QVariant minimumStepSize() const override { return Spin()->Increment(); }

private:
    TSpinEdit *Spin() const { return static_cast<TSpinEdit *>(widget()); }
};

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    // Qt gives a plain top-level widget the role of a client area.
    if (className == QLatin1String("TForm"))
        if (auto *form = qobject_cast<TForm *>(object); form && form->isWindow())
            return new QAccessibleWidget(form, QAccessible::Window);
    // A screen reader speaks a picture's name and description, where it
    // would pass over a bare area.
    if (className == QLatin1String("TPaintBox"))
        if (auto *box = qobject_cast<TPaintBox *>(object))
            return new QAccessibleWidget(box, QAccessible::Graphic);
    // Qt takes a frame for a window's frame; the panel is a plain pane
    // inside the window.
    if (className == QLatin1String("TPanel"))
        if (auto *panel = qobject_cast<TPanel *>(object))
            return new QAccessibleWidget(panel, QAccessible::Pane);
    if (className == QLatin1String("TSpinEdit"))
        if (auto *spin = qobject_cast<TSpinEdit *>(object))
            return new AccessibleSpinEdit(spin);

    if (className == QLatin1String("TStaticText"))
        if (auto *text = qobject_cast<TStaticText *>(object))
            return new AccessibleStaticText(text);
    return nullptr;
}

} // namespace

namespace Accessibility {

void Install()
{
    QAccessible::installFactory(Factory);
    AccessibilityBus::Follow();
}

} // namespace Accessibility
