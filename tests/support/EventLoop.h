#pragma once
// A QApplication for tests that need the window thread's event loop, and a
// way to run that loop until something has happened.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <functional>

namespace testsupport {

// The process's QApplication, made on first use on the calling thread, which
// becomes the window thread. It is never destroyed: Qt must outlive every test.
inline QApplication& Application()
{
    static int argc = 1;
    static char name[] = "pivora-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// Runs the event loop until `done` is true (true) or the timeout passes (false).
inline bool PumpEventsUntil(const std::function<bool()>& done,
                            std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    Application();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while, delivering whatever is queued.
inline void PumpEventsFor(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    PumpEventsUntil([&] { return timer.elapsed() >= duration.count(); }, duration * 2);
}

} // namespace testsupport
