// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TSpinEdit.h"

#include "FormScaling.h"
#include "IntegerText.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QStyleOptionSpinBox>
#include <QStylePainter>

#include <limits>

namespace {

TSpinEdit::BeepHook &BeepHookSlot()
{
    static TSpinEdit::BeepHook hook;
    return hook;
}

// Whether a typed character may reach the text.
bool Passes(char32_t c, const QString &decimalSeparator)
{
    if (c == U'\r')
        return false;
    if (c < 0x20 || c == 0x7f)
        return true;
    if ((c >= U'0' && c <= U'9') || c == U'+' || c == U'-')
        return true;
    return decimalSeparator.size() == 1 && c == decimalSeparator.front().unicode();
}

bool Passes(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return false;
    const QString text = event->text();
    const QString separator = QLocale().decimalPoint();
    if (text.isEmpty() || text == separator)
        return true;
    // The line edit inserts nothing for Ctrl and Ctrl+Shift combinations;
    // those are its shortcuts, not typing.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return true;
    for (char32_t c : text.toUcs4())
        if (!Passes(c, separator))
            return false;
    return true;
}

} // namespace

// The text part of the field: filters typed keys, steps on Up and Down, and
// does what entering and leaving the field ask. The field holds the focus
// for it and hands it the key and focus events.
class TSpinEdit::Field : public QLineEdit {
public:
    explicit Field(TSpinEdit *spin) : QLineEdit(spin), m_spin(spin)
    {
        setFrame(false);
        // Pasted text is taken whole, however long.
        setMaxLength(std::numeric_limits<int>::max());
        // Composed input would reach the text without passing the key filter.
        setAttribute(Qt::WA_InputMethodEnabled, false);
        setFocusProxy(spin);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            m_spin->Step(event->key() == Qt::Key_Up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown);
            event->accept();
            return;
        }
        if (!Passes(event)) {
            TSpinEdit::Beep();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        // Tab, Backtab and shortcuts already select all in the line edit;
        // an arrow button enters with OtherFocusReason.
        if (event->reason() == Qt::OtherFocusReason)
            selectAll();
        m_spin->update();
    }

    // Qt gives the focus on a click only to a widget whose focus proxy takes
    // clicks too; the field does not, so that a click on an arrow enters it
    // as an arrow does (mousePressEvent), and a click into the text gives it
    // the focus here.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!hasFocus())
            m_spin->setFocus(Qt::MouseFocusReason);
        QLineEdit::mousePressEvent(event);
    }

    // The wheel over the text steps as over the arrows.
    void wheelEvent(QWheelEvent *event) override { m_spin->wheelEvent(event); }

    void focusOutEvent(QFocusEvent *event) override
    {
        // The focus going to a context menu or another window is no leaving.
        const Qt::FocusReason reason = event->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            const int value = m_spin->Value();
            if (value < m_spin->MinValue() || value > m_spin->MaxValue())
                m_spin->Write(value);
        }
        QLineEdit::focusOutEvent(event);
        m_spin->update();
    }

private:
    TSpinEdit *m_spin;
};

TSpinEdit::TSpinEdit(QWidget *parent) : QWidget(parent), m_field(new Field(this))
{
    m_field->setText(QStringLiteral("0"));
    // Tab reaches the field; a click focuses it from the text part's
    // mousePressEvent or, on an arrow, from the field's own.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Every change of the text tells of it here, written or edited; an edit
    // tells textEdited first, which reads the value in the change event.
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_read = false; });
    connect(m_field, &QLineEdit::textEdited, this, &TSpinEdit::Changed);
    connect(m_field, &QLineEdit::selectionChanged, this, [this] { TellCaret(true); });
    connect(m_field, &QLineEdit::cursorPositionChanged, this, [this] { TellCaret(false); });
    LayOutField();
}

TSpinEdit::~TSpinEdit() = default;

int TSpinEdit::Value() const
{
    if (!m_read) {
        m_reading = ReadWholeNumber(m_field->text());
        m_read = true;
    }
    return m_reading.value_or(m_minValue);
}

void TSpinEdit::setValue(int value)
{
    Write(value);
}

void TSpinEdit::Write(qint64 value)
{
    if (value < m_minValue)
        value = m_minValue;
    else if (value > m_maxValue)
        value = m_maxValue;
    const QString text = QString::number(value);
    if (text == m_field->text())
        return;
    {
        // The new text is heard as the value; the caret it moves is not.
        const QScopedValueRollback quiet(m_caretQuiet, true);
        m_field->setText(text);
    }
    Changed();
}

void TSpinEdit::Changed()
{
    m_read = false;
    ++m_changing;
    emit OnChange(this);
    if (--m_changing > 0)
        return;
    // Assistive technology hears the value once the writes nested in this
    // change are done: the heading as it stands, not each turn of the fold.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, Value());
        QAccessible::updateAccessibility(&event);
    }
}

void TSpinEdit::TellCaret(bool selection)
{
    // Assistive technology reads the text part's text as the field's: it
    // hears the caret and the selection from the field, as Qt tells them of
    // a line edit, the caret with the selection where there is one.
    if (m_caretQuiet || !QAccessible::isActive())
        return;
    const int cursor = m_field->cursorPosition();
    const bool selected = m_field->hasSelectedText();
    if (selection) {
        QAccessibleTextSelectionEvent event(this, selected ? m_field->selectionStart() : cursor,
                                            selected ? m_field->selectionEnd() : cursor);
        event.setCursorPosition(cursor);
        QAccessible::updateAccessibility(&event);
    } else if (!selected) {
        QAccessibleTextCursorEvent event(this, cursor);
        QAccessible::updateAccessibility(&event);
    }
}

void TSpinEdit::Step(QStyle::SubControl arrow)
{
    // In 64 bits, so that no text and no increment can overflow before the clamp.
    const qint64 delta = arrow == QStyle::SC_SpinBoxUp ? qint64(m_increment) : -qint64(m_increment);
    Write(qint64(Value()) + delta);
}

QString TSpinEdit::Text() const
{
    return m_field->text();
}

QLineEdit *TSpinEdit::Editor() const
{
    return m_field;
}

void TSpinEdit::setBeepHook(BeepHook hook)
{
    BeepHookSlot() = std::move(hook);
}

void TSpinEdit::Beep()
{
    if (const BeepHook &hook = BeepHookSlot())
        hook();
    else
        QApplication::beep();
}

void TSpinEdit::InitStyleOption(QStyleOptionSpinBox *option) const
{
    option->initFrom(this);
    option->frame = true;
    option->buttonSymbols = QAbstractSpinBox::UpDownArrows;
    option->subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown
                          | QStyle::SC_SpinBoxEditField;
    // Both arrows stay live at the limits: a step there writes the clamped value.
    option->stepEnabled = isEnabled() ? QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled
                                      : QAbstractSpinBox::StepNone;
    if (m_held != QStyle::SC_None && m_heldOver) {
        option->activeSubControls = m_held;
        option->state |= QStyle::State_Sunken;
    } else if (m_held == QStyle::SC_None && m_hovered != QStyle::SC_None) {
        option->activeSubControls = m_hovered;
        option->state |= QStyle::State_MouseOver;
    }
}

QStyle::SubControl TSpinEdit::ArrowAt(const QPoint &pos) const
{
    QStyleOptionSpinBox option;
    InitStyleOption(&option);
    const QStyle::SubControl hit = style()->hitTestComplexControl(QStyle::CC_SpinBox, &option, pos, this);
    return hit == QStyle::SC_SpinBoxUp || hit == QStyle::SC_SpinBoxDown ? hit : QStyle::SC_None;
}

QRect TSpinEdit::UpButtonRect() const
{
    QStyleOptionSpinBox option;
    InitStyleOption(&option);
    return style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
}

QRect TSpinEdit::DownButtonRect() const
{
    QStyleOptionSpinBox option;
    InitStyleOption(&option);
    return style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, this);
}

void TSpinEdit::LayOutField()
{
    QStyleOptionSpinBox option;
    InitStyleOption(&option);
    m_field->setGeometry(style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this));
}

QSize TSpinEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    int width = 0;
    for (int limit : {m_minValue, m_maxValue})
        width = qMax(width, metrics.horizontalAdvance(QString::number(limit)));
    width += 2 + metrics.horizontalAdvance(u' ');
    const int height = m_field->sizeHint().height();
    QStyleOptionSpinBox option;
    InitStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(width, height), this);
}

QSize TSpinEdit::minimumSizeHint() const
{
    // A pixel above and below the line, as a line edit keeps, inside the
    // frame the style puts round the text part. Qt's line edit asks for 14
    // pixels of text at least, more than a small font needs.
    QStyleOptionSpinBox option;
    InitStyleOption(&option);
    const QRect text = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
    const QFontMetrics metrics(m_field->font());
    const int line = FormScaling::LineHeight(metrics.ascent(), QFontMetricsF(m_field->font()).descent(), devicePixelRatioF());
    return QSize(sizeHint().width(), line + 2 + option.rect.height() - text.height());
}

bool TSpinEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The text part's editing keys (Ctrl+V, Ctrl+Z ...) go before any shortcut.
        if (m_field->event(event))
            return true;
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
        const QStyle::SubControl hovered = event->type() == QEvent::HoverLeave
                                               ? QStyle::SC_None
                                               : ArrowAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        if (hovered != m_hovered) {
            m_hovered = hovered;
            update();
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void TSpinEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        LayOutField();
    else if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_repeat.stop();
        m_held = QStyle::SC_None;
    }
    QWidget::changeEvent(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent *event)
{
    m_field->event(event);
}

void TSpinEdit::keyReleaseEvent(QKeyEvent *event)
{
    m_field->event(event);
}

void TSpinEdit::focusInEvent(QFocusEvent *event)
{
    // The text that entering selects is heard with the field's focus.
    const QScopedValueRollback quiet(m_caretQuiet, true);
    m_field->event(event);
    QWidget::focusInEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    m_field->event(event);
    QWidget::focusOutEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent *event)
{
    // A notch is 120; finer wheels report parts of one, kept until they add
    // up. A turn back the other way starts afresh.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    if ((delta > 0) != (m_wheel > 0))
        m_wheel = 0;
    m_wheel += delta;
    const QStyle::SubControl arrow = m_wheel > 0 ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
    for (; m_wheel >= 120 || m_wheel <= -120; m_wheel += m_wheel > 0 ? -120 : 120)
        Step(arrow);
    event->accept();
}

void TSpinEdit::paintEvent(QPaintEvent *)
{
    QStyleOptionSpinBox option;
    InitStyleOption(&option);
    // The text part paints itself over the edit field's place.
    option.subControls &= ~QStyle::SC_SpinBoxEditField;
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_SpinBox, option);
}

void TSpinEdit::resizeEvent(QResizeEvent *)
{
    LayOutField();
}

void TSpinEdit::mousePressEvent(QMouseEvent *event)
{
    const QStyle::SubControl arrow = event->button() == Qt::LeftButton && m_held == QStyle::SC_None
                                         ? ArrowAt(event->position().toPoint())
                                         : QStyle::SC_None;
    if (arrow == QStyle::SC_None) {
        event->ignore();
        return;
    }
    if (!m_field->hasFocus())
        m_field->setFocus(Qt::OtherFocusReason);
    m_held = arrow;
    m_heldOver = true;
    m_repeat.start(RepeatDelay, this);
    update();
}

void TSpinEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (m_held == QStyle::SC_None)
        return;
    const bool over = ArrowAt(event->position().toPoint()) == m_held;
    if (over != m_heldOver) {
        m_heldOver = over;
        update();
    }
}

void TSpinEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_held == QStyle::SC_None || event->button() != Qt::LeftButton)
        return;
    const QStyle::SubControl arrow = m_held;
    const bool over = ArrowAt(event->position().toPoint()) == arrow;
    m_repeat.stop();
    m_held = QStyle::SC_None;
    update();
    if (over)
        Step(arrow);
}

void TSpinEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_repeat.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // After the first repeat the pace quickens; while the pointer is off the
    // arrow the timer keeps running and the steps pause.
    m_repeat.start(RepeatInterval, this);
    if (m_heldOver)
        Step(m_held);
}
