#pragma once
// Reads a local movie: lists its streams in file order, describes their native
// types, decodes and converts to a requested output type, and hands out one
// sample at a time.

#include "platform/media/Attributes.h"
#include "platform/media/InterruptFlag.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"
#include "platform/media/MovieTags.h"
#include "platform/media/StreamDecoder.h"

#include <memory>
#include <string>

// Stream selectors.
constexpr uint32_t MF_SOURCE_READER_FIRST_VIDEO_STREAM = 0xFFFFFFFC;
constexpr uint32_t MF_SOURCE_READER_FIRST_AUDIO_STREAM = 0xFFFFFFFD;
constexpr uint32_t MF_SOURCE_READER_ANY_STREAM = 0xFFFFFFFE;
constexpr uint32_t MF_SOURCE_READER_ALL_STREAMS = 0xFFFFFFFE;
constexpr uint32_t MF_SOURCE_READER_MEDIASOURCE = 0xFFFFFFFF;

// Stream flags reported by ReadSample.
constexpr uint32_t MF_SOURCE_READERF_ERROR = 0x1;
constexpr uint32_t MF_SOURCE_READERF_ENDOFSTREAM = 0x2;
constexpr uint32_t MF_SOURCE_READERF_NEWSTREAM = 0x4;
constexpr uint32_t MF_SOURCE_READERF_NATIVEMEDIATYPECHANGED = 0x10;
constexpr uint32_t MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED = 0x20;
constexpr uint32_t MF_SOURCE_READERF_STREAMTICK = 0x100;

// Of a video type given to SetCurrentMediaType (UINT32, 1): every picture
// comes in the first one's size and colour, one of another size fitted into
// it on black. For a save, whose output keeps one size.
inline constexpr GUID MF_MT_VIDEO_KEEP_FRAME_SIZE = PivoraGuid(0x4102);

// Used by one thread at a time, except Interrupt. Samples it hands out may be
// kept and released on any thread, also after the reader is gone.
class SourceReader {
public:
    // Opens `path` as a local file. `attributes` may be null; it may carry
    // MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, MF_SOURCE_READER_D3D_MANAGER and
    // MF_SOURCE_READER_INTERRUPT_FLAG (raising it is Interrupt, during the open too).
    static HRESULT CreateFromURL(const std::string& path, const Attributes* attributes,
                                 std::shared_ptr<SourceReader>* reader);

    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // The stream's native (encoded) type; MF_E_NO_MORE_TYPES past type index 0,
    // MF_E_INVALIDSTREAMNUMBER past the last stream.
    HRESULT GetNativeMediaType(uint32_t streamIndex, uint32_t typeIndex,
                               std::shared_ptr<MediaType>* type);
    // The type samples are delivered in: the native type until one is set.
    HRESULT GetCurrentMediaType(uint32_t streamIndex, std::shared_ptr<MediaType>* type);
    // Asks for decoded output; only MF_MT_MAJOR_TYPE and MF_MT_SUBTYPE are read.
    // Video: RGB32, NV12 or I420 (U then V after the luma, rows half its
    // stride apart). Audio: PCM (16-bit interleaved at the stream's rate
    // and channel count), or for an AAC stream AAC: its compressed packets as
    // they are in the file (the native type, its configuration as
    // MF_MT_USER_DATA), with their time stamps (priming before 0 included).
    HRESULT SetCurrentMediaType(uint32_t streamIndex, const MediaType& type);
    // A video stream with an output type shows in a view of width × height
    // device pixels: its pictures much larger than that come made smaller
    // towards it, in the one pass that converts them (and tone-maps an HDR
    // one), from the next read on; 0 × 0 (as opened) keeps them whole. The
    // current type then describes the smaller pictures, GetPictureType the
    // same pictures at their own size.
    HRESULT SetVideoViewSize(uint32_t streamIndex, uint32_t width, uint32_t height);
    // The current type of a video stream's pictures at their own size: the
    // current type itself unless they come made smaller for a view.
    HRESULT GetPictureType(uint32_t streamIndex, std::shared_ptr<MediaType>* type);
    // Work the stream's decoder leaves out from the next packet on, to keep
    // up with a clock; None (as opened) decodes everything.
    HRESULT SetDecodeSkipping(uint32_t streamIndex, DecodeSkipping skipping);
    HRESULT SetStreamSelection(uint32_t streamIndex, bool selected);
    HRESULT GetStreamSelection(uint32_t streamIndex, bool* selected);

    // Reads the next sample of one stream, or with MF_SOURCE_READER_ANY_STREAM
    // of any selected stream in file order. End of stream is a read with the
    // ENDOFSTREAM flag and no sample. `sample` may come back null.
    HRESULT ReadSample(uint32_t streamIndex, uint32_t controlFlags, uint32_t* actualStreamIndex,
                       uint32_t* streamFlags, int64_t* timestamp,
                       std::shared_ptr<MediaSample>* sample);
    // Seeks in 100-ns units; 0 makes the next read give the first frame again.
    HRESULT SetCurrentPosition(int64_t position);
    // MF_PD_DURATION (UINT64, 100-ns) of MF_SOURCE_READER_MEDIASOURCE.
    HRESULT GetPresentationAttribute(uint32_t streamIndex, const GUID& key, AttributeValue* value);

    // The tags a copy keeps (see MovieTags) of the movie
    // (MF_SOURCE_READER_MEDIASOURCE) or of one stream.
    HRESULT GetTags(uint32_t streamIndex, MovieTags* tags);

    // Packets of streams read less than others that were dropped to keep the
    // reader's memory bounded, since the open or the last SetCurrentPosition.
    uint64_t GetDroppedPacketCount() const;

    // Any thread, also while another thread reads: stops the reader. A read
    // waiting on the file returns as soon as FFmpeg checks back, and every
    // later read, seek or rewind fails at once with E_ABORT.
    void Interrupt();

    struct Impl;

private:
    explicit SourceReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

HRESULT MFCreateSourceReaderFromURL(const std::string& path, const Attributes* attributes,
                                    std::shared_ptr<SourceReader>* reader);
