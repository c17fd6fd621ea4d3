// Feeds arbitrary bytes to the movie reader as an in-memory file and drives it
// as the save and the preview do: open, pick the first picture and sound
// streams, set the decoded output (RGB32 or NV12 pictures, 16-bit PCM sound),
// and read every stream to its end. Each delivered picture is read row by row
// as far as its type says, so a buffer shorter than its type is found here.

#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "platform/media/MediaTypeDump.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"
#include "platform/media/SourceReader.h"
#include "util/Utils.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Reads per pass: enough for every stream of a small movie to end, few enough
// that one input costs well under a second.
constexpr int kMaxReads = 300;

int g_movie = -1; // the in-memory file each input is written into

// Every byte the consumers would look at, read through instrumented code.
volatile uint8_t g_sink = 0;

void Touch(const uint8_t* data, size_t size)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    g_sink = static_cast<uint8_t>(g_sink + sum);
}

[[noreturn]] void Fail(const char* what)
{
    // Consumers trust the type: a sample shorter than it describes is a finding.
    fprintf(stderr, "Reader invariant broken: %s\n", what);
    std::abort();
}

// Reads the picture as the rotator and the presenter do: `width` pixels on each
// of the rows the current type gives, one stride apart.
void CheckPicture(SourceReader& reader, uint32_t stream, const MediaSample& sample, bool nv12)
{
    std::shared_ptr<MediaType> type;
    if (FAILED(reader.GetCurrentMediaType(stream, &type))) {
        Fail("no current type for a delivered picture");
    }
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t defaultStride = 0;
    if (FAILED(MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &width, &height)) ||
        FAILED(ReadDefaultStride(type.get(), &defaultStride))) {
        Fail("picture type without a size or stride");
    }
    std::shared_ptr<MediaBuffer> buffer;
    if (FAILED(sample.GetBufferByIndex(0, &buffer))) {
        Fail("picture sample without a buffer");
    }
    ScopedBufferLock lock(*buffer, ScopedBufferLock::Kind::TwoD);
    if (FAILED(lock.Result())) {
        Fail("picture buffer cannot be locked");
    }
    const int32_t pitch = lock.Pitch();
    const size_t rowBytes = nv12 ? (width + 1) / 2 * 2 : static_cast<size_t>(width) * 4;
    if (pitch < 0 || static_cast<size_t>(pitch) < rowBytes || pitch != defaultStride) {
        Fail("picture pitch does not fit its type");
    }
    const uint32_t rows = nv12 ? Nv12Rows(height) : height;
    for (uint32_t row = 0; row < rows; ++row) {
        Touch(lock.Data() + static_cast<size_t>(row) * static_cast<size_t>(pitch), rowBytes);
    }
}

void CheckSound(const MediaSample& sample)
{
    std::shared_ptr<MediaBuffer> buffer;
    if (FAILED(sample.GetBufferByIndex(0, &buffer))) {
        Fail("sound sample without a buffer");
    }
    ScopedBufferLock lock(*buffer);
    if (SUCCEEDED(lock.Result())) {
        Touch(lock.Data(), lock.CurrentLength());
    }
}

struct Streams {
    int32_t video = -1;
    int32_t audio = -1;
};

// Opens the movie and sets the outputs the way the save (RGB32) or the preview
// (NV12) does; false when the reader refuses, as it may for any input.
bool Open(const std::string& path, const GUID& videoFormat, std::shared_ptr<SourceReader>* reader,
          Streams* streams)
{
    Attributes attributes;
    attributes.SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1);
    if (FAILED(MFCreateSourceReaderFromURL(path, &attributes, reader))) {
        return false;
    }
    int64_t duration = 0;
    GetDuration(reader->get(), &duration);
    if (FAILED(FindStreams(reader->get(), &streams->audio, &streams->video))) {
        return false;
    }
    for (uint32_t index = 0;; ++index) {
        std::shared_ptr<MediaType> native;
        if ((*reader)->GetNativeMediaType(index, 0, &native) != S_OK) {
            break;
        }
        WriteMediaTypeToLog(native.get());
    }
    MediaType wanted;
    if (streams->video >= 0) {
        wanted.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        wanted.SetGUID(MF_MT_SUBTYPE, videoFormat);
        if (FAILED((*reader)->SetCurrentMediaType(static_cast<uint32_t>(streams->video), wanted))) {
            streams->video = -1;
        }
    }
    if (streams->audio >= 0) {
        wanted.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        wanted.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
        if (FAILED((*reader)->SetCurrentMediaType(static_cast<uint32_t>(streams->audio), wanted))) {
            streams->audio = -1;
        }
    }
    for (int32_t index : {streams->video, streams->audio}) {
        std::shared_ptr<MediaType> current;
        if (index >= 0 && SUCCEEDED((*reader)->GetCurrentMediaType(static_cast<uint32_t>(index), &current))) {
            WriteMediaTypeToLog(current.get());
        }
    }
    return streams->video >= 0 || streams->audio >= 0;
}

// One read; false once the stream (or, for ANY_STREAM, the reader) is done.
bool ReadOnce(SourceReader& reader, uint32_t wanted, const Streams& streams, bool nv12, bool* videoEnded,
              bool* audioEnded)
{
    uint32_t actual = 0;
    uint32_t flags = 0;
    int64_t time = 0;
    std::shared_ptr<MediaSample> sample;
    if (FAILED(reader.ReadSample(wanted, 0, &actual, &flags, &time, &sample))) {
        return false;
    }
    const bool isVideo = static_cast<int32_t>(actual) == streams.video;
    if (sample) {
        if (isVideo) {
            CheckPicture(reader, actual, *sample, nv12);
        } else {
            CheckSound(*sample);
        }
    }
    if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
        (isVideo ? *videoEnded : *audioEnded) = true;
    }
    return true;
}

// The save: RGB32 pictures, a first read of each stream and a rewind, then
// reads of any stream until both have ended.
void ReadAsSave(const std::string& path)
{
    std::shared_ptr<SourceReader> reader;
    Streams streams;
    if (!Open(path, MFVideoFormat_RGB32, &reader, &streams)) {
        return;
    }
    bool videoEnded = streams.video < 0;
    bool audioEnded = streams.audio < 0;
    for (int32_t index : {streams.video, streams.audio}) {
        if (index >= 0) {
            bool ignored = false;
            if (!ReadOnce(*reader, static_cast<uint32_t>(index), streams, false, &ignored, &ignored) ||
                FAILED(reader->SetCurrentPosition(0))) {
                return;
            }
        }
    }
    for (int reads = 0; reads < kMaxReads && !(videoEnded && audioEnded); ++reads) {
        if (!ReadOnce(*reader, MF_SOURCE_READER_ANY_STREAM, streams, false, &videoEnded, &audioEnded)) {
            return;
        }
    }
}

// The preview: NV12 pictures, each stream read on its own in turn.
void ReadAsPreview(const std::string& path)
{
    std::shared_ptr<SourceReader> reader;
    Streams streams;
    if (!Open(path, MFVideoFormat_NV12, &reader, &streams)) {
        return;
    }
    bool videoEnded = streams.video < 0;
    bool audioEnded = streams.audio < 0;
    for (int reads = 0; reads < kMaxReads && !(videoEnded && audioEnded); ++reads) {
        if (!videoEnded && !ReadOnce(*reader, static_cast<uint32_t>(streams.video), streams, true,
                                     &videoEnded, &audioEnded)) {
            videoEnded = true;
        }
        if (!audioEnded && !ReadOnce(*reader, static_cast<uint32_t>(streams.audio), streams, true,
                                     &videoEnded, &audioEnded)) {
            audioEnded = true;
        }
    }
}

bool WriteMovie(const uint8_t* data, size_t size)
{
    if (::ftruncate(g_movie, 0) != 0) {
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(g_movie, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    // A log folder that cannot be made: the reader's log lines go to stderr only
    // instead of filling a log file with millions of lines.
    ::setenv("XDG_STATE_HOME", "/dev/null", 1);
    // A regular file in memory, opened by name through /proc like any movie.
    g_movie = ::memfd_create("movie", MFD_CLOEXEC);
    if (g_movie < 0) {
        perror("memfd_create");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteMovie(data, size)) {
        std::abort();
    }
    const std::string path = "/proc/self/fd/" + std::to_string(g_movie);
    ReadAsSave(path);
    ReadAsPreview(path);
    return 0;
}
