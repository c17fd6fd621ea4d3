// Entry point: reads the command line, checks the machine, brings up the
// process-wide services, runs the main window until it is destroyed, then
// takes everything down in the reverse order.

#include "app/CommandLine.h"
#include "app/Pivora.h"
#include "app/PlatformChecks.h"
#include "platform/media/EncoderRegistry.h"
#include "platform/window/WindowApi.h"
#include "playback/SoundOutputContext.h"
#include "transcode/H264ClassFactory.h"
#include "ui/D2DManager.h"
#include "util/LogVerbosity.h"
#include "util/Utils.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Tests name a component here to see start-up refuse as if it were missing.
constexpr char kMissingComponentVariable[] = "PIVORA_TEST_MISSING_COMPONENT";

ComponentProbe StartupComponentProbe()
{
    const char* hidden = std::getenv(kMissingComponentVariable);
    const std::string missing = hidden != nullptr ? hidden : "";
    return [missing](const std::string& name) { return name != missing && IsComponentPresent(name); };
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before anything starts, so that they need no display.
    const CommandLine commandLine = CommandLine::Parse(argc, argv);
    if (commandLine.GetAction() != CommandLine::Action::Run) {
        return commandLine.Answer(PIVORA_VERSION, stdout, stderr);
    }

    if (commandLine.Verbose()) {
        SetVerboseLog(true);
    }
    LogTimeStampedLine("Application started");

    // The layout is scaled from the desktop's DPI by the program itself
    // (ToPixelsX/Y); Qt's own scaling on top would scale it twice.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("pivora");
    QApplication::setApplicationVersion(PIVORA_VERSION);
    QGuiApplication::setDesktopFileName("pivora");
    // The program ends when its main window is destroyed, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::string tooOld = PlatformTooOldMessage();
    if (!tooOld.empty()) {
        ShowErrorBox("%s", tooOld.c_str());
        return 0;
    }
    const std::string missing = FindMissingComponent(StartupComponentProbe());
    if (!missing.empty()) {
        ShowErrorBox("Required DLL '%s' not found! Can't start up!", missing.c_str());
        return 0;
    }

    // These failures are logged where they happen; the program still starts,
    // and whatever needs them fails on use.
    CreateSharedDrawingResources();
    std::shared_ptr<H264ClassFactory> h264Factory = RegisterH264EncoderFactory();
    auto soundOutput = std::make_unique<SoundOutputContext>();

    int exitCode = 0;
    {
        Pivora pivora;
        if (SUCCEEDED(pivora.Create())) {
            // A movie named on the command line is handled as one dropped on
            // the window: the same checks, the same errors.
            if (!commandLine.MoviePath().empty()) {
                DroppedFiles files {commandLine.MoviePath()};
                SendMessage(pivora.GetWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
            }
            exitCode = QApplication::exec();
            LogTimeStampedLine("Application exit");
            LogMessage("\n\n");
        }
        // Leaving the scope tears the main window down; a save still running
        // is cancelled and its worker joined before the services below go.
    }

    soundOutput.reset();
    MFTUnregisterLocal(h264Factory);
    h264Factory.reset();
    ReleaseDrawingResources();
    return exitCode;
}
