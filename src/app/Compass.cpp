// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Startup.h"
#include "U_Compass.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (!Startup::DisplayNamed()) {
        std::fputs("Compass: no display found (set DISPLAY or WAYLAND_DISPLAY)\n", stderr);
        return 1;
    }
    // The window scales itself from the desktop's resolution; Qt's own
    // scaling would stack on that.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication application(argc, argv);
    Startup::SetApplicationRecord(QString::fromLocal8Bit(argv[0]));

    TForm1 form;
    Form1 = &form;
    form.show();
    return application.exec();
}
