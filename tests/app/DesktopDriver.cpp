#include "tests/app/DesktopDriver.h"

#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

namespace desktopdriver {

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "pivora";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    Application();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    PumpUntil([&] { return timer.elapsed() >= duration.count(); }, duration * 2);
}

int RunWhilePumping(const std::string& command, std::string* output)
{
    std::atomic<bool> finished {false};
    int status = -1;
    std::string text;
    std::thread runner([&] {
        status = testsupport::RunCommand(command, &text);
        finished = true;
    });
    PumpUntil([&] { return finished.load(); }, std::chrono::seconds(60));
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
    PumpFor(std::chrono::milliseconds(100));
    return pressed;
}

bool ClickAt(int screenX, int screenY)
{
    const bool clicked =
        Xdo("mousemove --sync " + std::to_string(screenX) + " " + std::to_string(screenY) + " click 1") == 0;
    PumpFor(std::chrono::milliseconds(100));
    return clicked;
}

} // namespace desktopdriver
