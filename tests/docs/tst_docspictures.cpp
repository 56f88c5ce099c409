// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The pictures in docs/ are what scripts/docs-pictures makes now: each one
// it writes, into a folder of the test's own, is the committed one, pixel
// for pixel (a PNG, decoded, so that another zlib's bytes pass) or byte for
// byte (the SVG). drawnPicturesCurrent runs it with no display, as the
// offscreen tier has none; everyPictureCurrent with the window's picture
// too, under an X server of its own, and finds no picture in docs/ that it
// does not make.
#include <QColorSpace>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDir Docs(QStringLiteral(COMPASS_SOURCE_DIR "/docs"));

// Every picture under the folder, by its path there.
QStringList Pictures(const QString &folder)
{
    QStringList pictures;
    QDirIterator it(folder, {"*.png", "*.svg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pictures << QDir(folder).relativeFilePath(it.next());
    pictures.sort();
    return pictures;
}

// The pixels alone, whatever else the file holds (a colour space, say).
QImage Pixels(const QString &png)
{
    QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
    image.setColorSpace({});
    return image;
}

} // namespace

class TestDocsPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawnPicturesCurrent_data();
    void drawnPicturesCurrent();
    void everyPictureCurrent_data();
    void everyPictureCurrent();
    void manualsExampleIsTheWindowsCompass();

private:
    // Runs the script into a new folder; its pictures as rows.
    void Make(bool window);
    void Compare();

    QTemporaryDir m_dir;
    QString m_out;
};

void TestDocsPictures::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestDocsPictures::Make(bool window)
{
    QTest::addColumn<QString>("picture");
    m_out = m_dir.filePath(window ? "with-window" : "drawn");
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    environment.insert("XDG_RUNTIME_DIR", m_dir.path());
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral(COMPASS_BUILD_DIR), m_out};
    if (window)
        arguments.prepend("--window");
    script.start(QStringLiteral(COMPASS_SOURCE_DIR "/scripts/docs-pictures"), arguments);
    if (!script.waitForFinished(240000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        QTest::newRow("scripts/docs-pictures") << QString();
        return;
    }
    for (const QString &picture : Pictures(m_out))
        QTest::newRow(qPrintable(picture)) << picture;
    if (window)
        for (const QString &picture : Pictures(Docs.path()))
            if (!QFile::exists(QDir(m_out).filePath(picture)))
                QTest::addRow("%s, made by no command", qPrintable(picture)) << picture;
}

void TestDocsPictures::Compare()
{
    QFETCH(QString, picture);
    QVERIFY2(!picture.isEmpty(), "scripts/docs-pictures failed");
    const QString made = QDir(m_out).filePath(picture);
    QVERIFY2(QFile::exists(made), qPrintable("scripts/docs-pictures makes no " + picture));
    const QString committed = Docs.filePath(picture);
    QVERIFY2(QFile::exists(committed), qPrintable("scripts/docs-pictures makes " + picture + ", which docs/ lacks"));
    const QString stale = "docs/" + picture + " is not what scripts/docs-pictures makes now: run it again";
    if (picture.endsWith(QLatin1String(".svg"))) {
        QFile a(made), b(committed);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY2(a.readAll() == b.readAll(), qPrintable(stale));
    } else {
        const QImage now = Pixels(made);
        QVERIFY(!now.isNull());
        QVERIFY2(now == Pixels(committed), qPrintable(stale));
    }
}

void TestDocsPictures::drawnPicturesCurrent_data()
{
    Make(false);
}

void TestDocsPictures::drawnPicturesCurrent()
{
    Compare();
}

void TestDocsPictures::everyPictureCurrent_data()
{
    Make(true);
}

void TestDocsPictures::everyPictureCurrent()
{
    Compare();
}

void TestDocsPictures::manualsExampleIsTheWindowsCompass()
{
    // The manual's first example draws the compass "as the window shows
    // it": the paint box in the window's picture, wherever it lies there.
    QFile manual(QStringLiteral(COMPASS_SOURCE_DIR "/man/compass-render.1.in"));
    QVERIFY(manual.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList example;
    bool inExample = false;
    while (example.isEmpty() && !manual.atEnd()) {
        const QString line = QString::fromUtf8(manual.readLine()).trimmed();
        if (inExample)
            example = QProcess::splitCommand(QString(line).replace(QLatin1String("\\-"), QLatin1String("-")));
        inExample = line == QLatin1String(".EX");
    }
    QVERIFY2(example.contains("--out"), qPrintable(example.join(' ')));
    const QString out = m_dir.filePath("example.png");
    example[example.indexOf("--out") + 1] = out;
    example.removeFirst();
    QProcess render;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", m_dir.path());
    render.setProcessEnvironment(environment);
    render.start(QStringLiteral(COMPASS_RENDER), example);
    QVERIFY(render.waitForFinished(60000) && render.exitStatus() == QProcess::NormalExit && render.exitCode() == 0);

    const QImage drawn = Pixels(out);
    const QImage window = Pixels(Docs.filePath("window.png"));
    QVERIFY(!drawn.isNull() && !window.isNull());
    for (int y = 0; y + drawn.height() <= window.height(); ++y)
        for (int x = 0; x + drawn.width() <= window.width(); ++x)
            if (window.pixel(x, y) == drawn.pixel(0, 0) && window.copy(x, y, drawn.width(), drawn.height()) == drawn)
                return;
    QFAIL(qPrintable("docs/window.png shows no compass as the manual's first example draws it: " + example.join(' ')));
}

QTEST_GUILESS_MAIN(TestDocsPictures)
#include "tst_docspictures.moc"
