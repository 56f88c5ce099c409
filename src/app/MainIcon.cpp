// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "MainIcon.h"

#include <QImageReader>
#include <QPixmap>

QIcon MainIcon()
{
    static constexpr int Sizes[] = {COMPASS_ICON_SIZES};
    QIcon icon;
    const auto add = [&icon](int size) {
        // The format named and not guessed: a reader left to guess loads
        // every image format plugin to ask it first.
        QImageReader reader(QStringLiteral(":/icons/MAINICON-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    };
    add(32);
    for (int size : Sizes)
        if (size != 32)
            add(size);
    return icon;
}
