// Reads every sample of the first video and first audio stream of a movie
// through SourceReader (video as RGB32 or NV12, sound as 16-bit PCM) and
// reports how fast. Usage: reader_bench INPUT [rgb32|nv12 [VIEWxVIEW]]
// With a view size the pictures come made smaller for it, as the preview asks
// for them.
// Last line: video_frames=N audio_frames=M seconds=S fps=F

#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/SourceReader.h"
#include "util/Utils.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Prints the step that failed and its HRESULT in hex, and returns 1, the exit code of every
// failure after the arguments are accepted.
int Fail(const char* what, HRESULT hr)
{
    std::printf("failed: %s hr=0x%x\n", what, static_cast<unsigned>(hr));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // One to three arguments after the program name; usage errors exit with 2.
    if (argc < 2 || argc > 4) {
        std::printf("usage: %s INPUT [rgb32|nv12 [VIEWxVIEW]]\n", argv[0]);
        return 2;
    }
    // Left at zero by zero when no view size is given, and passed to SetVideoViewSize that way.
    unsigned viewWidth = 0;
    unsigned viewHeight = 0;
    if (argc == 4 && std::sscanf(argv[3], "%ux%u", &viewWidth, &viewHeight) != 2) {
        std::printf("view size %s is not WIDTHxHEIGHT\n", argv[3]);
        return 2;
    }
    // RGB32 unless the second argument is exactly "nv12"; any word other than "rgb32" and "nv12"
    // is refused.
    GUID videoFormat = MFVideoFormat_RGB32;
    if (argc >= 3) {
        if (std::strcmp(argv[2], "nv12") == 0) {
            videoFormat = MFVideoFormat_NV12;
        } else if (std::strcmp(argv[2], "rgb32") != 0) {
            std::printf("unknown format %s (rgb32 or nv12)\n", argv[2]);
            return 2;
        }
    }

    // The clock starts before the open, so the reported seconds include opening the movie and
    // setting its output types.
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<SourceReader> reader;
    HRESULT hr = MFCreateSourceReaderFromURL(argv[1], nullptr, &reader);
    if (FAILED(hr)) {
        return Fail("open", hr);
    }
    int32_t audio = -1;
    int32_t video = -1;
    hr = FindStreams(reader.get(), &audio, &video);
    if (FAILED(hr)) {
        return Fail("FindStreams", hr);
    }
    // A movie with only one of the two streams is still read; only a movie with neither fails.
    if (video < 0 && audio < 0) {
        return Fail("no video or audio stream", E_FAIL);
    }
    if (video >= 0) {
        MediaType type;
        type.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        type.SetGUID(MF_MT_SUBTYPE, videoFormat);
        hr = reader->SetCurrentMediaType(static_cast<uint32_t>(video), type);
        if (FAILED(hr)) {
            return Fail("video output type", hr);
        }
        hr = reader->SetVideoViewSize(static_cast<uint32_t>(video), viewWidth, viewHeight);
        if (FAILED(hr)) {
            return Fail("view size", hr);
        }
    }
    // Bytes per audio frame, taken from the current audio type; audio samples that arrive while it
    // is still zero are not counted.
    uint32_t blockAlign = 0;
    if (audio >= 0) {
        MediaType type;
        type.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        // Only the major type and subtype are asked for; the rate and channel count are left to
        // the reader.
        type.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
        hr = reader->SetCurrentMediaType(static_cast<uint32_t>(audio), type);
        if (FAILED(hr)) {
            return Fail("audio output type", hr);
        }
    }

    uint64_t videoFrames = 0;
    uint64_t audioFrames = 0;
    int ended = 0;
    // Each present stream reports its end once, and the loop stops after all have ended: two for a
    // movie with both video and sound.
    const int streamCount = (video >= 0 ? 1 : 0) + (audio >= 0 ? 1 : 0);
    while (ended < streamCount) {
        uint32_t index = 0;
        uint32_t flags = 0;
        int64_t time = 0;
        std::shared_ptr<MediaSample> sample;
        // Samples come from whichever stream is next, so video and audio interleave as the reader
        // delivers them.
        hr = reader->ReadSample(MF_SOURCE_READER_ANY_STREAM, 0, &index, &flags, &time, &sample);
        if (FAILED(hr)) {
            return Fail("ReadSample", hr);
        }
        // The alignment is read again on a type change, and also on every audio sample until it is
        // known.
        if ((flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0 ||
            (static_cast<int32_t>(index) == audio && blockAlign == 0)) {
            std::shared_ptr<MediaType> current;
            if (SUCCEEDED(reader->GetCurrentMediaType(index, &current)) &&
                static_cast<int32_t>(index) == audio) {
                blockAlign = MFGetAttributeUINT32(*current, MF_MT_AUDIO_BLOCK_ALIGNMENT, 0);
            }
        }
        // The end-of-stream read only counts toward ended; any sample with it is not counted.
        if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
            ++ended;
            continue;
        }
        // A read can succeed without a sample; nothing is counted for it.
        if (!sample) {
            continue;
        }
        if (static_cast<int32_t>(index) == video) {
            ++videoFrames;
        } else if (blockAlign != 0) {
            uint32_t length = 0;
            sample->GetTotalLength(&length);
            // Frames are bytes divided by the alignment: 4096 bytes of 16-bit stereo (alignment 4)
            // count as 1024 frames.
            audioFrames += length / blockAlign;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // fps counts video frames only, and a run too short to measure prints 0 instead of dividing by
    // zero.
    std::printf("video_frames=%llu audio_frames=%llu seconds=%.3f fps=%.1f\n",
                static_cast<unsigned long long>(videoFrames),
                static_cast<unsigned long long>(audioFrames), seconds,
                seconds > 0 ? static_cast<double>(videoFrames) / seconds : 0.0);
    return 0;
}
