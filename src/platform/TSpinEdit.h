#pragma once

#include <QWidget>

class QLineEdit;

// A whole-number field with up and down arrows. Its state is its text: the
// value is worked out from the text each time it is read.
class TSpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
    Q_PROPERTY(int Value READ Value WRITE setValue)

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    int MinValue() const { return m_minValue; }
    void setMinValue(int value) { m_minValue = value; }
    int MaxValue() const { return m_maxValue; }
    void setMaxValue(int value) { m_maxValue = value; }
    int Increment() const { return m_increment; }
    void setIncrement(int value) { m_increment = value; }

    // The text read as a whole number; MinValue when it is none.
    int Value() const;
    // Clamps to MinValue..MaxValue; replaces the text and raises OnChange,
    // inside this call, only when the decimal text differs from the current.
    void setValue(int value);

    QString Text() const;
    QLineEdit *Editor() const { return m_editor; }

signals:
    void OnChange(QObject *Sender);

private:
    QLineEdit *m_editor;
    int m_minValue = 0;
    int m_maxValue = 100;
    int m_increment = 1;
};
