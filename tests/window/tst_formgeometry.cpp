// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TLabel.h"
#include "TMemo.h"
#include "TPaintBox.h"
#include "TPanel.h"
#include "TRadioGroup.h"
#include "TSpinEdit.h"
#include "TStaticText.h"
#include "U_Compass.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

// A control's place in the window's client area.
QRect InForm(const QWidget &control, const QWidget &form)
{
    return QRect(control.mapTo(&form, QPoint(0, 0)), control.size());
}

QString Describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What the window shows on one screen, each fault a line: controls that
// overlap, texts their controls cut, a frame off the work area.
QStringList Faults(TForm1 &form)
{
    QStringList faults;
    // Shown, so that the layouts have placed what they hold.
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        faults << "window not shown";
    auto need = [&faults](const QString &what, QSize has, QSize needed) {
        if (has.width() < needed.width() || has.height() < needed.height())
            faults << QStringLiteral("%1: %2x%3, needs %4x%5")
                          .arg(what).arg(has.width()).arg(has.height()).arg(needed.width()).arg(needed.height());
    };
    // A line of text in the control's font: its advance, and down to the
    // device pixel row its descenders reach, the baseline on a whole
    // logical pixel, counted back in logical pixels.
    auto text = [](const QWidget &control, const QString &s) {
        const QFontMetrics metrics = control.fontMetrics();
        const qreal r = control.devicePixelRatioF();
        const qreal lowest = metrics.ascent() * r + std::round(QFontMetricsF(control.font()).descent() * r);
        return QSize(metrics.horizontalAdvance(s), qMax(metrics.height(), qCeil(lowest / r)));
    };

    // Side by side in the panel, and the footer below it.
    // The group's contents lie below its caption.
    const QRect group = form.TypeGrp->contentsRect().translated(form.TypeGrp->mapTo(&form, QPoint(0, 0)));
    QList<QPair<QString, QRect>> boxes{{"footer", InForm(*form.StaticText1, form)}, {"panel", InForm(*form.Panel1, form)}};
    const QList<QPair<QString, QWidget *>> inPanel{{"memo", form.Memo1}, {"compass", form.Compass}, {"caption", form.Label1},
                                                   {"heading field", form.Heading}, {"compass type", form.TypeGrp}};
    for (const auto &[name, control] : inPanel)
        boxes.append({name, InForm(*control, form)});
    for (int i = 0; i < form.TypeGrp->Items().size(); ++i)
        boxes.append({form.TypeGrp->Items()[i], InForm(*form.TypeGrp->Button(i), form)});
    auto within = [&](const QString &a, const QString &b) {
        return (b == "panel" && a != "footer") || (b == "compass type" && form.TypeGrp->Items().contains(a));
    };
    for (qsizetype i = 0; i < boxes.size(); ++i)
        for (qsizetype j = 0; j < i; ++j) {
            const auto &[a, ra] = boxes[i];
            const auto &[b, rb] = boxes[j];
            if (within(a, b) || within(b, a)) {
                const QRect outer = within(a, b) ? (b == "panel" ? rb : group) : (a == "panel" ? ra : group);
                const QRect inner = within(a, b) ? ra : rb;
                if (!outer.contains(inner))
                    faults << QStringLiteral("%1 (%2) reaches out of %3 (%4)")
                                  .arg(within(a, b) ? a : b, Describe(inner), within(a, b) ? b : a, Describe(outer));
            } else if (ra.intersects(rb)) {
                faults << QStringLiteral("%1 (%2) overlaps %3 (%4)").arg(a, Describe(ra), b, Describe(rb));
            }
        }

    need("caption", form.Label1->contentsRect().size(), text(*form.Label1, form.Label1->text()));
    need("footer", form.StaticText1->contentsRect().size(), text(*form.StaticText1, form.StaticText1->text()));
    // The field's text part has no frame: its text takes its whole height.
    const QLineEdit *editor = form.Heading->Editor();
    need("heading field's text", editor->contentsRect().size(), text(*editor, editor->text()));
    // The group's caption where the style writes it.
    QStyleOptionGroupBox groupOption;
    groupOption.initFrom(form.TypeGrp);
    groupOption.text = form.TypeGrp->title();
    groupOption.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect caption = form.TypeGrp->style()->subControlRect(QStyle::CC_GroupBox, &groupOption, QStyle::SC_GroupBoxLabel, form.TypeGrp);
    need("compass type's caption", caption.size(), text(*form.TypeGrp, form.TypeGrp->title()));
    if (!form.TypeGrp->rect().contains(caption))
        faults << QStringLiteral("compass type's caption at %1 out of its box").arg(Describe(caption));
    // A button as high as its circle and its text, and as wide as both
    // with the space between them.
    for (int i = 0; i < form.TypeGrp->Items().size(); ++i) {
        const QAbstractButton *button = form.TypeGrp->Button(i);
        QStyleOptionButton option;
        option.initFrom(button);
        const QStyle &style = *button->style();
        const int circle = style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, button);
        const QSize label = text(*button, button->text());
        need(button->text(), button->size(),
             QSize(circle + style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, button) + label.width(),
                   qMax(style.pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, button), label.height())));
    }

    const QRect area = form.screen()->availableGeometry();
    if (!area.contains(form.frameGeometry()))
        faults << QStringLiteral("frame %1 off the work area %2").arg(Describe(form.frameGeometry()), Describe(area));
    return faults;
}

// Runs as the child of a row: one screen of the row's resolution and ratio,
// large enough for the window, which takes its resolution from it.
int Child(const QString &config, char *program)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    int argc = 1;
    char *argv[] = {program, nullptr};
    QApplication app(argc, argv);
    TForm1 form;
    const QStringList faults = Faults(form);
    for (const QString &fault : faults)
        std::printf("%s\n", qPrintable(fault));
    std::printf("resolution %d, client %dx%d\n", TForm::ScreenPixelsPerInch(), form.width(), form.height());
    return faults.isEmpty() ? 0 : 1;
}

char *g_program = nullptr;

} // namespace

class TestFormGeometry : public QObject {
    Q_OBJECT

private slots:
    void noOverlapNoClipping_data();
    void noOverlapNoClipping();
};

void TestFormGeometry::noOverlapNoClipping_data()
{
    QTest::addColumn<int>("logicalDpi");
    QTest::addColumn<int>("ratio");

    // Every logical resolution the layout is fitted to, from Xft.dpi alone;
    // a desktop's scale factor divides Xft.dpi into these and puts its
    // ratio on the pixels, tried for the ones such desktops give.
    for (int dpi = 48; dpi <= 288; ++dpi)
        QTest::addRow("%d dpi", dpi) << dpi << 1;
    for (int dpi : {48, 60, 72, 96, 120, 144})
        QTest::addRow("%d dpi, ratio 2 (Xft.dpi %d, scale factor 2)", dpi, 2 * dpi) << dpi << 2;
    for (int dpi : {48, 64, 96})
        QTest::addRow("%d dpi, ratio 3 (Xft.dpi %d, scale factor 3)", dpi, 3 * dpi) << dpi << 3;
}

// No two controls overlap and every text fits its control, at any logical
// resolution from 48 to 288; the frame lies on the work area.
void TestFormGeometry::noOverlapNoClipping()
{
    QFETCH(int, logicalDpi);
    QFETCH(int, ratio);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Logical sides, at most 16384 device pixels each: room for the window.
    const int side = 16384 / ratio;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral(R"({"screens": [{"name": "row", "x": 0, "y": 0, "width": %1, "height": %1,
        "logicalDpi": %2, "logicalBaseDpi": 96, "dpr": %3}]})").arg(side).arg(logicalDpi).arg(ratio).toUtf8());
    config.close();

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QString::fromLocal8Bit(g_program), {QStringLiteral("-child"), config.fileName()});
    QVERIFY(child.waitForFinished(30000));
    const QString out = QString::fromUtf8(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("resolution %1,").arg(logicalDpi)), qPrintable(out));
}

int main(int argc, char *argv[])
{
    g_program = argv[0];
    if (argc == 3 && qstrcmp(argv[1], "-child") == 0)
        return Child(QString::fromLocal8Bit(argv[2]), argv[0]);
    QCoreApplication app(argc, argv);
    TestFormGeometry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formgeometry.moc"
