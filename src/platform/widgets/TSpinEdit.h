// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QBasicTimer>
#include <QStyle>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QStyleOptionSpinBox;

// A whole-number field with up and down arrows whose state is its text: the
// value is read from the text each time, and OnChange runs inside every
// write that replaces it, so a handler that writes runs nested in its own
// write. docs/window.md says what keys, arrows, wheel and assistive
// technology do with it.
class TSpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
    Q_PROPERTY(int Value READ Value WRITE setValue)

public:
    explicit TSpinEdit(QWidget *parent = nullptr);
    ~TSpinEdit() override;

    int MinValue() const { return m_minValue; }
    void setMinValue(int value) { m_minValue = value; }
    int MaxValue() const { return m_maxValue; }
    void setMaxValue(int value) { m_maxValue = value; }
    int Increment() const { return m_increment; }
    void setIncrement(int value) { m_increment = value; }

    // The text read as a whole number (IntegerText.h); MinValue when it is
    // none. Not clamped: "5000" reads as 5000 whatever the limits.
    int Value() const;
    // Clamps to MinValue..MaxValue; replaces the text and raises OnChange,
    // inside this call, only when the decimal text differs from the current.
    void setValue(int value);

    QString Text() const;
    QLineEdit *Editor() const;

    // What a refused key sounds: QApplication::beep, or the hook when one is
    // set (an empty hook puts the system's beep back).
    using BeepHook = std::function<void()>;
    static void setBeepHook(BeepHook hook);

    // Where the arrows lie, in the field's own coordinates.
    QRect UpButtonRect() const;
    QRect DownButtonRect() const;

    // Wide enough for either limit; the hint as high as Qt's line edit asks
    // for, the least as high as one line of the text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Milliseconds from pressing an arrow to its first repeat, and between repeats.
    static constexpr int RepeatDelay = 400;
    static constexpr int RepeatInterval = 100;

signals:
    void OnChange(QObject *Sender);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    class Field;

    void Write(qint64 value);
    void Changed();
    void TellCaret(bool selection);
    void Step(QStyle::SubControl arrow);
    static void Beep();
    void InitStyleOption(QStyleOptionSpinBox *option) const;
    QStyle::SubControl ArrowAt(const QPoint &pos) const;
    void LayOutField();

    Field *m_field;
    int m_minValue = 0;
    int m_maxValue = 100;
    int m_increment = 1;

    QStyle::SubControl m_held = QStyle::SC_None;  // arrow the mouse button went down on
    bool m_heldOver = false;                       // the pointer is still over it
    QStyle::SubControl m_hovered = QStyle::SC_None;
    QBasicTimer m_repeat;
    int m_wheel = 0;     // wheel movement short of a notch, in eighths of a degree
    int m_changing = 0;  // OnChange runs under way, nested ones included
    // The text's reading, made on the first read after a change of the text
    // and kept until the next: a handler reads the value many times a change.
    mutable bool m_read = false;
    mutable std::optional<int> m_reading;
    bool m_caretQuiet = false;  // caret and selection moves not told to assistive technology
};
