// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Starts Qt's application object and prints the platform it runs on. Where
// a platform cannot start, Qt names it on the standard error and tries the
// next; where none can, it aborts.
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    // Flushed now: a sanitized build that finds a leak at exit ends the
    // process before the standard streams are flushed.
    std::printf("%s\n", qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
}
