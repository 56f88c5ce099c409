// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TPaintBox.h"

#include "Colors.h"

#include <QFontInfo>
#include <QPainter>

TPaintBox::TPaintBox(QWidget *parent) : QWidget(parent), m_canvas(std::make_unique<QtCanvas>(96))
{
    setFocusPolicy(Qt::NoFocus);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::SetPixelsPerInch(int pixelsPerInch)
{
    if (pixelsPerInch != m_canvas->PixelsPerInch())
        m_canvas = std::make_unique<QtCanvas>(pixelsPerInch);
}

void TPaintBox::SetWidth(int width)
{
    if (width != this->width())
        resize(width, height());
}

void TPaintBox::SetHeight(int height)
{
    if (height != this->height())
        resize(width(), height);
}

void TPaintBox::paintEvent(QPaintEvent *)
{
    const QFont &f = font();
    render::FontAttributes attributes;
    attributes.Name = f.family().toStdString();
    // A character height, negative; a font sized in points has no pixel
    // size of its own (-1), so take the one it is drawn at.
    attributes.Height = -(f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize());
    attributes.Bold = f.bold();
    attributes.Italic = f.italic();
    attributes.Underline = f.underline();
    attributes.StrikeOut = f.strikeOut();
    attributes.Color = Colors::FromQColor(palette().color(QPalette::WindowText));

    QPainter painter(this);
    m_canvas->AssignFont(attributes);
    m_canvas->SetBrushColor(Colors::FromQColor(palette().color(QPalette::Window)));
    m_canvas->Begin(painter);
    emit OnPaint(this);
    m_canvas->End();
}
