#pragma once
// Diagnostics log, failure guards and HRESULT codes shared by the whole program.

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

// FFmpeg's error codes are negative 32-bit values, so they are failure HRESULTs
// as they stand; keeping them unchanged keeps the FFmpeg code recoverable.
constexpr HRESULT HResultFromAVError(int averror) { return averror < 0 ? averror : E_FAIL; }
constexpr int AVErrorFromHResult(HRESULT hr) { return hr; }

// Maximum characters (code points) one log text may hold; longer texts are dropped.
constexpr int kLogTextMaxChars = 259;
// Maximum characters (code points) one error-box text may hold.
constexpr int kErrorBoxTextMaxChars = 2047;

// Formats and appends one text to the log file and standard error. Callers end
// their formats with "\n" themselves. Safe on any thread.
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

// ---------------------------------------------------------------------------
// Media type dump and media utilities.

#include "platform/media/AttributeValue.h"
#include "platform/window/WindowMessage.h" // RECT

#include <memory>

class Attributes;
class MediaType;
class MediaSample;
class SourceReader;

// A fixed-point offset: fraction in 1/65536, then the signed integer part.
struct MFOffset {
    uint16_t fract;
    int16_t value;
};

struct SIZE {
    int32_t cx;
    int32_t cy;
};

// The value of the aperture attributes (a 16-byte blob).
struct MFVideoArea {
    MFOffset OffsetX;
    MFOffset OffsetY;
    SIZE Area;
};
static_assert(sizeof(MFVideoArea) == 16, "MFVideoArea is stored as a 16-byte blob");

struct MFRatio {
    uint32_t Numerator;
    uint32_t Denominator;
};

// Writes one log line per attribute: a tab, the name, a tab, the value. A
// failure on one attribute ends the dump after that attribute's line feed.
HRESULT WriteMediaTypeToLog(const Attributes* type);
// The table name of the GUID, or its registry form {XXXXXXXX-...}.
HRESULT DescribeGuid(const GUID& guid, std::string* name);
// The table's name for the GUID, or nullptr.
const char* LookUpGuidName(const GUID& guid);
// S_OK when the value was written in a special format (pairs, display areas),
// S_FALSE when it needs the general format, or a failure.
HRESULT LogSpecialAttribute(const GUID& key, const AttributeValue& value);
// "(x,y) (w,h)" of an MFVideoArea blob; MF_E_BUFFERTOOSMALL below 16 bytes.
HRESULT LogDisplayArea(const AttributeValue& value);

// The first video and first audio stream (-1 when absent); deselects every
// other stream.
HRESULT FindStreams(SourceReader* reader, int32_t* audioStream, int32_t* videoStream);
// Pan-and-scan aperture (when enabled), else the minimum display aperture,
// else the geometric aperture, else the whole frame.
HRESULT ReadDisplayArea(const MediaType* type, MFVideoArea* area);
RECT DisplayAreaToRect(const MFVideoArea& area);
// MF_MT_PIXEL_ASPECT_RATIO, or 1:1 when the type has none.
void ReadPixelAspect(const MediaType* type, MFRatio* ratio);
// A rectangle at (0, 0) whose one dimension is stretched so that square
// pixels show the picture with its intended shape.
RECT ApplyPixelAspect(const RECT& rect, const MFRatio& ratio);
// Bytes from one row to the next: MF_MT_DEFAULT_STRIDE, or computed from the
// subtype and width.
HRESULT ReadDefaultStride(const MediaType* type, int32_t* stride);
// The movie's duration in 100-ns units.
HRESULT GetDuration(SourceReader* reader, int64_t* duration);
// A new sample without buffers carrying the source sample's duration, flags and time.
HRESULT CreateSampleLike(const MediaSample* source, std::shared_ptr<MediaSample>* sample);
// Milliseconds of a monotonic clock (since system start).
uint64_t QueryTickCount();
