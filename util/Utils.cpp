/*
 * Implements the shared diagnostics. LogMessage formats a text in full, cuts it to
 * kLogTextMaxChars code points, echoes it to standard error when it is a guard failure line or the
 * log is verbose, and appends it to a log file that is reopened and locked on every call.
 * ShowErrorBox formats into a bounded buffer and passes a text that fits to the installed
 * presenter or to a modal QMessageBox. The verbose flag is read from the environment once, unless
 * SetVerboseLog sets it first. Errno values map to and from HRESULTs in a facility of their own.
 */
#include "util/Utils.h"
#include "util/LogVerbosity.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kMonthNames[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

std::atomic<ErrorBoxPresenter> g_errorBoxPresenter{nullptr};

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (0xC3 0xA9) counts as
// 1.
size_t CountCodePoints(const char* text, size_t bytes)
{
    size_t count = 0;
    for (size_t i = 0; i < bytes; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// Formats into `out`; false when the text has more than maxChars code points.
bool FormatLimited(std::string& out, size_t maxChars, const char* format, va_list args)
{
    // A code point takes at most 4 bytes in UTF-8.
    out.resize(maxChars * 4 + 1);
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(out.data(), out.size(), format, copy);
    va_end(copy);
    // A negative result is a format error; a result of out.size() or more means vsnprintf
    // truncated the text.
    if (written < 0 || static_cast<size_t>(written) >= out.size()) {
        return false;
    }
    out.resize(static_cast<size_t>(written));
    // Fitting in bytes is not enough: 3000 ASCII characters fit in the 8189 bytes allowed for 2047
    // code points, yet exceed 2047.
    return CountCodePoints(out.data(), out.size()) <= maxChars;
}

// Formats the whole text, however long; empty when the format fails.
std::string FormatAll(const char* format, va_list args)
{
    // vsnprintf consumes its va_list, and args is needed again for the second pass.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        return {};
    }
    // One extra byte for the NUL that vsnprintf writes; it is trimmed off again below.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

// Cuts `text` to at most maxChars code points, the last of the kept text an
// ellipsis, so a long line still says how it starts; its closing newline stays.
void CutToLimit(std::string& text, size_t maxChars)
{
    if (CountCodePoints(text.data(), text.size()) <= maxChars) {
        return;
    }
    static constexpr char kEllipsis[] = "\xE2\x80\xA6";
    const bool newline = !text.empty() && text.back() == '\n';
    // The ellipsis takes one code point and the kept newline another. With 259 and a newline, 257
    // code points are kept, then "…" and "\n", which makes 259.
    const size_t keep = maxChars - 1 - (newline ? 1 : 0);
    size_t end = 0;
    // Stops on the lead byte of code point number keep (counting from 0), so end never falls
    // inside a multibyte character.
    for (size_t kept = 0; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && kept++ == keep) {
            break;
        }
    }
    text.resize(end);
    text += kEllipsis;
    if (newline) {
        text += '\n';
    }
}

void WriteAll(int fd, const char* data, size_t size)
{
    // Repeats after partial writes and after EINTR; any other error ends the loop with the
    // remaining bytes unwritten.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Opens the log for appending, creating its folder; -1 on failure.
int OpenLogFile()
{
    const std::string path = LogFilePath();
    if (path.empty()) {
        return -1;
    }
    const std::string folder = path.substr(0, path.find_last_of('/'));
    // Create each missing folder level (XDG_STATE_HOME may not exist yet).
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        // Starting at 1 skips the root. "/h/a/P" gives mkdir("/h"), then "/h/a", then "/h/a/P";
        // EEXIST counts as success.
        if (pos == folder.size() || folder[pos] == '/') {
            const std::string level = folder.substr(0, pos);
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
                return -1;
            }
        }
    }
    // O_APPEND places each write at the current end, even with several writers.
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// -1 until the environment has been read or SetVerboseLog called, then 0 or 1.
std::atomic<int> g_verboseLog {-1};

} // namespace

bool IsVerboseLog()
{
    int verbose = g_verboseLog.load();
    if (verbose < 0) {
        const char* value = std::getenv(kVerboseLogVariable);
        // "1" or "yes" turns verbose on; unset, "" or "0" leaves it off.
        verbose = value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0 ? 1 : 0;
        int unread = -1;
        // A SetVerboseLog value stored in the meantime wins over the environment; the reload
        // returns whichever value was stored.
        g_verboseLog.compare_exchange_strong(unread, verbose);
        verbose = g_verboseLog.load();
    }
    return verbose == 1;
}

namespace {

// A quiet terminal: only what went wrong, in the guards' two forms, unless verbose.
bool EchoesToStandardError(const std::string& text)
{
    // rfind(prefix, 0) == 0 tests for a prefix. It matches the lines of LogConditionFailed ("##")
    // and LogHResultFailed ("FAILED: ").
    return IsVerboseLog() || text.rfind("##", 0) == 0 || text.rfind("FAILED: ", 0) == 0;
}

} // namespace

void SetVerboseLog(bool verbose)
{
    g_verboseLog.store(verbose ? 1 : 0);
}

std::string LogFilePath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    // Only an absolute XDG_STATE_HOME is used; a relative or empty one falls back to HOME.
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            return {};
        }
        base = std::string(home) + "/.local/state";
    }
    return base + "/Pivora/log.txt";
}

void LogMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatAll(format, args);
    va_end(args);
    // The text is cut before the echo, so the terminal and the file get the same text.
    CutToLimit(text, kLogTextMaxChars);
    if (EchoesToStandardError(text)) {
        WriteAll(STDERR_FILENO, text.data(), text.size());
    }

    // Nothing is cached: each message opens, locks and closes the file. When the open fails, the
    // standard error echo has already happened.
    const int fd = OpenLogFile();
    if (fd < 0) {
        return;
    }
    // The lock makes the empty-file check and the write one step, so exactly
    // one writer puts the byte-order mark at the start of a new file.
    ::flock(fd, LOCK_EX);
    struct stat info {};
    // The byte-order mark is added only when the file is still empty under the lock.
    if (::fstat(fd, &info) == 0 && info.st_size == 0) {
        text.insert(0, "\xEF\xBB\xBF");
    }
    WriteAll(fd, text.data(), text.size());
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

void SetErrorBoxPresenter(ErrorBoxPresenter presenter)
{
    g_errorBoxPresenter.store(presenter);
}

void ShowErrorBox(const char* format, ...)
{
    std::string text;
    va_list args;
    va_start(args, format);
    const bool fits = FormatLimited(text, kErrorBoxTextMaxChars, format, args);
    va_end(args);
    if (!fits) {
        return;
    }
    // A presenter takes precedence. The default box needs a QApplication, not only a
    // QCoreApplication, and the calling thread must be its thread; otherwise the text goes to
    // standard error only.
    if (const ErrorBoxPresenter presenter = g_errorBoxPresenter.load()) {
        presenter(text.c_str());
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
               QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QMessageBox box(QMessageBox::Critical, QString(), QString::fromUtf8(text.c_str()),
                        QMessageBox::Ok);
        box.exec();
    }
    WriteAll(STDERR_FILENO, text.data(), text.size());
}

void LogTimeStampedLine(const char* label)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // tm_mon runs 0..11, hence the +1 into the 1-based kMonthNames; tm_year counts years since
    // 1900.
    LogMessage("%s - %02d:%02d:%02d %d %s %d\n", label, local.tm_hour, local.tm_min,
               local.tm_sec, local.tm_mday, kMonthNames[local.tm_mon + 1],
               local.tm_year + 1900);
}

namespace detail {

void LogConditionFailed(const char* condition, std::string_view file, int line)
{
    // %.*s with a length, because a string_view need not end in a NUL.
    LogMessage("##%s## FAILED %.*s:%d\n", condition, static_cast<int>(file.size()),
               file.data(), line);
}

void LogHResultFailed(HRESULT hr, std::string_view file, int line)
{
    LogMessage("FAILED: hr=0x%x %.*s:%d\n", static_cast<unsigned>(hr),
               static_cast<int>(file.size()), file.data(), line);
}

} // namespace detail

uint64_t QueryTickCount()
{
    // steady_clock never goes backwards, so differences between readings hold even when the wall
    // clock changes.
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}

namespace {
// Failure, customer-defined, and the facility in bits 16-26.
constexpr uint32_t kErrnoFacilityBits = 0xA0000000u | (0x0A1u << 16);
// Only the low 16 bits are free below the facility bits.
constexpr int kMaxErrno = 0xFFFF;

struct ErrnoCode {
    int error;
    HRESULT hr;
};
// Looked up first in both directions, so these three errors map to the standard codes and back.
constexpr ErrnoCode kUsualCodes[] = {
    {ENOMEM, E_OUTOFMEMORY},
    {EINVAL, E_INVALIDARG},
    {EACCES, E_ACCESSDENIED},
};
} // namespace

HRESULT HResultFromErrno(int error)
{
    for (const ErrnoCode& usual : kUsualCodes) {
        if (usual.error == error) {
            return usual.hr;
        }
    }
    // Zero, negative or too-large numbers become E_FAIL, and ErrnoFromHResult maps E_FAIL to 0.
    // Error 2 becomes 0xA0A10002.
    if (error <= 0 || error > kMaxErrno) {
        return E_FAIL;
    }
    return static_cast<HRESULT>(kErrnoFacilityBits | static_cast<uint32_t>(error));
}

int ErrnoFromHResult(HRESULT hr)
{
    for (const ErrnoCode& usual : kUsualCodes) {
        if (usual.hr == hr) {
            return usual.error;
        }
    }
    const auto bits = static_cast<uint32_t>(hr);
    // The upper 16 bits must equal the facility bits exactly; 0xA0A10002 yields 2.
    return (bits & 0xFFFF0000u) == kErrnoFacilityBits ? static_cast<int>(bits & 0xFFFFu) : 0;
}
