#include "util/Utils.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QThread>

#include <atomic>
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
    if (written < 0 || static_cast<size_t>(written) >= out.size()) {
        return false;
    }
    out.resize(static_cast<size_t>(written));
    return CountCodePoints(out.data(), out.size()) <= maxChars;
}

void WriteAll(int fd, const char* data, size_t size)
{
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
        if (pos == folder.size() || folder[pos] == '/') {
            const std::string level = folder.substr(0, pos);
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
                return -1;
            }
        }
    }
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

std::string LogFilePath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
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
    std::string text;
    va_list args;
    va_start(args, format);
    const bool fits = FormatLimited(text, kLogTextMaxChars, format, args);
    va_end(args);
    if (!fits) {
        return;
    }
    WriteAll(STDERR_FILENO, text.data(), text.size());

    const int fd = OpenLogFile();
    if (fd < 0) {
        return;
    }
    // The lock makes the empty-file check and the write one step, so exactly
    // one writer puts the byte-order mark at the start of a new file.
    ::flock(fd, LOCK_EX);
    struct stat info {};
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
    LogMessage("%s - %02d:%02d:%02d %d %s %d\n", label, local.tm_hour, local.tm_min,
               local.tm_sec, local.tm_mday, kMonthNames[local.tm_mon + 1],
               local.tm_year + 1900);
}

namespace detail {

void LogConditionFailed(const char* condition, std::string_view file, int line)
{
    LogMessage("##%s## FAILED %.*s:%d\n", condition, static_cast<int>(file.size()),
               file.data(), line);
}

void LogHResultFailed(HRESULT hr, std::string_view file, int line)
{
    LogMessage("FAILED: hr=0x%x %.*s:%d\n", static_cast<unsigned>(hr),
               static_cast<int>(file.size()), file.data(), line);
}

} // namespace detail

// ---------------------------------------------------------------------------
// Media type dump and media utilities.

#include "platform/media/Attributes.h"
#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "platform/media/SourceReader.h"

#include <chrono>

const char* LookUpGuidName(const GUID& guid)
{
    for (size_t i = 0; i < kMediaGuidNameCount; ++i) {
        if (kMediaGuidNames[i].guid == guid) {
            return kMediaGuidNames[i].name;
        }
    }
    return nullptr;
}

HRESULT DescribeGuid(const GUID& guid, std::string* name)
{
    GUARD_CONDITION(name != nullptr, E_POINTER);
    const char* known = LookUpGuidName(guid);
    *name = known != nullptr ? std::string(known) : GuidToString(guid);
    return S_OK;
}

namespace {

float OffsetToFloat(const MFOffset& offset)
{
    constexpr float kFractionUnit = 65536.0f;
    return static_cast<float>(offset.value) + static_cast<float>(offset.fract) / kFractionUnit;
}

bool IsPackedPair(const GUID& key)
{
    return key == MF_MT_FRAME_RATE || key == MF_MT_FRAME_RATE_RANGE_MAX ||
           key == MF_MT_FRAME_RATE_RANGE_MIN || key == MF_MT_FRAME_SIZE ||
           key == MF_MT_PIXEL_ASPECT_RATIO;
}

bool IsDisplayArea(const GUID& key)
{
    return key == MF_MT_GEOMETRIC_APERTURE || key == MF_MT_MINIMUM_DISPLAY_APERTURE ||
           key == MF_MT_PAN_SCAN_APERTURE;
}

// The general value formats, by the value's variant type.
HRESULT LogGeneralValue(const AttributeValue& value)
{
    switch (VariantType(value)) {
    case VT_UI4:
        LogMessage("%d", static_cast<int32_t>(std::get<uint32_t>(value)));
        return S_OK;
    case VT_UI8:
        LogMessage("%lld", static_cast<long long>(std::get<uint64_t>(value)));
        return S_OK;
    case VT_R8:
        LogMessage("%f", std::get<double>(value));
        return S_OK;
    case VT_CLSID: {
        std::string name;
        const HRESULT hr = DescribeGuid(std::get<GUID>(value), &name);
        if (SUCCEEDED(hr)) {
            LogMessage("%s", name.c_str());
        }
        return hr;
    }
    case VT_LPWSTR:
        LogMessage("%s", std::get<std::string>(value).c_str());
        return S_OK;
    case VT_VECTOR_UI1:
        LogMessage("<<byte array>>");
        return S_OK;
    case VT_UNKNOWN:
        LogMessage("IUnknown");
        return S_OK;
    default:
        LogMessage("Unexpected attribute type (vt = %d)", static_cast<int>(VariantType(value)));
        return S_OK;
    }
}

// Reads a 16-byte area blob; MF_E_ATTRIBUTENOTFOUND when the type has none.
HRESULT ReadAreaBlob(const MediaType& type, const GUID& key, MFVideoArea* area)
{
    MFVideoArea read {};
    uint32_t size = 0;
    const HRESULT hr = type.GetBlob(key, &read, sizeof(read), &size);
    if (FAILED(hr)) {
        return hr;
    }
    if (size != sizeof(read)) {
        return E_INVALIDARG;
    }
    *area = read;
    return S_OK;
}

} // namespace

HRESULT LogDisplayArea(const AttributeValue& value)
{
    const auto* blob = std::get_if<std::vector<uint8_t>>(&value);
    if (blob == nullptr) {
        return MF_E_INVALIDTYPE;
    }
    if (blob->size() < sizeof(MFVideoArea)) {
        return MF_E_BUFFERTOOSMALL;
    }
    MFVideoArea area {};
    std::memcpy(&area, blob->data(), sizeof(area));
    LogMessage("(%f,%f) (%d,%d)", static_cast<double>(OffsetToFloat(area.OffsetX)),
               static_cast<double>(OffsetToFloat(area.OffsetY)), area.Area.cx, area.Area.cy);
    return S_OK;
}

HRESULT LogSpecialAttribute(const GUID& key, const AttributeValue& value)
{
    if (IsPackedPair(key)) {
        const auto* packed = std::get_if<uint64_t>(&value);
        if (packed == nullptr) {
            return MF_E_INVALIDTYPE;
        }
        LogMessage("%d x %d", static_cast<int32_t>(*packed >> 32),
                   static_cast<int32_t>(*packed & 0xFFFFFFFFu));
        return S_OK;
    }
    if (IsDisplayArea(key)) {
        return LogDisplayArea(value);
    }
    return S_FALSE;
}

HRESULT WriteMediaTypeToLog(const Attributes* type)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    uint32_t count = 0;
    HRESULT hr = type->GetCount(&count);
    if (FAILED(hr)) {
        return hr;
    }
    if (count == 0) {
        LogMessage("Empty media type.\n");
        return S_OK;
    }
    for (uint32_t i = 0; i < count; ++i) {
        GUID key {};
        AttributeValue value;
        std::string name;
        hr = type->GetItemByIndex(i, &key, &value);
        if (SUCCEEDED(hr)) {
            hr = DescribeGuid(key, &name);
        }
        if (SUCCEEDED(hr)) {
            LogMessage("\t%s\t", name.c_str());
            hr = LogSpecialAttribute(key, value);
            if (hr == S_FALSE) {
                hr = LogGeneralValue(value);
                // The attribute's result stays S_FALSE: it was written in the general format.
                if (SUCCEEDED(hr)) {
                    hr = S_FALSE;
                }
            }
        }
        LogMessage("\n");
        if (FAILED(hr)) {
            return hr;
        }
    }
    return hr;
}

HRESULT FindStreams(SourceReader* reader, int32_t* audioStream, int32_t* videoStream)
{
    GUARD_CONDITION(reader != nullptr, E_POINTER);
    GUARD_CONDITION(audioStream != nullptr, E_POINTER);
    GUARD_CONDITION(videoStream != nullptr, E_POINTER);
    *audioStream = -1;
    *videoStream = -1;
    for (uint32_t index = 0;; ++index) {
        std::shared_ptr<MediaType> type;
        if (reader->GetCurrentMediaType(index, &type) != S_OK) {
            return S_OK;
        }
        GUID major = GUID_NULL;
        type->GetMajorType(&major);
        if (major == MFMediaType_Video && *videoStream == -1) {
            *videoStream = static_cast<int32_t>(index);
        } else if (major == MFMediaType_Audio && *audioStream == -1) {
            *audioStream = static_cast<int32_t>(index);
        } else {
            GUARD_HR(reader->SetStreamSelection(index, false));
        }
    }
}

HRESULT ReadDisplayArea(const MediaType* type, MFVideoArea* area)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    GUARD_CONDITION(area != nullptr, E_POINTER);
    HRESULT hr = S_OK;
    if (MFGetAttributeUINT32(*type, MF_MT_PAN_SCAN_ENABLED, 0) != 0) {
        hr = ReadAreaBlob(*type, MF_MT_PAN_SCAN_APERTURE, area);
        if (hr != MF_E_ATTRIBUTENOTFOUND) {
            return hr;
        }
    }
    hr = ReadAreaBlob(*type, MF_MT_MINIMUM_DISPLAY_APERTURE, area);
    if (hr != MF_E_ATTRIBUTENOTFOUND) {
        return hr;
    }
    hr = ReadAreaBlob(*type, MF_MT_GEOMETRIC_APERTURE, area);
    if (hr != MF_E_ATTRIBUTENOTFOUND) {
        return hr;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    hr = MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &width, &height);
    if (FAILED(hr)) {
        return hr;
    }
    *area = MFVideoArea {};
    area->Area.cx = static_cast<int32_t>(width);
    area->Area.cy = static_cast<int32_t>(height);
    return S_OK;
}

RECT DisplayAreaToRect(const MFVideoArea& area)
{
    RECT rect {};
    rect.left = static_cast<int32_t>(OffsetToFloat(area.OffsetX));
    rect.top = static_cast<int32_t>(OffsetToFloat(area.OffsetY));
    rect.right = rect.left + area.Area.cx;
    rect.bottom = rect.top + area.Area.cy;
    return rect;
}

void ReadPixelAspect(const MediaType* type, MFRatio* ratio)
{
    if (ratio == nullptr) {
        LOG_CONDITION_FAILED(ratio != nullptr);
        return;
    }
    if (type == nullptr ||
        FAILED(MFGetAttributeRatio(*type, MF_MT_PIXEL_ASPECT_RATIO, &ratio->Numerator,
                                   &ratio->Denominator))) {
        ratio->Numerator = 1;
        ratio->Denominator = 1;
    }
}

namespace {
// number × numerator / denominator, rounded to nearest; -1 on overflow or a zero divisor.
int32_t MulDiv(int32_t number, uint32_t numerator, uint32_t denominator)
{
    if (denominator == 0) {
        return -1;
    }
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const int64_t half = static_cast<int64_t>(denominator / 2);
    const int64_t result = product >= 0 ? (product + half) / denominator
                                        : (product - half) / denominator;
    if (result > INT32_MAX || result < INT32_MIN) {
        return -1;
    }
    return static_cast<int32_t>(result);
}
} // namespace

RECT ApplyPixelAspect(const RECT& rect, const MFRatio& ratio)
{
    RECT result {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    if (ratio.Numerator == ratio.Denominator) {
        return result;
    }
    if (ratio.Numerator > ratio.Denominator) {
        result.right = MulDiv(result.right, ratio.Numerator, ratio.Denominator);
    } else {
        result.bottom = MulDiv(result.bottom, ratio.Denominator, ratio.Numerator);
    }
    return result;
}

HRESULT ReadDefaultStride(const MediaType* type, int32_t* stride)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    GUARD_CONDITION(stride != nullptr, E_POINTER);
    uint32_t stored = 0;
    if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stored))) {
        *stride = static_cast<int32_t>(stored);
        return S_OK;
    }
    GUID subtype = GUID_NULL;
    HRESULT hr = type->GetGUID(MF_MT_SUBTYPE, &subtype);
    GUARD_CONDITION(SUCCEEDED(hr), hr);
    uint32_t width = 0;
    uint32_t height = 0;
    hr = MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &width, &height);
    GUARD_CONDITION(SUCCEEDED(hr), hr);
    if (subtype == MFVideoFormat_RGB32) {
        *stride = static_cast<int32_t>(width * 4);
        return S_OK;
    }
    int32_t computed = 0;
    hr = MFGetStrideForBitmapInfoHeader(subtype.Data1, width, &computed);
    GUARD_CONDITION(SUCCEEDED(hr), hr);
    *stride = computed;
    return S_OK;
}

HRESULT GetDuration(SourceReader* reader, int64_t* duration)
{
    GUARD_CONDITION(reader != nullptr, E_POINTER);
    GUARD_CONDITION(duration != nullptr, E_POINTER);
    AttributeValue value;
    GUARD_HR(reader->GetPresentationAttribute(MF_SOURCE_READER_MEDIASOURCE, MF_PD_DURATION, &value));
    const auto* ticks = std::get_if<uint64_t>(&value);
    GUARD_HR(ticks != nullptr && *ticks <= static_cast<uint64_t>(INT64_MAX) ? S_OK : E_INVALIDARG);
    *duration = static_cast<int64_t>(*ticks);
    return S_OK;
}

HRESULT CreateSampleLike(const MediaSample* source, std::shared_ptr<MediaSample>* sample)
{
    GUARD_CONDITION(source != nullptr, E_POINTER);
    GUARD_CONDITION(sample != nullptr, E_POINTER);
    std::shared_ptr<MediaSample> created;
    GUARD_HR(MFCreateSample(&created));
    int64_t duration = 0;
    GUARD_HR(source->GetSampleDuration(&duration));
    GUARD_HR(created->SetSampleDuration(duration));
    uint32_t flags = 0;
    GUARD_HR(source->GetSampleFlags(&flags));
    GUARD_HR(created->SetSampleFlags(flags));
    int64_t time = 0;
    GUARD_HR(source->GetSampleTime(&time));
    GUARD_HR(created->SetSampleTime(time));
    *sample = std::move(created);
    return S_OK;
}

uint64_t QueryTickCount()
{
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}
