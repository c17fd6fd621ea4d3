/*
 * Readies decoded PCM sound for the writer, handing stereo 44100 or 48000 Hz input through
 * unchanged and sending anything else through a Resampler set to 48000 Hz stereo 16-bit.
 * SetInputType must come first; it picks the mode and clears the ended state. Process records
 * where each input ends, returns pass-through input as it is, or feeds the resampler and gathers
 * all it produces into one new sample, draining the tail when told the sample is the last. After
 * that final drain, or after Drain itself, `ended` makes Process refuse more input until
 * SetInputType is called again.
 */
#include "transcode/AudioProcessor.h"

#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"

#include <algorithm>

namespace {
constexpr uint32_t kPassRateLow = 44100;
constexpr uint32_t kPassRateHigh = 48000;
constexpr uint32_t kPassChannels = 2;

constexpr uint32_t kOutputBitsPerSample = 16;
constexpr uint32_t kOutputChannels = 2;
constexpr uint32_t kOutputRate = 48000;
// 48000 frames × 2 channels × 2 bytes.
constexpr uint32_t kOutputBytesPerSecond = 192000;
// One frame of two 16-bit channels.
constexpr uint32_t kOutputBlockAlignment = 4;
constexpr uint32_t kOutputChannelMask = 3; // front left and front right
constexpr int32_t kHalfFilterLength = 60;
// Keeps the computed buffer size within what the uint32_t cast in Process can hold.
constexpr uint64_t kMaxBufferBytes = 2147483647;
// An empty input sample would size its buffers at 0 bytes, too small to ever
// take the drained tail.
constexpr uint32_t kMinBufferBytes = 4096;
// The tail drained without a last sample comes out in buffers of 100 ms.
constexpr uint32_t kDrainBufferBytes = kOutputBytesPerSecond / 10;
} // namespace

HRESULT AudioProcessor::SetInputType(const std::shared_ptr<MediaType>& type)
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    GUID subtype = GUID_NULL;
    GUARD_HR(type->GetGUID(MF_MT_SUBTYPE, &subtype));
    // Only integer PCM is accepted; every other subtype fails with E_FAIL.
    GUARD_CONDITION(subtype == MFAudioFormat_PCM, E_FAIL);
    uint32_t rate = 0;
    uint32_t channels = 0;
    GUARD_HR(type->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate));
    GUARD_HR(type->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels));
    // Channels must be exactly two, so 44100 Hz mono is resampled too.
    if ((rate == kPassRateLow || rate == kPassRateHigh) && channels == kPassChannels) {
        // The writer then gets the input type itself, and dropping the resampler makes Process
        // return each input as it is.
        outputType = type;
        resampler.reset();
    } else {
        GUARD_HR(CreateResampler(type));
    }
    inputType = type;
    ended = false;
    return S_OK;
}

HRESULT AudioProcessor::GetOutputType(std::shared_ptr<MediaType>* type) const
{
    GUARD_CONDITION(type != nullptr, E_POINTER);
    GUARD_CONDITION(outputType != nullptr, MF_E_TRANSFORM_TYPE_NOT_SET);
    *type = outputType;
    return S_OK;
}

HRESULT AudioProcessor::CreateOutputType(std::shared_ptr<MediaType>* type)
{
    std::shared_ptr<MediaType> created;
    GUARD_HR(MFCreateMediaType(&created));
    GUARD_HR(created->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio));
    GUARD_HR(created->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM));
    GUARD_HR(created->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, kOutputBitsPerSample));
    GUARD_HR(created->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, kOutputChannels));
    GUARD_HR(created->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, kOutputRate));
    GUARD_HR(created->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, kOutputBytesPerSecond));
    GUARD_HR(created->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, kOutputBlockAlignment));
    GUARD_HR(created->SetUINT32(MF_MT_AUDIO_CHANNEL_MASK, kOutputChannelMask));
    GUARD_HR(created->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1));
    *type = std::move(created);
    return S_OK;
}

HRESULT AudioProcessor::CreateResampler(const std::shared_ptr<MediaType>& type)
{
    uint32_t bytesPerSecond = 0;
    if (FAILED(type->GetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, &bytesPerSecond))) {
        // Not every decoder states it; PCM's rate follows from its format.
        uint32_t rate = 0;
        uint32_t channels = 0;
        uint32_t bits = 0;
        GUARD_HR(type->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate));
        GUARD_HR(type->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels));
        GUARD_HR(type->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &bits));
        // Example: 22050 Hz × 1 channel × 16 bits / 8 = 44100 bytes a second. The product is taken
        // in 64 bits and capped so a huge format cannot wrap.
        bytesPerSecond = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t {rate} * channels * bits / 8, UINT32_MAX));
    }
    // Process divides by this rate, so zero rate, channels or bits are refused here.
    GUARD_CONDITION(bytesPerSecond > 0, E_FAIL);

    auto created = std::make_unique<Resampler>();
    GUARD_HR(created->SetHalfFilterLength(kHalfFilterLength));
    GUARD_HR(created->SetInputType(0, *type, 0));
    std::shared_ptr<MediaType> fixedOutput;
    GUARD_HR(CreateOutputType(&fixedOutput));
    GUARD_HR(created->SetOutputType(0, *fixedOutput, 0));
    // The flush and the two start messages must reach the resampler before its first input.
    GUARD_HR(created->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0));
    GUARD_HR(created->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0));
    GUARD_HR(created->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0));
    // State is changed only after every step succeeded, so a failure keeps the previous resampler
    // and output type.
    inputBytesPerSecond = bytesPerSecond;
    outputType = std::move(fixedOutput);
    resampler = std::move(created);
    return S_OK;
}

HRESULT AudioProcessor::CollectOutput(uint32_t bufferSize, MediaSample& result)
{
    // Pulls output until the resampler asks for more input; each chunk becomes its own buffer in
    // `result`, and when nothing is produced `result` gets no buffer.
    for (;;) {
        std::shared_ptr<MediaSample> produced;
        GUARD_HR(MFCreateSample(&produced));
        std::shared_ptr<MediaBuffer> buffer;
        GUARD_HR(MFCreateMemoryBuffer(bufferSize, &buffer));
        GUARD_HR(produced->AddBuffer(buffer));
        const HRESULT hr = resampler->ProcessOutput(0, *produced);
        if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) {
            return S_OK;
        }
        GUARD_HR(hr);
        // A buffer of exactly what was produced, so the sample carries no slack.
        uint32_t length = 0;
        // The produced sample holds only `buffer`, so its total length is the byte count to copy.
        GUARD_HR(produced->GetTotalLength(&length));
        std::shared_ptr<MediaBuffer> exact;
        GUARD_HR(MFCreateMemoryBuffer(length, &exact));
        {
            ScopedBufferLock to(*exact);
            GUARD_HR(to.Result());
            ScopedBufferLock from(*buffer);
            GUARD_HR(from.Result());
            std::copy(from.Data(), from.Data() + length, to.Data());
        }
        GUARD_HR(exact->SetCurrentLength(length));
        GUARD_HR(result.AddBuffer(std::move(exact)));
    }
}

HRESULT AudioProcessor::EndStream(MediaSample& result, uint32_t bufferSize)
{
    GUARD_HR(resampler->ProcessMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, 0));
    // Asks the resampler to give up what it holds back, which the collect below then takes.
    resampler->ProcessMessage(MFT_MESSAGE_COMMAND_DRAIN, 0);
    GUARD_HR(CollectOutput(bufferSize, result));
    GUARD_HR(resampler->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0));
    // From here Process refuses input until SetInputType starts a new stream.
    ended = true;
    return S_OK;
}

HRESULT AudioProcessor::Process(const std::shared_ptr<MediaSample>& input,
                                std::shared_ptr<MediaSample>* output, bool endOfStream)
{
    GUARD_CONDITION(input != nullptr, E_POINTER);
    GUARD_CONDITION(output != nullptr, E_POINTER);
    int64_t time = 0;
    int64_t duration = 0;
    if (SUCCEEDED(input->GetSampleTime(&time))) {
        // Example: time 10,000,000 with duration 213,333 gives 10,213,333. A sample without a time
        // leaves the last value.
        nextTime = SUCCEEDED(input->GetSampleDuration(&duration)) ? time + duration : time;
    }
    if (!resampler) {
        *output = input;
        return S_OK;
    }
    // Pass-through has already returned above, so only the resampling mode ever refuses input
    // after the end.
    GUARD_CONDITION(!ended, MF_E_NOTACCEPTING);
    uint32_t totalLength = 0;
    GUARD_HR(input->GetTotalLength(&totalLength));
    // The input length is scaled to output bytes: 4096 bytes at 44100 bytes a second gives 4096 ×
    // 192000 / 44100 = 17832.
    const uint64_t size = uint64_t {totalLength} * kOutputBytesPerSecond / inputBytesPerSecond;
    GUARD_CONDITION(size < kMaxBufferBytes, E_FAIL);
    // The 4096-byte floor keeps an empty or tiny input able to receive the drained tail.
    const uint32_t bufferSize = std::max(static_cast<uint32_t>(size), kMinBufferBytes);

    GUARD_HR(resampler->ProcessInput(0, *input, 0));
    std::shared_ptr<MediaSample> result;
    GUARD_HR(CreateSampleLike(input.get(), &result));
    if (endOfStream) {
        GUARD_HR(EndStream(*result, bufferSize));
    } else {
        GUARD_HR(CollectOutput(bufferSize, *result));
    }
    *output = std::move(result);
    return S_OK;
}

HRESULT AudioProcessor::Drain(std::shared_ptr<MediaSample>* output)
{
    GUARD_CONDITION(output != nullptr, E_POINTER);
    // Cleared first so every early return leaves a null output.
    output->reset();
    if (!resampler || ended) {
        return S_OK;
    }
    std::shared_ptr<MediaSample> result;
    GUARD_HR(MFCreateSample(&result));
    // Stamped at the end of the last input seen, so the tail follows the sound already written.
    GUARD_HR(result->SetSampleTime(nextTime));
    GUARD_HR(EndStream(*result, kDrainBufferBytes));
    uint32_t count = 0;
    GUARD_HR(result->GetBufferCount(&count));
    // A tail with no bytes gives no sample rather than an empty one.
    if (count > 0) {
        *output = std::move(result);
    }
    return S_OK;
}
