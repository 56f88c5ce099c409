// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Canvas.h"
#include "QtCanvas.h"

#include <QImage>
#include <QWidget>

#include <memory>

// A drawing area without a background of its own: what its parent shows
// stays visible where the OnPaint handler draws nothing. Each paint binds
// the canvas to a clear image of the box, puts the widget's font and colour
// (as the brush) on it, raises OnPaint and shows the image. Assistive
// technology sees it as a picture.
//
// The handler paints in the device's own pixels: where the screen has r
// device pixels to a logical one, the box it sees during a paint measures
// its logical sides times r and the canvas takes font points at the
// resolution times r, both rounded to whole numbers, so that the drawing is
// made at the screen's pixels and never enlarged.
class TPaintBox : public QWidget, public render::PaintTarget {
    Q_OBJECT
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)

public:
    explicit TPaintBox(QWidget *parent = nullptr);
    ~TPaintBox() override;

    // The resolution the canvas turns font points into pixels with, at one
    // device pixel to a logical one.
    void SetPixelsPerInch(int pixelsPerInch) { m_pixelsPerInch = pixelsPerInch; }
    int PixelsPerInch() const { return m_pixelsPerInch; }

    // In device pixels during a paint, in logical ones otherwise.
    int Width() const override;
    int Height() const override;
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
    // The logical side that `device` pixels stand for.
    int Logical(int device) const;

    int m_pixelsPerInch = 96;
    std::unique_ptr<QtCanvas> m_canvas;
    // The paint's device pixels and their ratio to logical ones; while
    // m_painting, the sides the handler sees.
    QImage m_pixels;
    qreal m_ratio = 1;
    bool m_painting = false;
    int m_deviceWidth = 0;
    int m_deviceHeight = 0;
};
