// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The pictures of the drawing's steps in the documents are what the tool
// makes of the pass now, pixel for pixel; each step adds to the one before,
// and the last is the whole pass.
#include "ImageBox.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestDrawingSteps : public QObject {
    Q_OBJECT

private slots:
    void picturesAreCurrent();
};

void TestDrawingSteps::picturesAreCurrent()
{
    QTemporaryDir made;
    QVERIFY(made.isValid());
    QProcess tool;
    tool.start(DRAWING_STEPS, {made.path()});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);

    const QDir committed(QStringLiteral(COMPASS_SOURCE_DIR "/docs/steps"));
    const QStringList names = QDir(made.path()).entryList({"*.png"}, QDir::Files, QDir::Name);
    QCOMPARE(committed.entryList({"*.png"}, QDir::Files, QDir::Name), names);
    QCOMPARE(names.size(), 8);
    for (const QString mode : {"dial", "pointer"}) {
        QImage before;
        for (const QString &name : names.filter(QRegularExpression('^' + mode + '-'))) {
            // Decoded, so that another zlib's bytes for the same pixels pass.
            const QImage now = QImage(made.filePath(name)).convertToFormat(QImage::Format_RGB32);
            QVERIFY2(!now.isNull(), qPrintable(name));
            QVERIFY2(now == QImage(committed.filePath(name)).convertToFormat(QImage::Format_RGB32),
                     qPrintable(name + " differs from the pass: run drawing-steps docs/steps"));
            QVERIFY2(now != before, qPrintable(name + " adds nothing to the step before"));
            before = now;
        }
        ImageBox whole(240, 240);
        whole.Paint(45, mode == QLatin1String("dial") ? 0 : 1);
        QCOMPARE(before, whole.Image().convertToFormat(QImage::Format_RGB32));
    }
}

QTEST_MAIN(TestDrawingSteps)
#include "tst_drawingsteps.moc"
