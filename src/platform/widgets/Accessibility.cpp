// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Accessibility.h"

#include "TForm.h"
#include "TPaintBox.h"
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
    if (className == QLatin1String("TStaticText"))
        if (auto *text = qobject_cast<TStaticText *>(object))
            return new AccessibleStaticText(text);
    return nullptr;
}

} // namespace

namespace Accessibility {

void Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Accessibility
