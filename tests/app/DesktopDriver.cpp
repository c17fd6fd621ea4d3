#include "tests/app/DesktopDriver.h"

#include "tests/support/TestSupport.h"

#include <atomic>
#include <thread>

namespace desktopdriver {

int RunWhilePumping(const std::string& command, std::string* output)
{
    std::atomic<bool> finished {false};
    int status = -1;
    std::string text;
    std::thread runner([&] {
        status = testsupport::RunCommand(command, &text);
        finished = true;
    });
    testsupport::PumpEventsUntil([&] { return finished.load(); }, std::chrono::seconds(60));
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

bool FocusWindow(const std::string& title)
{
    const std::string search = "search --sync --onlyvisible --name " + testsupport::ShellQuote("^" + title + "$");
    return Xdo(search + " windowfocus --sync") == 0;
}

bool PressKeys(const std::string& title, const std::string& keys)
{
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
        Xdo("mousemove --sync " + std::to_string(screenX) + " " + std::to_string(screenY) + " click 1") == 0;
    testsupport::PumpEventsFor(std::chrono::milliseconds(100));
    return clicked;
}

} // namespace desktopdriver
