/*
 * Drives the real display with xdotool from a test. Each shell command runs on a worker thread
 * while this thread pumps Qt events, so dialogs opened by the simulated input keep working. A
 * watchdog closes any modal window left open after the command ends. The focus, key and click
 * helpers build on that, and the key and click helpers pump events for a further 100 ms so the
 * window sees their effect.
 */
#include "tests/app/DesktopDriver.h"

#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace desktopdriver {

bool OnRealDisplay()
{
    // Compared with the platform name Qt chose, so the offscreen platform gives false.
    return QGuiApplication::platformName() == "xcb";
}

int RunWhilePumping(const std::string& command, std::string* output)
{
    std::atomic<bool> finished {false};
    int status = -1;
    std::string text;
    // The thread writes status and text; they are read only after join below.
    std::thread runner([&] {
        // Bounded: a window that never comes up must not hang the test.
        status = testsupport::RunCommand("timeout 30 bash -c " + testsupport::ShellQuote(command), &text);
        finished = true;
    });
    // Runs inside whatever modal loop the command's input opened.
    QTimer watchdog;
    int ticksSinceEnd = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The count resets while the command runs or while no modal window is up, so only a window
        // left open after the end counts.
        if (!finished || modal == nullptr) {
            ticksSinceEnd = 0;
            return;
        }
        // The timer fires every 100 ms, so more than 20 ticks is about two seconds after the
        // command ended.
        if (++ticksSinceEnd > 20) {
            ADD_FAILURE() << "left open: " << modal->windowTitle().toStdString() << " after " << command;
            ticksSinceEnd = 0;
            modal->close();
        }
    });
    watchdog.start(100);
    // Events are pumped until the thread finishes, for at most 60 s; the command itself is capped
    // at 30 s by timeout.
    testsupport::PumpEventsUntil([&] { return finished.load(); }, std::chrono::seconds(60));
    watchdog.stop();
    runner.join();
    if (output != nullptr) {
        *output = text;
    }
    return status;
}

int Xdo(const std::string& arguments)
{
    return RunWhilePumping("xdotool " + arguments + " 2>&1");
}

std::string FindWindowCommand(const std::string& criteria)
{
    // Up to 300 tries with 0.2 s sleeps (about 60 s). $w takes the first match, and the final test
    // makes the command's status nonzero if none was found.
    return "w=; for i in $(seq 300); do w=$(xdotool search --sync --onlyvisible " + criteria +
           " 2>/dev/null | head -n 1); [ -n \"$w\" ] && break; sleep 0.2; done; [ -n \"$w\" ]";
}

std::string FocusCommand(const std::string& title)
{
    // Found first, focused a moment later: focusing a window in the instant it
    // is mapped can fail.
    // The main window's title names its movie first: "a.mp4 (2 of 3) — Pivora".
    return FindWindowCommand("--name " + testsupport::ShellQuote("^(.* — )?" + title + "$")) +
           " && sleep 0.2 && xdotool windowfocus --sync \"$w\"";
}

bool FocusWindow(const std::string& title)
{
    return RunWhilePumping(FocusCommand(title) + " 2>&1") == 0;
}

bool PressKeys(const std::string& title, const std::string& keys)
{
    // No keys are sent unless the window was found and focused; the keys then go 30 ms apart.
    if (!FocusWindow(title)) {
        return false;
    }
    const bool pressed = Xdo("key --delay 30 " + keys) == 0;
    testsupport::PumpEventsFor(std::chrono::milliseconds(100));
    return pressed;
}

bool ClickAt(int screenX, int screenY)
{
    const bool clicked =
        Xdo("mousemove " + std::to_string(screenX) + " " + std::to_string(screenY) + " click 1") == 0;
    testsupport::PumpEventsFor(std::chrono::milliseconds(100));
    return clicked;
}

} // namespace desktopdriver
