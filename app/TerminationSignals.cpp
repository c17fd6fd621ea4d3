/*
 * Turns termination signals into calls on the event loop. Install makes a non-blocking pipe whose
 * writing end the C handler reaches through g_signalPipe. A QSocketNotifier on the reading end
 * calls OnReadable, which passes each byte read to the stored handler. The destructor puts the
 * saved dispositions back before clearing g_signalPipe and closing both ends.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end, for the handler; -1 while no object is installed.
// The only state a signal handler can reach.
std::atomic<int> g_signalPipe{-1};

extern "C" void OnTerminationSignal(int signalNumber)
{
    // Only async-signal-safe calls here; errno belongs to the interrupted code.
    const int savedErrno = errno;
    const int fd = g_signalPipe.load();
    if (fd >= 0) {
        // One byte carries the number; SIGTERM, SIGINT and SIGHUP all fit in an unsigned char.
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the byte: enough signals are already waiting.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals() = default;

TerminationSignals::~TerminationSignals()
{
    if (installed_) {
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        }
        // Cleared only after the old dispositions are back, so the handler never finds -1 while it
        // is still installed, and never finds a closed descriptor.
        g_signalPipe.store(-1);
    }
    // The notifier goes before the reading end is closed, so it never watches a closed descriptor.
    notifier_.reset();
    if (readFd_ >= 0) {
        ::close(readFd_);
    }
    if (writeFd_ >= 0) {
        ::close(writeFd_);
    }
}

HRESULT TerminationSignals::Install(Handler handler)
{
    GUARD_CONDITION(!installed_ && handler, E_UNEXPECTED);
    // There is only one pipe slot for the handler, so a second object cannot install while another
    // holds it.
    GUARD_CONDITION(g_signalPipe.load() < 0, E_UNEXPECTED);
    int fds[2];
    // O_NONBLOCK keeps the handler from blocking on a full pipe and keeps OnReadable from blocking
    // on an empty one. O_CLOEXEC keeps both ends out of programs started with exec.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        LogMessage("Cannot make the signal pipe: %s\n", std::strerror(error));
        GUARD_HR(HResultFromErrno(error));
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
    // Published last, after the notifier is connected, so every byte the handler writes has a
    // reader.
    g_signalPipe.store(writeFd_);

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the second signal of a kind takes the default way out.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &previous_[i]);
        if (previous_[i].sa_handler == SIG_IGN) {
            continue;
        }
        // A failure is only logged; Install still returns S_OK, and the other signals are still
        // handled.
        if (::sigaction(kSignals[i], &action, nullptr) != 0) {
            LogMessage("Cannot handle %s: %s\n", Name(kSignals[i]).c_str(), std::strerror(errno));
        }
    }
    installed_ = true;
    return S_OK;
}

void TerminationSignals::OnReadable()
{
    unsigned char numbers[16];
    // Up to 16 signal numbers per wake-up; a failed read returns -1, so the loop runs zero times.
    const ssize_t count = ::read(readFd_, numbers, sizeof(numbers));
    for (ssize_t i = 0; i < count; ++i) {
        handler_(numbers[i]);
    }
}

std::string TerminationSignals::Name(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        // For example, 10 gives "signal 10".
        return "signal " + std::to_string(signalNumber);
    }
}
