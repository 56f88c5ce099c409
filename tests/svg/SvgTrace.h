// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// What the tests of compass-render's SVG share: running a program, reading
// the labels off a trace, and comparing pixels.
namespace svgtest {

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

inline Run Start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                 const QString &workingDirectory = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// A label as the trace gives it: the cell's top-left corner, its turn in
// tenths of a degree counterclockwise, and its size.
struct Label {
    int X, Y, Tenths, Width, Height;
    QString Text;

    // The pixel's centre lies in the cell, grown by `margin` all round.
    bool Holds(int px, int py, double margin) const
    {
        const double t = qDegreesToRadians((Tenths % 3600) / 10.0);
        const double dx = px + 0.5 - X, dy = py + 0.5 - Y;
        const double u = dx * std::cos(t) - dy * std::sin(t);
        const double v = dx * std::sin(t) + dy * std::cos(t);
        return u >= -margin && u <= Width + margin && v >= -margin && v <= Height + margin;
    }
};

// The last pass of a trace: its drawing calls' kinds as SVG names them, and
// its labels.
struct LastPass {
    QStringList Kinds;
    QList<Label> Labels;
};

inline LastPass ReadTrace(const QByteArray &trace)
{
    static const QRegularExpression textOut(R"re(^TextOut (-?\d+) (-?\d+) (-?\d+) (\d+) (\d+) "(.*)"$)re");
    LastPass pass;
    for (const QString &line : QString::fromUtf8(trace).split('\n')) {
        if (line.startsWith("Pass ")) {
            pass = {};
        } else if (const auto m = textOut.match(line); m.hasMatch()) {
            pass.Kinds << "g";
            pass.Labels.append({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6)});
        } else {
            for (const auto &[call, element] : {std::pair{"Rectangle ", "rect"}, {"Ellipse ", "ellipse"},
                                                {"LineTo ", "line"}, {"Polygon ", "polygon"}})
                if (line.startsWith(call))
                    pass.Kinds << element;
        }
    }
    return pass;
}

// The largest difference of the three channels.
inline int Difference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Of a set of pixels, how many two pictures have alike.
struct Share {
    qsizetype Alike = 0;
    qsizetype Of = 0;
    bool AtLeast(double part) const { return Alike >= part * Of; }
    QString Text() const
    {
        return QStringLiteral("%1 of %2 alike (%3 %)").arg(Alike).arg(Of).arg(100.0 * Alike / std::max<qsizetype>(Of, 1), 0, 'f', 1);
    }
};

// The pixels of two pictures of one size, clear of every label's cell by
// 1.5 pixels (the face, ring, ticks and pointer), or only those inside a
// cell, that differ by at most `tolerance`.
enum class Where { ClearOfLabels, InLabels };
inline Share Compare(const QImage &a, const QImage &b, const QList<Label> &labels, Where where, int tolerance)
{
    Share share;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const double margin = where == Where::InLabels ? 0 : 1.5;
            const bool near = std::any_of(labels.cbegin(), labels.cend(), [&](const Label &l) { return l.Holds(x, y, margin); });
            if (near != (where == Where::InLabels))
                continue;
            ++share.Of;
            share.Alike += Difference(a.pixel(x, y), b.pixel(x, y)) <= tolerance;
        }
    return share;
}

// The SVG with every label's text taken out, its cells left: the ground
// the text is drawn on.
inline QByteArray WithoutText(const QByteArray &svg)
{
    static const QRegularExpression text(QStringLiteral("<text.*?</text>"));
    return QString::fromUtf8(svg).remove(text).toUtf8();
}

} // namespace svgtest
