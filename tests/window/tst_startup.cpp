// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CompassVersion.h"
#include "Startup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <cstdlib>

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void titleFromProgramFile_data();
    void titleFromProgramFile();
    void applicationRecord();
    void displayNamed_data();
    void displayNamed();
};

void TestStartup::titleFromProgramFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("as built") << "/usr/bin/Compass" << "Compass";
    QTest::newRow("upper case with an extension") << "COMPASS.EXE" << "Compass";
    QTest::newRow("up to the first full stop") << "./compass.demo.bin" << "compass";
    QTest::newRow("first character as it is, the rest lowered") << "cOMPASS" << "compass";
    QTest::newRow("non-ASCII") << "ÉTOILE.bin" << "Étoile";
    QTest::newRow("no name before the stop") << ".Compass" << "";
}

void TestStartup::titleFromProgramFile()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(Startup::TitleFromProgramFile(path), title);
}

void TestStartup::applicationRecord()
{
    Startup::SetApplicationRecord("/opt/compass/COMPASS.x86");
    QCOMPARE(QCoreApplication::applicationName(), QString("Compass"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString("1.0.0.0"));
    QCOMPARE(QCoreApplication::organizationName(), QString(COMPASS_COMPANY));
    QCOMPARE(QCoreApplication::instance()->property("description").toString(), QString(COMPASS_DESCRIPTION));
    // The name of the menu entry the desktop matches the window to.
    QCOMPARE(QGuiApplication::desktopFileName(), QString(COMPASS_APP_ID));
    QVERIFY(QFileInfo::exists(QStringLiteral(COMPASS_SOURCE_DIR "/data/" COMPASS_APP_ID ".desktop")));
}

void TestStartup::displayNamed_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("named");

    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << false;
    QTest::newRow("X display") << QByteArray() << QByteArray(":0") << QByteArray() << true;
    QTest::newRow("Wayland display") << QByteArray() << QByteArray() << QByteArray("wayland-0") << true;
    QTest::newRow("xcb without DISPLAY") << QByteArray("xcb") << QByteArray() << QByteArray("wayland-0") << false;
    QTest::newRow("wayland without WAYLAND_DISPLAY") << QByteArray("wayland") << QByteArray(":0") << QByteArray() << false;
    QTest::newRow("a list, the second can start") << QByteArray("wayland;xcb") << QByteArray(":0") << QByteArray() << true;
    QTest::newRow("xcb with options") << QByteArray("xcb:nograb") << QByteArray(":1") << QByteArray() << true;
    QTest::newRow("offscreen needs no display") << QByteArray("offscreen") << QByteArray() << QByteArray() << true;
}

void TestStartup::displayNamed()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, named);
    const auto set = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("QT_QPA_PLATFORM", platform);
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", wayland);
    QCOMPARE(Startup::DisplayNamed(), named);
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
