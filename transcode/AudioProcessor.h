#pragma once
// Prepares decoded sound for the AAC writer: stereo at 44100 or 48000 Hz
// passes through untouched; anything else is resampled to 48000 Hz stereo
// 16-bit. One input sample gives one output sample with the input's time and
// duration. Used by one transcode worker thread only.

#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "platform/media/Resampler.h"
#include "util/Utils.h"

#include <cstdint>
#include <memory>

class AudioProcessor {
public:
    // Decides between passing through and resampling; called once.
    HRESULT SetInputType(const std::shared_ptr<MediaType>& type);
    // The type the writer receives: the input type itself when passing through.
    HRESULT GetOutputType(std::shared_ptr<MediaType>* type) const;
    // One decoded sample in, one sample for the writer out. `endOfStream`
    // (true for the stream's last sample) drains the resampler's tail into it.
    HRESULT Process(const std::shared_ptr<MediaSample>& input, std::shared_ptr<MediaSample>* output,
                    bool endOfStream);
    // The resampler's tail when the stream ended without a last sample to
    // carry it: a sample stamped at the end of the sound so far, or null when
    // passing through or when nothing was held back.
    HRESULT Drain(std::shared_ptr<MediaSample>* output);

    bool IsResampling() const { return resampler != nullptr; }

private:
    static HRESULT CreateOutputType(std::shared_ptr<MediaType>* type);
    HRESULT CreateResampler(const std::shared_ptr<MediaType>& type);
    HRESULT CollectOutput(uint32_t bufferSize, MediaSample& result);
    HRESULT EndStream(MediaSample& result, uint32_t bufferSize);

    std::shared_ptr<MediaType> inputType;
    std::shared_ptr<MediaType> outputType;
    std::unique_ptr<Resampler> resampler;
    uint32_t inputBytesPerSecond = 0;
    bool ended = false;
    int64_t nextTime = 0; // end of the last input sample, 100-ns units
};
