#pragma once
// Writes an MP4 file: H.264 video from RGB32 or I420 frames and AAC audio from 16-bit
// PCM, each stream encoded as its samples arrive, time stamps taken from the
// samples. The file is written under a temporary name in the output's folder
// and takes the output's name only when Finalize succeeds, so a failed or
// abandoned writer leaves no partial file and never touches an existing one.
// A writer is used by one thread at a time.

#include "platform/media/Attributes.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "platform/media/MovieTags.h"
#include "util/Utils.h"

#include <memory>
#include <string>

// Writer attribute: an InterruptFlag (as IUnknown). Once raised, nothing more
// is written and Finalize abandons the file up to the rename.
inline constexpr GUID MF_SINK_WRITER_INTERRUPT_FLAG = PivoraGuid(0x4101);

class SinkWriter {
public:
    // Creates the unnamed file in the folder of `path`. `attributes` may be
    // null; MF_TRANSCODE_CONTAINERTYPE, when present, must be MPEG-4;
    // MF_SINK_WRITER_INTERRUPT_FLAG, when present, cancels the writing.
    static HRESULT CreateFromURL(const std::string& path, const Attributes* attributes,
                                 std::shared_ptr<SinkWriter>* writer);

    // Without a successful Finalize the temporary file is removed.
    ~SinkWriter();
    SinkWriter(const SinkWriter&) = delete;
    SinkWriter& operator=(const SinkWriter&) = delete;

    // A stream with an encoded output type: video MFVideoFormat_H264 (frame
    // size, even; frame rate; pixel aspect; bit rate; optional
    // MF_MT_MPEG2_PROFILE) or audio MFAudioFormat_AAC (rate, channels, bytes
    // per second).
    HRESULT AddStream(const MediaType& outputType, uint32_t* streamIndex);
    // The type samples arrive in, which creates the stream's encoder: video
    // RGB32 or I420 (frame size, MF_MT_DEFAULT_STRIDE, and the picture's
    // MF_MT_YUV_MATRIX, MF_MT_VIDEO_NOMINAL_RANGE, MF_MT_VIDEO_PRIMARIES and
    // MF_MT_TRANSFER_FUNCTION, which the stream is tagged with), audio 16-bit
    // PCM at the output's rate and channel count, or AAC at the same (with its
    // configuration as MF_MT_USER_DATA), whose packets are copied as they
    // are. A process-local encoder registration for the pair of subtypes is
    // asked first. `encodingParameters` may be null.
    HRESULT SetInputMediaType(uint32_t streamIndex, const MediaType& inputType,
                              const Attributes* encodingParameters);
    // Tags of the file, and of one stream once it has its input type; before
    // BeginWriting. The file's `encoder` tag is always the program's.
    HRESULT SetContainerTags(const MovieTags& tags);
    HRESULT SetStreamTags(uint32_t streamIndex, const MovieTags& tags);
    // Writes the header; every stream must have its input type.
    HRESULT BeginWriting();
    // Encodes one sample of the stream's input type. A video frame of another
    // size than the output's is scaled; one that is only one row or column
    // larger (an odd size rounded down to even) is cropped at the far edge.
    HRESULT WriteSample(uint32_t streamIndex, const MediaSample& sample);
    // Drains the encoders, completes the file and gives it the output's name.
    // A raised interrupt flag up to that rename abandons the file (E_ABORT).
    HRESULT Finalize();

    struct Impl;

private:
    explicit SinkWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

HRESULT MFCreateSinkWriterFromURL(const std::string& path, const Attributes* attributes,
                                  std::shared_ptr<SinkWriter>* writer);
