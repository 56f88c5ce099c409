// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Canvas.h"
#include "QtCanvas.h"

#include <QWidget>

#include <memory>

// A drawing area without a background of its own: what its parent shows
// stays visible where the OnPaint handler draws nothing. Each paint binds
// the canvas to the widget, puts the widget's font and colour (as the brush)
// on it and raises OnPaint. Assistive technology sees it as a picture.
class TPaintBox : public QWidget, public render::PaintTarget {
    Q_OBJECT
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)

public:
    explicit TPaintBox(QWidget *parent = nullptr);
    ~TPaintBox() override;

    // The resolution the canvas turns font points into pixels with.
    void SetPixelsPerInch(int pixelsPerInch);
    int PixelsPerInch() const { return m_canvas->PixelsPerInch(); }

    int Width() const override { return width(); }
    int Height() const override { return height(); }
    // A real change of size resizes the widget, which brings another paint.
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    render::Canvas &GetCanvas() override { return *m_canvas; }

    // Asks for a repaint; requests made before the next paint merge into one.
    void Invalidate() { update(); }

signals:
    void OnPaint(QObject *Sender);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QtCanvas> m_canvas;
};
