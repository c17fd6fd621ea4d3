/*
 * Tests the audio stage that takes 16-bit PCM in and hands back either the very same type and
 * samples (stereo at 44.1 or 48 kHz) or samples converted to one fixed 48 kHz stereo type. The
 * helpers build PCM media types, tone samples stamped in 100-nanosecond units, and a flat list of
 * the 16-bit values held in a processed sample. Each test sets the input type first, since output
 * types and processing depend on it. Process takes a flag that marks the stream's last sample, and
 * Drain hands back whatever conversion still holds when that flag was never given.
 */
#include "transcode/AudioProcessor.h"

#include "platform/media/MediaGuids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// 16-bit PCM type whose byte fields follow from rate and channels: 22050 Hz mono gives 44100 bytes
// per second and 2-byte frames.
std::shared_ptr<MediaType> PcmType(uint32_t rate, uint32_t channels)
{
    std::shared_ptr<MediaType> type;
    MFCreateMediaType(&type);
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    type->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
    type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
    type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
    type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
    type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, rate * channels * 2);
    type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, channels * 2);
    return type;
}

// `frames` of a 1 kHz tone at amplitude 10000 in every channel, starting at frame `first`.
std::shared_ptr<MediaSample> Tone(uint32_t rate, uint32_t channels, uint32_t first, uint32_t frames)
{
    std::shared_ptr<MediaBuffer> buffer;
    MFCreateMemoryBuffer(frames * channels * 2, &buffer);
    buffer->SetCurrentLength(frames * channels * 2);
    uint8_t* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    for (uint32_t i = 0; i < frames; ++i) {
        // The phase uses the absolute frame number first + i, so consecutive parts join into one
        // unbroken tone.
        const auto value =
            static_cast<int16_t>(10000 * std::sin(2 * M_PI * 1000.0 * (first + i) / rate));
        for (uint32_t c = 0; c < channels; ++c) {
            // Samples are interleaved: channel c of frame i sits at byte (i × channels + c) × 2.
            std::memcpy(data + (i * channels + c) * 2, &value, 2);
        }
    }
    buffer->Unlock();
    std::shared_ptr<MediaSample> sample;
    MFCreateSample(&sample);
    sample->AddBuffer(buffer);
    // Times are in 100-nanosecond units, widened to 64 bits before multiplying; frame 2205 at
    // 22050 Hz starts at 2205 × 10^7 ÷ 22050 = 1,000,000 (0.1 s).
    sample->SetSampleTime(int64_t {first} * 10000000 / rate);
    sample->SetSampleDuration(int64_t {frames} * 10000000 / rate);
    return sample;
}

// Joins the 16-bit values of every buffer in order; an odd final byte in a buffer is left out by
// the halving.
std::vector<int16_t> Samples(const MediaSample& sample)
{
    std::vector<int16_t> all;
    uint32_t count = 0;
    sample.GetBufferCount(&count);
    for (uint32_t b = 0; b < count; ++b) {
        std::shared_ptr<MediaBuffer> buffer;
        sample.GetBufferByIndex(b, &buffer);
        uint8_t* data = nullptr;
        uint32_t length = 0;
        buffer->Lock(&data, nullptr, &length);
        const size_t old = all.size();
        all.resize(old + length / 2);
        std::memcpy(all.data() + old, data, length / 2 * 2);
        buffer->Unlock();
    }
    return all;
}

// Comparing shared pointers checks identity, so pass-through must return the input type and sample
// objects themselves.
TEST(AudioProcessor, stereoAt44100Or48000_passesThroughUntouched)
{
    for (uint32_t rate : {44100u, 48000u}) {
        AudioProcessor processor;
        const auto type = PcmType(rate, 2);
        ASSERT_EQ(S_OK, processor.SetInputType(type));
        std::shared_ptr<MediaType> output;
        ASSERT_EQ(S_OK, processor.GetOutputType(&output));
        EXPECT_EQ(type, output);
        const auto sample = Tone(rate, 2, 0, 1024);
        std::shared_ptr<MediaSample> processed;
        ASSERT_EQ(S_OK, processor.Process(sample, &processed, true));
        EXPECT_EQ(sample, processed);
    }
}

TEST(AudioProcessor, otherFormats_becomeTheFixed48kStereoType)
{
    // 48 kHz mono and 44.1 kHz six-channel show that a supported rate alone or a channel count
    // alone is not enough to pass through.
    const std::pair<uint32_t, uint32_t> formats[] = {{48000, 1}, {44100, 6}, {22050, 1}, {32000, 2}};
    for (const auto& [rate, channels] : formats) {
        AudioProcessor processor;
        ASSERT_EQ(S_OK, processor.SetInputType(PcmType(rate, channels)));
        std::shared_ptr<MediaType> output;
        ASSERT_EQ(S_OK, processor.GetOutputType(&output));
        // The fixed type: 48000 × 2 channels × 2 bytes = 192000 bytes per second, 4-byte frames,
        // and channel mask 3 for front left and front right.
        const std::pair<GUID, uint32_t> expected[] = {
            {MF_MT_AUDIO_BITS_PER_SAMPLE, 16},       {MF_MT_AUDIO_NUM_CHANNELS, 2},
            {MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000}, {MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 192000},
            {MF_MT_AUDIO_BLOCK_ALIGNMENT, 4},        {MF_MT_AUDIO_CHANNEL_MASK, 3},
            {MF_MT_ALL_SAMPLES_INDEPENDENT, 1},
        };
        for (const auto& [key, value] : expected) {
            uint32_t actual = 0;
            EXPECT_EQ(S_OK, output->GetUINT32(key, &actual));
            EXPECT_EQ(value, actual);
        }
    }
}

TEST(AudioProcessor, resampledStream_keepsItsLengthLevelAndTiming_withTheTailDrained)
{
    // One second of 22050 Hz mono in ten parts; the last part ends the stream.
    AudioProcessor processor;
    ASSERT_EQ(S_OK, processor.SetInputType(PcmType(22050, 1)));
    std::vector<int16_t> out;
    // Ten parts of 2205 frames make 22050 frames, one second of input.
    for (uint32_t part = 0; part < 10; ++part) {
        const auto input = Tone(22050, 1, part * 2205, 2205);
        std::shared_ptr<MediaSample> processed;
        // Only the tenth part carries the end flag, so its output must include whatever conversion
        // held back.
        ASSERT_EQ(S_OK, processor.Process(input, &processed, part == 9));
        int64_t time = 0;
        int64_t duration = 0;
        processed->GetSampleTime(&time);
        processed->GetSampleDuration(&duration);
        // Output timing matches the input's 0.1 s parts even though each part yields a different
        // number of converted frames.
        EXPECT_EQ(part * 1000000, time);
        EXPECT_EQ(1000000, duration);
        const auto samples = Samples(*processed);
        out.insert(out.end(), samples.begin(), samples.end());
    }
    // Stereo frames: the whole second, tail included.
    EXPECT_NEAR(48000.0, out.size() / 2.0, 4);
    double sum = 0;
    // Leaving 2000 values (1000 frames) out at each end keeps the start-up and the tail of the
    // conversion out of the level measure.
    for (size_t i = 2000; i < out.size() - 2000; ++i) {
        sum += double(out[i]) * out[i];
    }
    const double rms = std::sqrt(sum / (out.size() - 4000));
    // A sine of amplitude 10000 has an RMS of 10000 ÷ √2 ≈ 7071; a level change beyond 300 fails.
    EXPECT_NEAR(10000 / std::sqrt(2.0), rms, 300);
}

TEST(AudioProcessor, drain_givesTheTailWhenTheStreamEndedWithoutASample)
{
    AudioProcessor processor;
    ASSERT_EQ(S_OK, processor.SetInputType(PcmType(22050, 1)));
    size_t frames = 0;
    for (uint32_t part = 0; part < 10; ++part) {
        std::shared_ptr<MediaSample> processed;
        ASSERT_EQ(S_OK, processor.Process(Tone(22050, 1, part * 2205, 2205), &processed, false));
        frames += Samples(*processed).size() / 2;
    }
    // With no end flag, at least the last few frames are still held when the ten parts are done.
    EXPECT_LT(frames, 48000u - 4);
    std::shared_ptr<MediaSample> tail;
    ASSERT_EQ(S_OK, processor.Drain(&tail));
    ASSERT_NE(nullptr, tail);
    int64_t time = 0;
    tail->GetSampleTime(&time);
    // The tail starts at 10^7 units, one second, right after the ten 0.1 s parts.
    EXPECT_EQ(10000000, time);
    frames += Samples(*tail).size() / 2;
    EXPECT_NEAR(48000.0, double(frames), 4);
    // Nothing is left after that; passing through never holds anything back.
    ASSERT_EQ(S_OK, processor.Drain(&tail));
    // A second Drain gives no sample at all rather than an empty one.
    EXPECT_EQ(nullptr, tail);
}

TEST(AudioProcessor, outputBuffers_areSizedByTheByteRates)
{
    // 4096 bytes of 44100 Hz mono (88200 bytes per second): buffers of at
    // most 4096 × 192000 ÷ 88200 = 8916 bytes.
    AudioProcessor processor;
    ASSERT_EQ(S_OK, processor.SetInputType(PcmType(44100, 1)));
    for (uint32_t part = 0; part < 4; ++part) {
        std::shared_ptr<MediaSample> processed;
        // Each part is 2048 mono frames, 4096 bytes; only the last ends the stream.
        ASSERT_EQ(S_OK, processor.Process(Tone(44100, 1, part * 2048, 2048), &processed, part == 3));
        uint32_t count = 0;
        processed->GetBufferCount(&count);
        for (uint32_t b = 0; b < count; ++b) {
            std::shared_ptr<MediaBuffer> buffer;
            processed->GetBufferByIndex(b, &buffer);
            EXPECT_LE(buffer->GetCurrentLength(), 8916u);
            // Every output buffer is filled to exactly its allocated size.
            EXPECT_EQ(buffer->GetCurrentLength(), buffer->GetMaxLength());
        }
    }
}

TEST(AudioProcessor, refusesMissingArgumentsAndCompressedInput)
{
    AudioProcessor processor;
    EXPECT_EQ(E_POINTER, processor.SetInputType(nullptr));
    auto aac = PcmType(48000, 2);
    aac->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
    EXPECT_EQ(E_FAIL, processor.SetInputType(aac));
    // A valid type is set first so the following failures come from the null arguments alone.
    ASSERT_EQ(S_OK, processor.SetInputType(PcmType(48000, 1)));
    std::shared_ptr<MediaSample> processed;
    EXPECT_EQ(E_POINTER, processor.Process(nullptr, &processed, false));
    EXPECT_EQ(E_POINTER, processor.Process(Tone(48000, 1, 0, 10), nullptr, false));
    EXPECT_EQ(E_POINTER, processor.GetOutputType(nullptr));
}

} // namespace
