/*
 * Answers what a movie's reader and types leave open: which streams to keep, what part of the
 * frame to show and at what pixel shape, the row stride, the duration, and how to start an output
 * sample from an input one. FindStreams walks the reader's streams in index order and keeps a
 * sound stream only once it accepts PCM output. ReadDisplayArea's result converts through
 * DisplayAreaToRect, and that rectangle, with ReadPixelAspect's ratio, fits ApplyPixelAspect.
 */
#include "platform/media/MediaUtils.h"

#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "platform/media/SourceReader.h"

namespace {

// Reads a 16-byte area blob; MF_E_ATTRIBUTENOTFOUND when the type has none.
HRESULT ReadAreaBlob(const MediaType& type, const GUID& key, MFVideoArea* area)
{
    MFVideoArea read {};
    uint32_t size = 0;
    const HRESULT hr = type.GetBlob(key, &read, sizeof(read), &size);
    if (FAILED(hr)) {
        return hr;
    }
    // A blob of any other size, larger or smaller, is refused with E_INVALIDARG.
    if (size != sizeof(read)) {
        return E_INVALIDARG;
    }
    *area = read;
    return S_OK;
}

} // namespace

namespace {

// Why a sound stream's decoder could not be set up, for the log.
const char* UndecodableSoundReason(HRESULT hr)
{
    if (hr == MF_E_TOPO_CODEC_NOT_FOUND) {
        return "there is no decoder for its codec";
    }
    if (hr == MF_E_INVALIDMEDIATYPE) {
        return "none of its frames decodes, so its format is unknown";
    }
    return "its decoder cannot be opened";
}

// Sets up PCM output for a sound stream, which opens its decoder and, where
// the container does not give the format, decodes its first frame.
HRESULT TrySoundOutput(SourceReader* reader, uint32_t index)
{
    MediaType pcm;
    GUARD_HR(pcm.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio));
    GUARD_HR(pcm.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM));
    // Only the major type and subtype are set. Success here is what FindStreams takes as proof
    // that the sound decodes.
    return reader->SetCurrentMediaType(index, pcm);
}

} // namespace

HRESULT FindStreams(SourceReader* reader, int32_t* audioStream, int32_t* videoStream, uint32_t* soundLeftOut)
{
    GUARD_CONDITION(reader != nullptr, E_POINTER);
    GUARD_CONDITION(audioStream != nullptr, E_POINTER);
    GUARD_CONDITION(videoStream != nullptr, E_POINTER);
    *audioStream = -1;
    *videoStream = -1;
    uint32_t leftOut = 0;
    // The loop ends at the first index whose current type cannot be read with exactly S_OK, which
    // is taken as the end of the stream list.
    for (uint32_t index = 0;; ++index) {
        std::shared_ptr<MediaType> type;
        if (reader->GetCurrentMediaType(index, &type) != S_OK) {
            break;
        }
        GUID major = GUID_NULL;
        // A failed read leaves major as GUID_NULL, so the stream falls through to deselection.
        type->GetMajorType(&major);
        // Only the first video stream is kept; continue skips the deselection at the end of the
        // loop body.
        if (major == MFMediaType_Video && *videoStream == -1) {
            *videoStream = static_cast<int32_t>(index);
            continue;
        }
        if (major == MFMediaType_Audio && *audioStream == -1) {
            const HRESULT hr = TrySoundOutput(reader, index);
            if (SUCCEEDED(hr)) {
                *audioStream = static_cast<int32_t>(index);
                continue;
            }
            // A cancel, or memory running out, is no fault of the track.
            if (hr == E_ABORT || hr == E_OUTOFMEMORY) {
                // These two results end the whole search instead of being counted as an
                // undecodable track.
                GUARD_HR(hr);
            }
            LogMessage("Sound stream %u is left out: %s (hr=0x%x)\n", index, UndecodableSoundReason(hr),
                       static_cast<unsigned>(hr));
            ++leftOut;
        }
        // Reached by every stream not kept: later video streams, sound that failed to decode,
        // later sound streams and any other major type.
        GUARD_HR(reader->SetStreamSelection(index, false));
    }
    if (reader->GetDroppedPacketCount() != 0) {
        // Looking for a sound frame read so far ahead that packets of the
        // other streams were dropped: start again from the beginning.
        LogMessage("Looking for sound dropped waiting packets: reading again from the start\n");
        GUARD_HR(reader->SetCurrentPosition(0));
    }
    if (soundLeftOut != nullptr) {
        *soundLeftOut = leftOut;
    }
    return S_OK;
}

HRESULT ReadDisplayArea(const MediaType* type, MFVideoArea* area)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    GUARD_CONDITION(area != nullptr, E_POINTER);
    HRESULT hr = S_OK;
    if (MFGetAttributeUINT32(*type, MF_MT_PAN_SCAN_ENABLED, 0) != 0) {
        hr = ReadAreaBlob(*type, MF_MT_PAN_SCAN_APERTURE, area);
        // Not-found moves on to the next source. Any other result, success or a failure such as a
        // wrong-sized blob, is final.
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
    // The integer cast truncates toward zero: an offset of 8.5 with a width of 704 gives left 8
    // and right 712.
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
    // A null type and a failed read both fall back to square pixels.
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
    // Half the divisor is added away from zero, so halves round away from zero: 5 × 3 / 2 gives 8
    // and -5 × 3 / 2 gives -8.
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
    // The result is always moved to the origin; only its width and height carry over.
    RECT result {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    if (ratio.Numerator == ratio.Denominator) {
        return result;
    }
    // Only one side is stretched: with a ratio of 8:9, a 720 by 480 rectangle keeps width 720, and
    // its height becomes 480 × 9 / 8 = 540.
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
    // Other subtypes pass the subtype's first 32-bit field as the format code.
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
    // The duration must be stored as a 64-bit unsigned value that fits in int64_t; anything else
    // becomes E_INVALIDARG.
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
    // The source must carry a duration and a time: GetSampleDuration and GetSampleTime fail with
    // MF_E_NO_SAMPLE_DURATION and MF_E_NO_SAMPLE_TIMESTAMP when these are unset. Attributes are
    // not copied.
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
