// Entry point: reads the command line, checks the machine, brings up the
// process-wide services, runs the main window until it is destroyed (or, for
// --turn, the saves without a window), then takes everything down in the
// reverse order. A termination signal ends either way in order.

#include "app/CommandLine.h"
#include "app/HeadlessBatch.h"
#include "app/Pivora.h"
#include "app/PlatformChecks.h"
#include "app/TerminationSignals.h"
#include "app/UserLanguage.h"
#include "platform/media/EncoderRegistry.h"
#include "platform/window/WindowApi.h"
#include "playback/SoundOutputContext.h"
#include "transcode/H264ClassFactory.h"
#include "ui/D2DManager.h"
#include "util/LogVerbosity.h"
#include "util/Utils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kExitSignalBase = 128;

// Tests name a component here to see start-up refuse as if it were missing.
constexpr char kMissingComponentVariable[] = "PIVORA_TEST_MISSING_COMPONENT";

ComponentProbe StartupComponentProbe()
{
    const char* hidden = std::getenv(kMissingComponentVariable);
    const std::string missing = hidden != nullptr ? hidden : "";
    return [missing](const std::string& name) { return name != missing && IsComponentPresent(name); };
}

// The saves of --turn: a core application only, so that no display, no
// graphics and no sound server are needed.
int RunBatch(int argc, char** argv, const CommandLine& commandLine)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("pivora");
    QCoreApplication::setApplicationVersion(PIVORA_VERSION);
    const UserLanguage language;
    language.Log();
    std::shared_ptr<H264ClassFactory> h264Factory = RegisterH264EncoderFactory();
    int exitCode = 0;
    {
        HeadlessBatch batch({commandLine.MoviePaths(), commandLine.QuarterTurns(), commandLine.Lossless(),
                             commandLine.OutputFolder()},
                            stderr, ::isatty(STDERR_FILENO) == 1);
        exitCode = batch.Run();
    }
    MFTUnregisterLocal(h264Factory);
    LogTimeStampedLine("Application exit");
    LogMessage("\n\n");
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before anything starts, so that they need no display.
    const CommandLine commandLine = CommandLine::Parse(argc, argv);
    if (commandLine.GetAction() != CommandLine::Action::Run && commandLine.GetAction() != CommandLine::Action::Batch) {
        // A core application only to carry the user's language.
        QCoreApplication application(argc, argv);
        const UserLanguage language;
        return commandLine.Answer(PIVORA_VERSION, stdout, stderr);
    }

    if (commandLine.Verbose()) {
        SetVerboseLog(true);
    }
    LogTimeStampedLine("Application started");
    if (commandLine.GetAction() == CommandLine::Action::Batch) {
        return RunBatch(argc, argv, commandLine);
    }

    // The layout is scaled from the desktop's DPI by the program itself
    // (ToPixelsX/Y); Qt's own scaling on top would scale it twice.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("pivora");
    QApplication::setApplicationVersion(PIVORA_VERSION);
    QGuiApplication::setDesktopFileName(PIVORA_APP_ID);
    // The program ends when its main window is destroyed, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    const UserLanguage language;
    language.Log();

    const std::string tooOld = PlatformTooOldMessage();
    if (!tooOld.empty()) {
        ShowErrorBox("%s", tooOld.c_str());
        return 0;
    }
    const std::string missing = FindMissingComponent(StartupComponentProbe());
    if (!missing.empty()) {
        ShowErrorBox("%s", QCoreApplication::translate("Pivora", "Required DLL '%1' not found! Can't start up!")
                               .arg(QString::fromStdString(missing))
                               .toUtf8()
                               .constData());
        return 0;
    }

    // These failures are logged where they happen; the program still starts,
    // and whatever needs them fails on use.
    CreateSharedDrawingResources();
    std::shared_ptr<H264ClassFactory> h264Factory = RegisterH264EncoderFactory();
    auto soundOutput = std::make_unique<SoundOutputContext>();

    int exitCode = 0;
    bool ran = false;
    {
        Pivora pivora;
        // Ends as File > Exit does, without the question about running saves:
        // the window goes (the preview shuts down), the loop ends, and the
        // job list then cancels the running save, which removes its file.
        TerminationSignals terminationSignals;
        int endingSignal = 0;
        terminationSignals.Install([&pivora, &endingSignal](int signalNumber) {
            LogMessage("Received %s: ending\n", TerminationSignals::Name(signalNumber).c_str());
            if (endingSignal == 0) {
                endingSignal = signalNumber;
                DestroyWindow(pivora.GetWindow());
            }
        });
        if (SUCCEEDED(pivora.Create())) {
            // Movies named on the command line are handled as dropped on the
            // window: the same checks, the same errors, the others waiting.
            if (!commandLine.MoviePaths().empty()) {
                DroppedFiles files = commandLine.MoviePaths();
                SendMessage(pivora.GetWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
            }
            exitCode = QApplication::exec();
            if (endingSignal != 0) {
                exitCode = kExitSignalBase + endingSignal;
            }
            ran = true;
        }
        // Leaving the scope tears the main window down; a save still running
        // is cancelled and its worker joined before the services below go.
    }
    // Last, after the cancelled save's own lines.
    if (ran) {
        LogTimeStampedLine("Application exit");
        LogMessage("\n\n");
    }

    soundOutput.reset();
    MFTUnregisterLocal(h264Factory);
    h264Factory.reset();
    ReleaseDrawingResources();
    return exitCode;
}
