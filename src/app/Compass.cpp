#include "CompassVersion.h"
#include "U_Compass.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

bool IsSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// Whether a display server can be looked for at all. Qt aborts when its
// platform finds none; say so plainly instead. QT_QPA_PLATFORM may list
// several platforms, each with options after a colon.
bool DisplayNamed()
{
    const char *platforms = std::getenv("QT_QPA_PLATFORM");
    if (!platforms || !*platforms)
        return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
    for (const QByteArray &entry : QByteArray(platforms).split(';')) {
        const QByteArray name = entry.split(':').first();
        if (name == "xcb" ? IsSet("DISPLAY") : name.startsWith("wayland") ? IsSet("WAYLAND_DISPLAY") : true)
            return true;
    }
    return false;
}

// The program file's name up to its first full stop, the first character as
// it is and the rest in lower case.
QString TitleFromProgramFile(const char *argv0)
{
    const QString name = QFileInfo(QString::fromLocal8Bit(argv0)).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

} // namespace

int main(int argc, char *argv[])
{
    if (!DisplayNamed()) {
        std::fputs("Compass: no display found (set DISPLAY or WAYLAND_DISPLAY)\n", stderr);
        return 1;
    }
    // The window scales itself from the desktop's resolution; Qt's own
    // scaling would stack on that.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication application(argc, argv);
    QApplication::setApplicationName(TitleFromProgramFile(argv[0]));
    QApplication::setApplicationVersion(QStringLiteral(COMPASS_VERSION));
    QApplication::setOrganizationName(QStringLiteral(COMPASS_COMPANY));
    application.setProperty("description", QStringLiteral(COMPASS_DESCRIPTION));

    TForm1 form;
    Form1 = &form;
    form.show();
    return application.exec();
}
