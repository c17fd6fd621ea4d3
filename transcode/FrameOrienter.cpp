/*
 * Orients one RGB32 picture for a save. The flip is done by negating the source stride, so the row
 * reader starts from the last row. A plan with no turn but other work goes to a local row copy;
 * every other plan goes to the rotator with the turn count. The copy checks the geometry against
 * the locked source length, writes rows padded with zeros up to the output stride, and carries
 * over whatever time, duration and flags the source has.
 */
#include "transcode/FrameOrienter.h"

#include "platform/media/ScopedBufferLock.h"

#include <cstring>

namespace {
constexpr uint32_t kBytesPerPixel = 4;
} // namespace

HRESULT FrameOrienter::Orient(const SaveOrientation& plan, const std::shared_ptr<MediaSample>& source,
                              const MFVideoArea& area, int32_t sourceStride, int32_t outputStride,
                              std::shared_ptr<MediaSample>* oriented)
{
    // A negative stride makes the reader of the rows start from the last one.
    const int32_t stride = plan.flip ? -sourceStride : sourceStride;
    // Without a turn or a matrix to bake there is nothing to save; the rotator refuses that.
    if (plan.turns == 0 && plan.HasWork()) {
        GUARD_HR(Copy(source, area, stride, outputStride, oriented));
        return S_OK;
    }
    // The rotator also treats a negative stride as starting from the last row.
    GUARD_HR(rotator_->RotateSample(plan.turns, source, area, stride, outputStride, oriented));
    return S_OK;
}

HRESULT FrameOrienter::Copy(const std::shared_ptr<MediaSample>& source, const MFVideoArea& area,
                            int32_t sourceStride, int32_t outputStride, std::shared_ptr<MediaSample>* copied)
{
    GUARD_CONDITION(source != nullptr, E_POINTER);
    GUARD_CONDITION(area.Area.cx > 0 && area.Area.cy > 0, E_INVALIDARG);
    const auto width = static_cast<uint32_t>(area.Area.cx);
    const auto height = static_cast<uint32_t>(area.Area.cy);
    const uint64_t rowBytes = uint64_t {width} * kBytesPerPixel;
    // Widened before negating so the magnitude of INT32_MIN fits.
    const uint64_t pitch = sourceStride < 0 ? -int64_t {sourceStride} : sourceStride;
    GUARD_CONDITION(pitch >= rowBytes && outputStride > 0 && uint64_t(outputStride) >= rowBytes, E_INVALIDARG);
    const uint64_t outputLength = uint64_t(outputStride) * height;
    GUARD_CONDITION(outputLength <= UINT32_MAX, E_INVALIDARG);

    std::shared_ptr<MediaBuffer> input;
    GUARD_HR(source->ConvertToContiguousBuffer(&input));
    ScopedBufferLock inputLock(*input);
    GUARD_HR(inputLock.Result());
    // The last row needs only its pixels, not a full pitch: 1920 wide (pitch 7680) by 1080 rows
    // needs 7680 × 1079 + 7680 = 8,294,400 bytes.
    GUARD_CONDITION(pitch * (height - 1) + rowBytes <= inputLock.CurrentLength(), MF_E_BUFFERTOOSMALL);
    const uint8_t* row = sourceStride < 0 ? inputLock.Data() + pitch * (height - 1) : inputLock.Data();

    std::shared_ptr<MediaBuffer> output;
    GUARD_HR(MediaBuffer::Create(static_cast<uint32_t>(outputLength), &output));
    GUARD_HR(output->SetCurrentLength(static_cast<uint32_t>(outputLength)));
    {
        ScopedBufferLock outputLock(*output);
        GUARD_HR(outputLock.Result());
        // `row` moves by the signed stride, down the buffer for a top-down read and up it for an
        // upside-down one.
        for (uint32_t y = 0; y < height; ++y, row += sourceStride) {
            uint8_t* target = outputLock.Data() + uint64_t(outputStride) * y;
            std::memcpy(target, row, rowBytes);
            // The bytes between the pixels and the output stride are zeroed.
            std::memset(target + rowBytes, 0, uint64_t(outputStride) - rowBytes);
        }
    }
    std::shared_ptr<MediaSample> made;
    GUARD_HR(MFCreateSample(&made));
    int64_t value = 0;
    // Each of time, duration and flags is copied only when the source has it; a failed read leaves
    // the attribute unset.
    if (SUCCEEDED(source->GetSampleTime(&value))) {
        made->SetSampleTime(value);
    }
    if (SUCCEEDED(source->GetSampleDuration(&value))) {
        made->SetSampleDuration(value);
    }
    uint32_t flags = 0;
    if (SUCCEEDED(source->GetSampleFlags(&flags))) {
        made->SetSampleFlags(flags);
    }
    GUARD_HR(made->AddBuffer(std::move(output)));
    *copied = std::move(made);
    return S_OK;
}
