// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

// Qt 6.4's AT-SPI bridge asks whether the desktop's accessibility bus is
// switched on (org.a11y.Status: IsEnabled, ScreenReaderEnabled) once, when
// it starts, and a screen reader started later hears nothing. This follows
// the two properties and has the bridge ask again at each change, which
// brings it up, or down, as it would have come up at start.
class AccessibilityBus : public QObject {
    Q_OBJECT

public:
    // Makes Qt's accessibility bridge, and follows the bus for it where it
    // is the AT-SPI bridge: once, right after the application object.
    static void Follow();

private:
    explicit AccessibilityBus(QObject *status);

private slots:
    void PropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    // The bridge's own reader of the bus's state.
    QPointer<QObject> m_status;
};
