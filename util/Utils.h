#pragma once
// Diagnostics log, failure guards and HRESULT codes shared by the whole program.
// The core of util/: it includes nothing of this program above it, so every
// layer may use it (the media utilities live in platform/media/MediaUtils.h).

#include <cstdint>
#include <string>
#include <string_view>

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);

// Media codes.
constexpr HRESULT MF_E_ATTRIBUTENOTFOUND = static_cast<HRESULT>(0xC00D36E6u);
constexpr HRESULT MF_E_BUFFERTOOSMALL = static_cast<HRESULT>(0xC00D36B1u);
constexpr HRESULT MF_E_INVALIDREQUEST = static_cast<HRESULT>(0xC00D36B2u);
constexpr HRESULT MF_E_INVALIDSTREAMNUMBER = static_cast<HRESULT>(0xC00D36B3u);
constexpr HRESULT MF_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0xC00D36B4u);
constexpr HRESULT MF_E_NOTACCEPTING = static_cast<HRESULT>(0xC00D36B5u);
constexpr HRESULT MF_E_NO_MORE_TYPES = static_cast<HRESULT>(0xC00D36B9u);
constexpr HRESULT MF_E_INVALIDTYPE = static_cast<HRESULT>(0xC00D36BDu);
constexpr HRESULT MF_E_UNSUPPORTED_BYTESTREAM_TYPE = static_cast<HRESULT>(0xC00D36C4u);
constexpr HRESULT MF_E_NO_SAMPLE_TIMESTAMP = static_cast<HRESULT>(0xC00D36E9u);
constexpr HRESULT MF_E_NO_SAMPLE_DURATION = static_cast<HRESULT>(0xC00D36EAu);
constexpr HRESULT MF_E_SHUTDOWN = static_cast<HRESULT>(0xC00D3E85u);
constexpr HRESULT MF_E_TOPO_CODEC_NOT_FOUND = static_cast<HRESULT>(0xC00D5212u);
constexpr HRESULT MF_E_TRANSFORM_NEED_MORE_INPUT = static_cast<HRESULT>(0xC00D6D72u);
constexpr HRESULT MF_E_TRANSFORM_TYPE_NOT_SET = static_cast<HRESULT>(0xC00D6D60u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// A POSIX error number as an HRESULT: ENOMEM, EINVAL and EACCES become the
// usual codes, any other keeps its number in a facility of its own.
HRESULT HResultFromErrno(int error);
// The error number an HRESULT from HResultFromErrno carries; 0 for any other.
int ErrnoFromHResult(HRESULT hr);

// Maximum characters (code points) one log text may hold; a longer text is
// cut to it, ending in "…" (and its newline).
constexpr int kLogTextMaxChars = 259;
// Maximum characters (code points) one error-box text may hold.
constexpr int kErrorBoxTextMaxChars = 2047;

// Formats and appends one text to the log file, and to standard error as
// LogVerbosity.h says. Callers end formats with "\n". Safe on any thread.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats and shows a modal error box (only when a QApplication runs on this
// thread), then writes the text to standard error. Never writes the log file.
void ShowErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces how error boxes are shown, for tests; nullptr restores the default.
using ErrorBoxPresenter = void (*)(const char* text);
void SetErrorBoxPresenter(ErrorBoxPresenter presenter);

// "<label> - hh:mm:ss d Mon yyyy\n" in local time.
void LogTimeStampedLine(const char* label);

// Month names indexed 1..12 (index 0 unused).
extern const char* const kMonthNames[13];

// Path of this user's log file: $XDG_STATE_HOME/Pivora/log.txt, or
// ~/.local/state/Pivora/log.txt. Empty when neither variable is set.
std::string LogFilePath();

namespace detail {
// The bare source file name without folder or extension, as the guards print it.
constexpr std::string_view BareFileName(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    const auto dot = path.find_last_of('.');
    if (dot != std::string_view::npos) {
        path = path.substr(0, dot);
    }
    return path;
}
void LogConditionFailed(const char* condition, std::string_view file, int line);
void LogHResultFailed(HRESULT hr, std::string_view file, int line);
} // namespace detail

#define PIVORA_BARE_FILE (::detail::BareFileName(__FILE__))

// Logs the failed condition with file and line, then returns the code.
#define GUARD_CONDITION(condition, code)                                     \
    do {                                                                     \
        if (!(condition)) {                                                  \
            ::detail::LogConditionFailed(#condition, PIVORA_BARE_FILE, __LINE__); \
            return (code);                                                   \
        }                                                                    \
    } while (0)

// Evaluates the expression once; on a failure logs it and returns it.
#define GUARD_HR(expression)                                                 \
    do {                                                                     \
        const HRESULT guardHr_ = (expression);                               \
        if (FAILED(guardHr_)) {                                              \
            ::detail::LogHResultFailed(guardHr_, PIVORA_BARE_FILE, __LINE__); \
            return guardHr_;                                                 \
        }                                                                    \
    } while (0)

// The same log lines without leaving the function.
#define LOG_CONDITION_FAILED(condition) \
    ::detail::LogConditionFailed(#condition, PIVORA_BARE_FILE, __LINE__)
#define LOG_HR_FAILED(hr) ::detail::LogHResultFailed((hr), PIVORA_BARE_FILE, __LINE__)

// Milliseconds of a monotonic clock (since system start).
uint64_t QueryTickCount();
