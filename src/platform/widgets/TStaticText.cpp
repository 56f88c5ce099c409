// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TStaticText.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

namespace {

// What assistive technology sees of the footer: a link named by its text,
// which its press action follows as a click would.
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

QAccessibleInterface *AccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TStaticText"))
        if (auto *text = qobject_cast<TStaticText *>(object))
            return new AccessibleStaticText(text);
    return nullptr;
}

} // namespace

TStaticText::TStaticText(QWidget *parent) : QLabel(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::NoFocus);
}

void TStaticText::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TStaticText::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit OnClick(this);
}
