// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Writes the pictures of the drawing's steps (DrawingSteps.h) as PNGs into
// the folder it is given.
#include "DrawingSteps.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("Usage: drawing-steps FOLDER\n"
                   "Writes the compass after each step of the pass, heading 45 in both modes,\n"
                   "as FOLDER/dial-1-face-and-ring.png ... FOLDER/pointer-4-pointer.png.\n",
                   stderr);
        return 2;
    }
    // Fonts need the platform; offscreen unless one is asked for, so that
    // no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const StepPicture &picture : DrawingSteps()) {
        const QString file = folder.filePath(picture.Name + QLatin1String(".png"));
        if (!picture.Image.save(file, "PNG")) {
            std::fprintf(stderr, "drawing-steps: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
