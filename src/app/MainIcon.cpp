// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "MainIcon.h"

#include <QEvent>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int Sizes[] = {COMPASS_ICON_SIZES};

// MAINICON proper, the one picture the window is mapped with.
constexpr int First = 32;

void Add(QIcon &icon, int size)
{
    // The format named and not guessed: a reader left to guess loads
    // every image format plugin to ask it first.
    QImageReader reader(QStringLiteral(":/icons/MAINICON-%1.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(reader.read()));
}

QIcon FirstPicture()
{
    QIcon icon;
    Add(icon, First);
    return icon;
}

void AddTheOthers(QIcon &icon)
{
    for (int size : Sizes)
        if (size != First)
            Add(icon, size);
}

// Hands the window its whole icon once its first paint has been flushed:
// a timer started by that paint runs after the flush.
class WholeIconLater : public QObject {
public:
    explicit WholeIconLater(QWidget &window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                auto *window = static_cast<QWidget *>(parent());
                QIcon icon = window->windowIcon();
                AddTheOthers(icon);
                window->setWindowIcon(icon);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

QIcon MainIcon()
{
    QIcon icon = FirstPicture();
    AddTheOthers(icon);
    return icon;
}

void SetMainIcon(QWidget &window)
{
    window.setWindowIcon(FirstPicture());
    new WholeIconLater(window);
}
