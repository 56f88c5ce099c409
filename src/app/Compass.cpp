// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "Accessibility.h"
#include "LayoutValues.h"
#include "Startup.h"
#include "TPaintBox.h"
#include "U_Compass.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <optional>
#include <vector>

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
    // Qt looks for its runtime folder as it starts, and so does the
    // Wayland client library in the display check.
    Startup::RuntimeFolder runtimeFolder;
    // Qt crashes on a scale factor it cannot draw with, and aborts with a
    // long message when no platform finds its display or plugin; it
    // crashes on a display it cannot paint on.
    if (const QByteArray unusable = Startup::UnusableScaleFactor(); !unusable.isEmpty())
        return Print(unusable + '\n', stderr, 1);
    const Startup::DisplayCheck display = Startup::CheckDisplay(commandLine, Startup::InstalledPlatforms());
    if (!display.line.isEmpty())
        Print(display.line + '\n', stderr, 0);
    if (!display.usable)
        return 1;

    // The window scales itself from the desktop's resolution; Qt's own
    // scaling would stack on that.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (const QByteArray resolution = Startup::BoundedQtResolution(display.xftDpi); !resolution.isEmpty())
        qputenv("QT_FONT_DPI", resolution);

    // Qt starts the platform that the check found, with no word of those
    // before it that would not.
    std::vector<char *> arguments(argv, argv + argc);
    QByteArray platformOption = "-platform";
    QByteArray platform = display.platform;
    if (!platform.isEmpty()) {
        arguments.push_back(platformOption.data());
        arguments.push_back(platform.data());
    }
    int argumentCount = int(arguments.size());
    arguments.push_back(nullptr);

    QApplication application(argumentCount, arguments.data());
    runtimeFolder.End();
    Startup::SetApplicationRecord(QString::fromLocal8Bit(argv[0]));
    Accessibility::Install();
    Startup::EndWhenDisplayLost(commandLine);

    // The layout is compiled in: a value it cannot hold is the build's
    // fault, said in one line before any window shows.
    std::optional<TForm1> form;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int pixelsPerInch = Startup::BoundedPixelsPerInch(screen ? screen->logicalDotsPerInch() : 96);
    // A window that outgrows the screen is laid out smaller: where the
    // screen's scale leaves too little of it, or draws the window below the
    // least resolution, there is no window to show; and where it fits only
    // below the least resolution, neither.
    if (const QByteArray line = Startup::UnusableScale(screen, pixelsPerInch); !line.isEmpty())
        return Print(line + '\n', stderr, 1);
    try {
        form.emplace(pixelsPerInch);
        if (const QByteArray line = Startup::UnusableScale(screen, pixelsPerInch, form->Compass->PixelsPerInch());
            !line.isEmpty())
            return Print(line + '\n', stderr, 1);
    } catch (const LayoutValues::Error &error) {
        return Print(QByteArray("Compass: stored layout: ") + error.what() + '\n', stderr, 70);
    }
    Form1 = &*form;
    if (const QByteArray missing = Startup::MissingFont(form->font()); !missing.isEmpty())
        Print(missing + '\n', stderr, 0);
    Startup::EndWithWindow(*form);
    form->show();
    return application.exec();
}
