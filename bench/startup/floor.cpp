// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The floor for the start-up benchmark: a Qt Widgets window of one widget,
// the least a Qt 6 program shows, beside which the program's own start-up
// is read.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Compass Drawing Demo"));
    label.resize(COMPASS_DESIGN_WIDTH, COMPASS_DESIGN_HEIGHT); // the window's stored size
    label.show();
    return application.exec();
}
