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
#include <QHash>
#include <QLineEdit>
#include <QTimer>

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

// The heading field: a spin button whose value is what its text reads as,
// and whose text is its text part's, caret and selection included. The text
// part is no control of its own to assistive technology: the field holds
// the focus for it, and tells of its caret and selection (TSpinEdit).
class AccessibleSpinEdit : public QAccessibleWidget, public QAccessibleValueInterface, public QAccessibleTextInterface {
public:
    explicit AccessibleSpinEdit(TSpinEdit *spin) : QAccessibleWidget(spin, QAccessible::SpinBox) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Spin()->Text();
        // The caption names the field through the label relation: Qt would
        // give the field the caption's text for a name too, and a screen
        // reader that reads both says it twice.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()
            && !relations(QAccessible::Label).isEmpty())
            return {};
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return Spin()->Value(); }
    // As a step would: the write is clamped and the field's handler runs.
    void setCurrentValue(const QVariant &value) override { Spin()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return Spin()->MaxValue(); }
    QVariant minimumValue() const override { return Spin()->MinValue(); }
    QVariant minimumStepSize() const override { return Spin()->Increment(); }

    // Offsets from assistive technology are taken to the text's bounds.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const QLineEdit *field = Field();
        const bool selected = selectionIndex == 0 && field->hasSelectedText();
        *startOffset = selected ? field->selectionStart() : 0;
        *endOffset = selected ? field->selectionEnd() : 0;
    }
    int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            Field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        const int start = Bound(startOffset);
        Field()->setSelection(start, Bound(endOffset) - start);
    }
    int cursorPosition() const override { return Field()->cursorPosition(); }
    void setCursorPosition(int position) override { Field()->setCursorPosition(Bound(position)); }
    QString text(int startOffset, int endOffset) const override
    {
        const int start = Bound(startOffset);
        return Field()->text().mid(start, Bound(endOffset) - start);
    }
    int characterCount() const override { return int(Field()->text().size()); }
    // From the caret, which lies in the middle of the rectangle the line
    // edit gives for it, by the advance of the text between the caret and
    // the character.
    QRect characterRect(int offset) const override
    {
        const QLineEdit *field = Field();
        const QString text = field->text();
        if (offset < 0 || offset >= text.size())
            return {};
        const QFontMetrics metrics(field->font());
        const int cursor = field->cursorPosition();
        const int shift = offset >= cursor ? metrics.horizontalAdvance(text.mid(cursor, offset - cursor))
                                           : -metrics.horizontalAdvance(text.mid(offset, cursor - offset));
        const QRectF caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        const QPoint at = field->mapToGlobal(QPoint(qRound(caret.center().x()) + shift, qRound(caret.top())));
        return QRect(at, QSize(metrics.horizontalAdvance(text.at(offset)), qRound(caret.height())));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        QLineEdit *field = Field();
        const QPoint at = field->mapFromGlobal(point);
        return field->rect().contains(at) ? field->cursorPositionAt(at) : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The line edit scrolls to show its caret.
        Field()->setCursorPosition(Bound(endIndex));
        Field()->setCursorPosition(Bound(startIndex));
    }
    // The text is one run in the field's font.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const bool inside = offset >= 0 && offset <= characterCount();
        *startOffset = inside ? 0 : -1;
        *endOffset = inside ? characterCount() : -1;
        return {};
    }

private:
    TSpinEdit *Spin() const { return static_cast<TSpinEdit *>(widget()); }
    QLineEdit *Field() const { return Spin()->Editor(); }
    int Bound(int offset) const { return qBound(0, offset, characterCount()); }
};

// The heading field's text part, which the field stands for: an object that
// assistive technology never meets, neither in the tree nor as the source of
// an event (Qt's bridge sends those of an interface that is not valid from
// no object).
class AccessibleSpinEditPart : public QAccessibleWidget {
public:
    explicit AccessibleSpinEditPart(QWidget *part) : QAccessibleWidget(part, QAccessible::NoRole) {}
    bool isValid() const override { return false; }
};

// A control's announcement of what it shows: a notification that is the
// control's only child, named by the control's description as last
// announced. A screen reader speaks a notification as it shows, whatever
// has the focus, where Qt 6.4 sends a description's change with no text
// (as the object instead) and a screen reader speaks that, if at all, of
// the control in focus alone.
class Announcement : public QAccessibleInterface {
public:
    explicit Announcement(QWidget *control) : m_control(control) {}

    bool isValid() const override { return m_control; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_control ? m_control->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_control); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_text : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        return m_control ? QRect(m_control->mapToGlobal(QPoint(0, 0)), m_control->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

    // Once the events of this turn of the event loop are told (the focus
    // that moves, the value that changes), as a screen reader speaks them in
    // order: the control's description as it stands then, once.
    void Announce()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, m_control, [this] {
            m_pending = false;
            m_text = m_control->accessibleDescription();
            QAccessibleEvent shown(this, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&shown);
        });
    }

private:
    QPointer<QWidget> m_control;
    QString m_text;
    bool m_pending = false;
};

// The announcement of each control that has made one, by its unique id.
QHash<const QWidget *, QAccessible::Id> &Announcements()
{
    static QHash<const QWidget *, QAccessible::Id> announcements;
    return announcements;
}

Announcement *AnnouncementOf(const QWidget *control)
{
    const QAccessible::Id id = Announcements().value(control);
    return id ? static_cast<Announcement *>(QAccessible::accessibleInterface(id)) : nullptr;
}

// The compass: a picture, with the announcement of its description.
class AccessiblePaintBox : public QAccessibleWidget {
public:
    explicit AccessiblePaintBox(TPaintBox *box) : QAccessibleWidget(box, QAccessible::Graphic) {}

    int childCount() const override { return AnnouncementOf(widget()) ? 1 : 0; }
    QAccessibleInterface *child(int index) const override { return index == 0 ? AnnouncementOf(widget()) : nullptr; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child == AnnouncementOf(widget()) ? 0 : -1;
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
            return new AccessiblePaintBox(box);
    // Qt takes a frame for a window's frame; the panel is a plain pane
    // inside the window.
    if (className == QLatin1String("TPanel"))
        if (auto *panel = qobject_cast<TPanel *>(object))
            return new QAccessibleWidget(panel, QAccessible::Pane);
    if (className == QLatin1String("TSpinEdit"))
        if (auto *spin = qobject_cast<TSpinEdit *>(object))
            return new AccessibleSpinEdit(spin);
    // The field's text part is made with the field as its parent, before
    // the field knows it.
    if (className == QLatin1String("QLineEdit"))
        if (auto *part = qobject_cast<QLineEdit *>(object); part && qobject_cast<TSpinEdit *>(part->parent()))
            return new AccessibleSpinEditPart(part);

    if (className == QLatin1String("TStaticText"))
        if (auto *text = qobject_cast<TStaticText *>(object))
            return new AccessibleStaticText(text);
    return nullptr;
}

} // namespace

namespace Accessibility {

void AnnounceDescription(QWidget *control)
{
    if (!QAccessible::isActive())
        return;
    Announcement *announcement = AnnouncementOf(control);
    if (!announcement) {
        announcement = new Announcement(control);
        Announcements().insert(control, QAccessible::registerAccessibleInterface(announcement));
        QObject::connect(control, &QObject::destroyed, [control] {
            QAccessible::deleteAccessibleInterface(Announcements().take(control));
        });
    }
    announcement->Announce();
}

void Install()
{
    QAccessible::installFactory(Factory);
    AccessibilityBus::Follow();
}

} // namespace Accessibility
