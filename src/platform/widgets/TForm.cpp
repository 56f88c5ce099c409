// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TForm.h"

#include "Colors.h"
#include "FormScaling.h"
#include "FrameExtents.h"
#include "TPaintBox.h"
#include "TPanel.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QVariant>

#include <cstdlib>

namespace {

// A font as a layout stores it.
struct StoredFont {
    QString Name = QStringLiteral("Arial");
    int Height = -13;
    render::TColor Color = Colors::clWindowText;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// The attributes stored on `control`, the rest as in `font`.
StoredFont ReadFont(const QObject &control, StoredFont font)
{
    if (const QVariant name = control.property("FontName"); name.isValid())
        font.Name = name.toString();
    if (const QVariant height = control.property("FontHeight"); height.isValid())
        font.Height = height.toInt();
    if (const QVariant color = control.property("FontColor"); color.isValid())
        font.Color = Colors::Parse(color.toString());
    if (const QVariant style = control.property("FontStyle"); style.isValid()) {
        const QStringList flags = style.toString().split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts);
        font.Bold = flags.contains(QLatin1String("fsBold"));
        font.Italic = flags.contains(QLatin1String("fsItalic"));
        font.Underline = flags.contains(QLatin1String("fsUnderline"));
        font.StrikeOut = flags.contains(QLatin1String("fsStrikeOut"));
    }
    return font;
}

QFont ToQFont(const StoredFont &stored)
{
    QFont font(stored.Name);
    // Layouts store character heights, as negative numbers: what Qt's pixel
    // size is.
    font.setPixelSize(std::abs(stored.Height));
    font.setBold(stored.Bold);
    font.setItalic(stored.Italic);
    font.setUnderline(stored.Underline);
    font.setStrikeOut(stored.StrikeOut);
    return font;
}

bool HasOwnFont(const QWidget &control)
{
    const QVariant parentFont = control.property("ParentFont");
    return parentFont.isValid() && !parentFont.toBool();
}

void ApplyFont(QWidget &control, const StoredFont &stored)
{
    control.setFont(ToQFont(stored));
    QPalette palette = control.palette();
    const QColor color = Colors::ToQColor(stored.Color);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    control.setPalette(palette);
}

void ApplyColor(QWidget &control)
{
    const QVariant stored = control.property("Color");
    if (!stored.isValid())
        return;
    QPalette palette = control.palette();
    const QColor color = Colors::ToQColor(Colors::Parse(stored.toString()));
    // Text boxes paint their background with the base colour.
    if (qobject_cast<QAbstractScrollArea *>(&control)) {
        palette.setColor(QPalette::Base, color);
    } else {
        palette.setColor(QPalette::Window, color);
        control.setAutoFillBackground(!control.isWindow());
    }
    control.setPalette(palette);
}

// A caption that sizes itself to one line of its text, in its font as it
// now is; docked ones take only the height (see TForm::Realign).
void SizeToText(QWidget &control)
{
    auto *label = qobject_cast<QLabel *>(&control);
    if (!label || !label->property("AutoSize").toBool() || label->property("Align").isValid())
        return;
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

struct Fit {
    int Screen;  // pixels per inch of the screen
    int M;       // line height of the window font on this screen
    int D;       // line height at design time
    bool Scale;  // M differs from D
};

// The layout's own controls: the container's direct children. Parts that a
// control makes for itself (a spin edit's editor, a group's buttons) follow
// their control.
void FitControls(QWidget &container, const StoredFont &windowFont, const Fit &fit)
{
    for (QObject *child : container.children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control->isWindow())
            continue;
        if (fit.Scale)
            control->setGeometry(FormScaling::ScaleBounds(control->geometry(), fit.M, fit.D));
        if (HasOwnFont(*control)) {
            StoredFont own = ReadFont(*control, windowFont);
            if (fit.Scale)
                own.Height = -FormScaling::ScaleOwnFontHeight(std::abs(own.Height), fit.Screen, fit.M, fit.D);
            ApplyFont(*control, own);
        }
        ApplyColor(*control);
        SizeToText(*control);
        if (auto *box = qobject_cast<TPaintBox *>(control))
            box->SetPixelsPerInch(fit.Screen);
        if (qobject_cast<TPanel *>(control))
            FitControls(*control, windowFont, fit);
    }
}

// Qt gives a plain top-level widget the role of a client area; assistive
// technology sees a form as a window, named by its caption.
QAccessibleInterface *AccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TForm"))
        if (auto *form = qobject_cast<TForm *>(object); form && form->isWindow())
            return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

TForm::TForm(QWidget *parent) : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

TForm::~TForm() = default;

int TForm::ScreenPixelsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

void TForm::Loaded(int screenPpi)
{
    StoredFont windowFont = ReadFont(*this, StoredFont{});
    if (screenPpi != m_pixelsPerInch)
        windowFont.Height = -FormScaling::WindowFontHeight(std::abs(windowFont.Height), screenPpi, m_pixelsPerInch);
    ApplyFont(*this, windowFont);
    ApplyColor(*this);

    const int m = QFontMetrics(ToQFont(windowFont)).height();
    const Fit fit{screenPpi, m, m_textHeight, m != m_textHeight};
    FitControls(*this, windowFont, fit);

    QSize client = size();
    if (fit.Scale)
        client = FormScaling::ScaleClientSize(client, fit.M, fit.D);
    resize(client);
    Realign();
    if (m_autoSize) {
        m_keptSize = client;
        setFixedSize(client);
    }
}

// Docks the aligned children: bottom ones first, from the bottom edge up,
// then one that fills what is left.
void TForm::Realign()
{
    QRect free = rect();
    for (QObject *child : children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control->property("Align").toString() != QLatin1String("alBottom"))
            continue;
        int height = control->height();
        if (control->property("AutoSize").toBool())
            height = QFontMetrics(control->font()).height() + 4;
        control->setGeometry(free.left(), free.bottom() + 1 - height, free.width(), height);
        free.setBottom(free.bottom() - height);
    }
    for (QObject *child : children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (control && control->property("Align").toString() == QLatin1String("alClient"))
            control->setGeometry(free);
    }
}

void TForm::Centre()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !m_frame)
        return;
    const QMargins frame = m_frame->Margins();
    const QPoint topLeft = FormScaling::CentredPosition(screen->geometry(), size().grownBy(frame));
    // Placed by the client area: Qt would place the frame by its own
    // measure of it, which may be out of date.
    setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), size()));
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_position == poScreenCenter) {
        // The window manager frames the window after it is shown: centre it
        // now as well as the frame is known, and again each time the window
        // manager reports the frame anew, until the user first acts in it.
        m_frame = std::make_unique<FrameExtents>(*this);
        connect(m_frame.get(), &FrameExtents::Changed, this, &TForm::Centre);
        Centre();
        qApp->installEventFilter(this);
    }
}

// The first press of a key or a mouse button in the window ends the placing.
bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == this) {
            qApp->removeEventFilter(this);
            m_frame.reset();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        emit OnActivate(this);
        break;
    case QEvent::Resize:
        // A size imposed from outside despite the size hints (a platform
        // that maximises anyway) is answered with the size the form keeps.
        if (m_keptSize.isValid() && size() != m_keptSize)
            resize(m_keptSize);
        break;
    default:
        break;
    }
    return handled;
}
