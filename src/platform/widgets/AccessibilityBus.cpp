// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "AccessibilityBus.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>

namespace {

const QString BusService = QStringLiteral("org.a11y.Bus");
const QString BusPath = QStringLiteral("/org/a11y/bus");
const QString StatusInterface = QStringLiteral("org.a11y.Status");

// Qt's bridge keeps its reader of the bus's state (a DBusConnection) to
// itself. The reader is made with the bridge and at once gets a child, of
// which Qt tells the application's event filters.
class ReaderCatcher : public QObject {
public:
    QObject *reader = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!reader && event->type() == QEvent::ChildAdded && watched->inherits("DBusConnection"))
            reader = watched;
        return false;
    }
};

} // namespace

void AccessibilityBus::Follow()
{
    ReaderCatcher catcher;
    QCoreApplication::instance()->installEventFilter(&catcher);
    // Asking the platform for its bridge makes it.
    QAccessible::isActive();
    QCoreApplication::instance()->removeEventFilter(&catcher);
    if (!catcher.reader)
        return;
    auto *bus = new AccessibilityBus(catcher.reader);
    QDBusConnection::sessionBus().connect(BusService, BusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                          QStringLiteral("PropertiesChanged"), bus,
                                          SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
}

AccessibilityBus::AccessibilityBus(QObject *status) : QObject(QCoreApplication::instance()), m_status(status) {}

void AccessibilityBus::PropertiesChanged(const QString &interface, const QVariantMap &, const QStringList &)
{
    if (interface != StatusInterface || !m_status)
        return;
    // What the reader does when the bus comes up: it reads both properties
    // and, where they say otherwise than before, switches the bridge off,
    // or connects to the bus and switches the bridge on.
    QMetaObject::invokeMethod(m_status, "serviceRegistered");
    // Where the X display told the bus's address at start, the reader
    // connected then, before the bridge listened to it, and has taken the
    // bus to be on since: the bridge stays off until the reader connects
    // again, which tells the bridge that the bus is on if it is.
    const QDBusMessage address = QDBusMessage::createMethodCall(BusService, BusPath, BusService,
                                                                QStringLiteral("GetAddress"));
    QDBusConnection::sessionBus().callWithCallback(address, m_status, SLOT(connectA11yBus(QString)));
}
