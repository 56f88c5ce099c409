// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The pictures of the drawing's steps in the documents are what the pass
// paints now, pixel for pixel; each step adds to the one before, and the
// last is the whole pass.
#include "DrawingSteps.h"
#include "ImageBox.h"

#include <QDir>
#include <QTest>

class TestDrawingSteps : public QObject {
    Q_OBJECT

private slots:
    void picturesAreCurrent();
};

void TestDrawingSteps::picturesAreCurrent()
{
    const QDir committed(QStringLiteral(COMPASS_SOURCE_DIR "/docs/steps"));
    const std::vector<StepPicture> steps = DrawingSteps();
    QStringList names;
    for (const StepPicture &step : steps)
        names << step.Name + QLatin1String(".png");
    names.sort();
    QCOMPARE(committed.entryList({"*.png"}, QDir::Files, QDir::Name), names);

    QImage before;
    for (const StepPicture &step : steps) {
        const QImage now = step.Image.convertToFormat(QImage::Format_RGB32);
        // Decoded, so that another zlib's bytes for the same pixels pass.
        const QImage stored = QImage(committed.filePath(step.Name + QLatin1String(".png"))).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(now == stored, qPrintable(step.Name + " differs from the pass: run drawing-steps docs/steps"));
        const bool first = step.Name.contains(QLatin1String("-1-"));
        QVERIFY2(first || now != before, qPrintable(step.Name + " adds nothing to the step before"));
        if (step.Name.endsWith(QLatin1String("-4-pointer"))) {
            ImageBox whole(StepSide, StepSide);
            whole.Paint(StepHeading, step.Name.startsWith(QLatin1String("dial")) ? render::TCompassType::ctRotateDial
                                                                                : render::TCompassType::ctRotatePointer);
            QCOMPARE(now, whole.Image().convertToFormat(QImage::Format_RGB32));
        }
        before = now;
    }
}

QTEST_MAIN(TestDrawingSteps)
#include "tst_drawingsteps.moc"
