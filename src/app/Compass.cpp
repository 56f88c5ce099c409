// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Accessibility.h"
#include "LayoutValues.h"
#include "Startup.h"
#include "U_Compass.h"

#include <QApplication>

#include <cstdio>
#include <optional>

namespace {

int Print(const QByteArray &text, std::FILE *stream, int status)
{
    const bool written = std::fputs(text.constData(), stream) >= 0 && std::fflush(stream) == 0;
    return written ? status : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Help, version and a wrong command line need no display.
    const Startup::CommandLine commandLine = Startup::ReadCommandLine(argc, argv);
    switch (commandLine.action) {
    case Startup::CommandLine::Help:
        return Print(Startup::HelpText(), stdout, 0);
    case Startup::CommandLine::Version:
        return Print(Startup::VersionText(), stdout, 0);
    case Startup::CommandLine::Refuse:
        return Print(commandLine.complaint + '\n', stderr, 2);
    case Startup::CommandLine::Run:
        break;
    }
    // Qt aborts with a long message when no platform finds its display,
    // and crashes on one it cannot paint on.
    if (const QByteArray unusable = Startup::UnusableDisplay(commandLine); !unusable.isEmpty())
        return Print(unusable + '\n', stderr, 1);

    // The window scales itself from the desktop's resolution; Qt's own
    // scaling would stack on that.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication application(argc, argv);
    Startup::SetApplicationRecord(QString::fromLocal8Bit(argv[0]));
    Accessibility::Install();
    Startup::EndWhenDisplayLost(commandLine);

    // The layout is compiled in: a value it cannot hold is the build's
    // fault, said in one line before any window shows.
    std::optional<TForm1> form;
    try {
        form.emplace();
    } catch (const LayoutValues::Error &error) {
        return Print(QByteArray("Compass: stored layout: ") + error.what() + '\n', stderr, 70);
    }
    Form1 = &*form;
    if (const QByteArray missing = Startup::MissingFont(form->font()); !missing.isEmpty())
        Print(missing + '\n', stderr, 0);
    form->show();
    return application.exec();
}
