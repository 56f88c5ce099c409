// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Startup.h"

#include "CompassVersion.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdlib>

namespace Startup {
namespace {

bool IsSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

} // namespace

bool DisplayNamed()
{
    // QT_QPA_PLATFORM may list several platforms, each with options after a
    // colon; any one that can start will do.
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

QString TitleFromProgramFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

void SetApplicationRecord(const QString &programPath)
{
    QCoreApplication::setApplicationName(TitleFromProgramFile(programPath));
    QCoreApplication::setApplicationVersion(QStringLiteral(COMPASS_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral(COMPASS_COMPANY));
    // Qt keeps no file description of its own: a property of the
    // application object holds it.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->setProperty("description", QStringLiteral(COMPASS_DESCRIPTION));
    // Wayland desktops match the window to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(COMPASS_APP_ID));
}

} // namespace Startup
