// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "SvgTrace.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <optional>

// compass-render's SVG as the programs people open it with draw it:
// rsvg-convert, and headless Chromium and Firefox ESR showing it as an
// image on a page, against the antialiased PNG of the same box. Clear of
// the labels the pictures agree pixel for pixel, within a tolerance; in
// each label's cell the ink of its text has its centre within a pixel of
// the PNG's. Each browser starts once, on one page that shows every
// picture, and the pictures are cut from its screenshot.
namespace {

using namespace svgtest;

struct Box {
    const char *Type;
    int Heading;
    int Side;
};
constexpr Box Boxes[] = {{"dial", 45, 100},  {"pointer", 250, 100}, {"dial", 45, 433},
                         {"pointer", 250, 433}, {"dial", 45, 1000}, {"pointer", 250, 1000}};
constexpr int Widest = 1000;

QString Name(int box, bool bare)
{
    return QStringLiteral("%1-%2%3").arg(QLatin1String(Boxes[box].Type)).arg(Boxes[box].Side).arg(bare ? "-bare" : "");
}

// Where each picture stands on the browsers' page: one box a row, the
// picture and the same with no text side by side.
QPoint PlaceOnPage(int box, bool bare)
{
    int top = 0;
    for (int i = 0; i < box; ++i)
        top += Boxes[i].Side;
    return {bare ? Widest : 0, top};
}

QSize PageSize()
{
    return {2 * Widest, PlaceOnPage(int(std::size(Boxes)), false).y()};
}

// The ink of a label's text in a picture: the centre of the pixels of its
// cell, each weighed by how far it lies from the cell's own colour. Only
// pixels where the picture without text shows that colour count, and none
// that another label's cell reaches, so that ticks, the pointer and the
// neighbours' text weigh nothing; a cell of which less than half is left
// so (at small sides the cells overlap) has none.
std::optional<QPointF> InkCentre(const QImage &picture, const QImage &bare, const QList<Label> &labels, int index)
{
    const Label &label = labels[index];
    const int reach = label.Width + label.Height;
    const QRect around = QRect(label.X - reach, label.Y - reach, 2 * reach, 2 * reach).intersected(picture.rect());
    QList<QPoint> cell;
    QHash<QRgb, int> colours;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            if (label.Holds(x, y, 1)) {
                cell << QPoint(x, y);
                ++colours[bare.pixel(x, y)];
            }
    if (cell.isEmpty())
        return std::nullopt;
    // The cell's colour: the commonest in it with no text.
    const QRgb ground = std::max_element(colours.keyValueBegin(), colours.keyValueEnd(),
                                         [](const auto &a, const auto &b) { return a.second < b.second; })
                            ->first;
    const auto another = [&](QPoint p) {
        for (int i = 0; i < labels.size(); ++i)
            if (i != index && labels[i].Holds(p.x(), p.y(), 1))
                return true;
        return false;
    };
    qsizetype counted = 0;
    double sum = 0, sx = 0, sy = 0;
    for (const QPoint p : cell) {
        if (Difference(bare.pixel(p), ground) > 8 || another(p))
            continue;
        ++counted;
        const int weight = Difference(picture.pixel(p), ground);
        sum += weight;
        sx += weight * (p.x() + 0.5);
        sy += weight * (p.y() + 0.5);
    }
    if (2 * counted < cell.size() || sum == 0)
        return std::nullopt;
    return QPointF(sx / sum, sy / sum);
}

} // namespace

class TestSvgReaders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawnAsTheRasterPicture_data();
    void drawnAsTheRasterPicture();

private:
    QString File(const QString &name) const { return m_dir.filePath(name); }
    // The box's picture, or the same with no text, as `reader` draws it.
    QImage Drawn(const QString &reader, int box, bool bare);
    QImage DrawnByRsvg(const QString &svg);
    // Every picture on one page, as the browser shows it.
    QImage Page(const QString &reader);

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QList<LastPass> m_passes;
    QHash<QString, QImage> m_pages;
};

void TestSvgReaders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every program's home, settings, caches and scratch in the test's
    // folder, and no session bus for the browsers to find.
    m_environment = QProcessEnvironment::systemEnvironment();
    for (const char *folder : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        QVERIFY(QDir().mkpath(File(folder)));
        QVERIFY(QFile::setPermissions(File(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_environment.insert(folder, File(folder));
    }
    m_environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    m_environment.insert("MOZ_CRASHREPORTER_DISABLE", "1");

    for (int box = 0; box < int(std::size(Boxes)); ++box) {
        const QStringList options{"--size", QString::number(Boxes[box].Side), "--heading",
                                  QString::number(Boxes[box].Heading), "--type", Boxes[box].Type, "--trace", "--out"};
        const Run vector = Start(QStringLiteral(COMPASS_RENDER), options + QStringList{File(Name(box, false) + ".svg")},
                                 m_environment);
        QCOMPARE(vector.status, 0);
        const Run raster = Start(QStringLiteral(COMPASS_RENDER),
                                 options + QStringList{File(Name(box, false) + ".png"), "--antialias"}, m_environment);
        QCOMPARE(raster.status, 0);
        m_passes << ReadTrace(vector.out);

        QFile svg(File(Name(box, false) + ".svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QFile bare(File(Name(box, true) + ".svg"));
        QVERIFY(bare.open(QIODevice::WriteOnly));
        QVERIFY(bare.write(WithoutText(svg.readAll())) > 0);
    }

    // The page: each picture at its own size, on pixel boundaries.
    QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>"
                      "body { margin: 0; background: #fff } img { position: absolute }</style></head><body>\n";
    for (int box = 0; box < int(std::size(Boxes)); ++box)
        for (const bool bare : {false, true}) {
            const QPoint at = PlaceOnPage(box, bare);
            page += QStringLiteral("<img src=\"%1.svg\" style=\"left: %2px; top: %3px\">\n")
                        .arg(Name(box, bare)).arg(at.x()).arg(at.y()).toUtf8();
        }
    page += "</body></html>\n";
    QFile html(File("page.html"));
    QVERIFY(html.open(QIODevice::WriteOnly));
    QVERIFY(html.write(page) == page.size());
}

QImage TestSvgReaders::DrawnByRsvg(const QString &svg)
{
    const QString png = svg + ".rsvg.png";
    const Run run = Start(QStringLiteral(RSVG_CONVERT), {svg, "-o", png}, m_environment);
    if (run.status != 0)
        qWarning("rsvg-convert: %s", run.err.constData());
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

QImage TestSvgReaders::Page(const QString &reader)
{
    if (m_pages.contains(reader))
        return m_pages[reader];
    const QString url = QUrl::fromLocalFile(File("page.html")).toString();
    const QString shot = File(reader + ".png");
    const QString profile = File(reader + "-profile");
    QDir().mkpath(profile);
    const QSize size = PageSize();
    Run run;
    if (reader == QLatin1String("chromium")) {
        // No sandbox: it asks for user namespaces, which a build machine's
        // container may not give. Its scratch folder is named relative to
        // its working folder, so that the socket it makes there has a name
        // short enough for a socket, however deep the test's folder lies.
        QProcessEnvironment environment = m_environment;
        environment.insert("TMPDIR", ".");
        run = Start(QStringLiteral(CHROMIUM),
                    {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--force-device-scale-factor=1",
                     "--no-first-run", "--user-data-dir=" + profile,
                     QStringLiteral("--window-size=%1,%2").arg(size.width()).arg(size.height()), "--screenshot=" + shot, url},
                    environment, File("TMPDIR"));
    } else {
        run = Start(QStringLiteral(FIREFOX_ESR),
                    {"--headless", "--no-remote", "--profile", profile, "--window-size",
                     QStringLiteral("%1,%2").arg(size.width()).arg(size.height()), "--screenshot", shot, url},
                    m_environment);
    }
    QImage page(shot);
    if (run.status != 0 || page.size() != size)
        qWarning("%s: status %d, a screenshot of %dx%d\n%s", qPrintable(reader), run.status, page.width(), page.height(),
                 run.err.constData());
    return m_pages[reader] = page.convertToFormat(QImage::Format_RGB32);
}

QImage TestSvgReaders::Drawn(const QString &reader, int box, bool bare)
{
    if (reader == QLatin1String("rsvg-convert"))
        return DrawnByRsvg(File(Name(box, bare) + ".svg"));
    const QImage page = Page(reader);
    const int side = Boxes[box].Side;
    return page.isNull() ? page : page.copy(QRect(PlaceOnPage(box, bare), QSize(side, side)));
}

void TestSvgReaders::drawnAsTheRasterPicture_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<int>("box");
    for (const char *reader : {"rsvg-convert", "chromium", "firefox-esr"})
        for (int box = 0; box < int(std::size(Boxes)); ++box)
            QTest::addRow("%s, rotate %s, side %d", reader, Boxes[box].Type, Boxes[box].Side) << reader << box;
}

void TestSvgReaders::drawnAsTheRasterPicture()
{
    QFETCH(QString, reader);
    QFETCH(int, box);

    const int side = Boxes[box].Side;
    const QImage expected = QImage(File(Name(box, false) + ".png")).convertToFormat(QImage::Format_RGB32);
    const QImage drawn = Drawn(reader, box, false);
    const QImage bare = Drawn(reader, box, true);
    QCOMPARE(expected.size(), QSize(side, side));
    QCOMPARE(drawn.size(), QSize(side, side));
    QCOMPARE(bare.size(), QSize(side, side));

    const QList<Label> &labels = m_passes[box].Labels;
    QCOMPARE(labels.size(), 12);
    const Share clear = Compare(drawn, expected, labels, Where::ClearOfLabels, 16);
    QVERIFY2(clear.AtLeast(0.99), qPrintable("clear of the labels: " + clear.Text()));
    qInfo("clear of the labels, within 16 of 255: %s; in the labels' cells, within 8: %s", qPrintable(clear.Text()),
          qPrintable(Compare(drawn, expected, labels, Where::InLabels, 8).Text()));

    // Each label clear of the others and of the pointer: its ink's centre
    // within a pixel of the PNG's, along the baseline and across it.
    int placed = 0;
    double farthest[2] = {0, 0};
    for (int i = 0; i < labels.size(); ++i) {
        const Label &label = labels[i];
        const auto want = InkCentre(expected, bare, labels, i);
        if (!want)
            continue;
        const auto got = InkCentre(drawn, bare, labels, i);
        QVERIFY2(got, qPrintable(QStringLiteral("label \"%1\" drew nothing").arg(label.Text)));
        const QPointF off = *got - *want;
        const double t = qDegreesToRadians((label.Tenths % 3600) / 10.0);
        const double along = off.x() * std::cos(t) - off.y() * std::sin(t);
        const double across = off.x() * std::sin(t) + off.y() * std::cos(t);
        QVERIFY2(std::abs(along) <= 1 && std::abs(across) <= 1,
                 qPrintable(QStringLiteral("label \"%1\" drawn %2 px along its baseline and %3 px below it from the PNG's")
                                .arg(label.Text).arg(along, 0, 'f', 2).arg(across, 0, 'f', 2)));
        ++placed;
        farthest[0] = std::max(farthest[0], std::abs(along));
        farthest[1] = std::max(farthest[1], std::abs(across));
    }
    qInfo("%d of %d labels clear of the others, at most %.2f px along the baseline and %.2f across from the PNG's", placed,
          int(labels.size()), farthest[0], farthest[1]);
    // Where the cells lie apart, every one of them.
    if (Boxes[box].Side >= 433)
        QCOMPARE(placed, labels.size());
}

QTEST_GUILESS_MAIN(TestSvgReaders)
#include "tst_svgreaders.moc"
