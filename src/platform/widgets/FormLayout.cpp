// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "FormLayout.h"

#include "Colors.h"
#include "FormScaling.h"
#include "LayoutValues.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaProperty>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace FormLayout {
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
    if (const auto color = LayoutValues::ReadColor(control.property("FontColor")))
        font.Color = *color;
    if (const auto styles = LayoutValues::ReadFontStyle(control.property("FontStyle"))) {
        font.Bold = styles->Bold;
        font.Italic = styles->Italic;
        font.Underline = styles->Underline;
        font.StrikeOut = styles->StrikeOut;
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

// The window font as stored, its height scaled to the screen.
StoredFont WindowFont(const QWidget &form, const Resolution &resolution)
{
    StoredFont font = ReadFont(form, StoredFont{});
    if (resolution.Screen != resolution.Design)
        font.Height = -FormScaling::WindowFontHeight(std::abs(font.Height), resolution.Screen, resolution.Design);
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
    const auto stored = LayoutValues::ReadColor(control.property("Color"));
    if (!stored)
        return;
    QPalette palette = control.palette();
    const QColor color = Colors::ToQColor(*stored);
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
// now is; docked ones take only the height (see Dock).
void SizeToText(QWidget &control)
{
    auto *label = qobject_cast<QLabel *>(&control);
    if (!label || !label->property("AutoSize").toBool() || LayoutValues::ReadAlign(label->property("Align")))
        return;
    const QFontMetrics metrics(label->font());
    // Never past its parent's edge, however wide the font draws: with no
    // font installed every character is a box as wide as the font is high.
    const int room = label->parentWidget() ? std::max(label->parentWidget()->width() - label->x(), 0) : INT_MAX;
    label->resize(std::min(metrics.horizontalAdvance(label->text()), room),
                  FormScaling::LineHeight(metrics.ascent(), QFontMetricsF(label->font()).descent(), label->devicePixelRatioF()));
}

// A control at least as high as its parts need: at low resolutions the
// style's frames and margins take more than their share of a scaled height.
// It grows downwards, or upwards where that would reach another control;
// its width stays as scaled. One sized to its text is left as it is.
void KeepLeastHeight(QWidget &control, const QList<QWidget *> &siblings)
{
    // A caption's size hint lays its text out, and one sized to its text needs none.
    if (control.property("AutoSize").toBool())
        return;
    const int least = control.minimumSizeHint().height();
    if (least <= control.height())
        return;
    QRect grown = control.geometry();
    grown.setHeight(least);
    for (const QWidget *other : siblings)
        if (other != &control && grown.intersects(other->geometry())) {
            grown.moveBottom(control.geometry().bottom());
            break;
        }
    control.setGeometry(grown);
}

// Under any palette the text reads on what is behind it (Colors::KeepReadable).
void KeepReadable(QWidget &control, const StoredFont &font)
{
    QPalette palette = control.palette();
    const bool ownTextColour = (font.Color & Colors::clSystemColor) != Colors::clSystemColor;
    Colors::KeepReadable(palette, QGuiApplication::palette(), ownTextColour);
    if (palette != control.palette())
        control.setPalette(palette);
}

bool IsContainer(const QWidget &control)
{
    return control.metaObject()->indexOfClassInfo("LayoutContainer") >= 0;
}

void TellResolution(QWidget &control, int screenPpi)
{
    const QMetaObject *meta = control.metaObject();
    const int index = meta->indexOfProperty("PixelsPerInch");
    if (index >= 0 && meta->property(index).metaType().id() == QMetaType::Int)
        meta->property(index).write(&control, screenPpi);
}

// The layout's controls, as FitControls walks them.
void CheckControls(const QWidget &container)
{
    for (QObject *child : container.children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control->isWindow())
            continue;
        LayoutValues::Check(*control);
        if (IsContainer(*control))
            CheckControls(*control);
    }
}

struct Fit {
    int Screen; // pixels per inch of the screen
    int Drawn; // pixels per inch the layout is drawn at: less where made smaller to fit
    int M; // line height of the window font on this screen
    int D; // line height at design time
    bool Scale; // M differs from D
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
        StoredFont font = windowFont;
        if (HasOwnFont(*control)) {
            font = ReadFont(*control, windowFont);
            if (fit.Scale)
                font.Height = -FormScaling::ScaleOwnFontHeight(std::abs(font.Height), fit.Screen, fit.M, fit.D);
            ApplyFont(*control, font);
        }
        ApplyColor(*control);
        KeepReadable(*control, font);
        SizeToText(*control);
        TellResolution(*control, fit.Drawn);
        if (IsContainer(*control))
            FitControls(*control, windowFont, fit);
    }
    const QList<QWidget *> controls = container.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls)
        if (!control->isWindow())
            KeepLeastHeight(*control, controls);
}

} // namespace

void ApplyWindowSettings(QWidget &form, const Resolution &resolution)
{
    ApplyFont(form, WindowFont(form, resolution));
    ApplyColor(form);
}

QSize Load(QWidget &form, const Resolution &resolution)
{
    LayoutValues::Check(form);
    CheckControls(form);
    StoredFont windowFont = WindowFont(form, resolution);
    const auto textHeight = [&windowFont](int height) {
        StoredFont font = windowFont;
        font.Height = -height;
        return QFontMetrics(ToQFont(font)).height();
    };
    const int screenHeight = std::abs(windowFont.Height);
    if (resolution.Room.isValid())
        windowFont.Height = -FormScaling::FittingFontHeight(screenHeight, form.size(), resolution.TextHeight,
                                                            resolution.Room, textHeight);
    ApplyFont(form, windowFont);
    ApplyColor(form);

    const int m = textHeight(std::abs(windowFont.Height));
    const int fitted = std::abs(windowFont.Height);
    const int drawn = fitted == screenHeight ? resolution.Screen
                                             : FormScaling::Scale(resolution.Screen, fitted, screenHeight);
    const Fit fit{resolution.Screen, drawn, m, resolution.TextHeight, m != resolution.TextHeight};
    FitControls(form, windowFont, fit);

    QSize client = form.size();
    if (fit.Scale)
        client = FormScaling::ScaleClientSize(client, fit.M, fit.D);
    form.resize(client);
    Dock(form);
    return client;
}

namespace {

void StoreControls(const QWidget &container, Stored &stored)
{
    for (QObject *child : container.children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control->isWindow())
            continue;
        stored.Controls.emplace_back(control, control->geometry());
        if (IsContainer(*control))
            StoreControls(*control, stored);
    }
}

} // namespace

Stored Store(const QWidget &form)
{
    Stored stored{form.size(), {}};
    StoreControls(form, stored);
    return stored;
}

void Restore(QWidget &form, const Stored &stored)
{
    form.resize(stored.Client);
    for (const auto &[control, geometry] : stored.Controls)
        if (control)
            control->setGeometry(geometry);
}

void Dock(QWidget &container)
{
    QRect free = container.rect();
    for (QObject *child : container.children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || LayoutValues::ReadAlign(control->property("Align")) != LayoutValues::Align::Bottom)
            continue;
        int height = control->height();
        if (control->property("AutoSize").toBool())
            height = QFontMetrics(control->font()).height() + 4;
        control->setGeometry(free.left(), free.bottom() + 1 - height, free.width(), height);
        free.setBottom(free.bottom() - height);
    }
    for (QObject *child : container.children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (control && LayoutValues::ReadAlign(control->property("Align")) == LayoutValues::Align::Client)
            control->setGeometry(free);
    }
}

} // namespace FormLayout
