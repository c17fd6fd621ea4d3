/*
 * Makes the turned copy by decoding and encoding again: the source reader decodes the video to
 * I420, FrameRotator turns each picture, and the sink writer encodes it as H.264 into an MP4.
 * Sound that is already AAC with its configuration is copied packet by packet; other sound is
 * decoded to PCM, passed through AudioProcessor and encoded as AAC. Initialize opens the source,
 * whose set-up reads are kept and handed out first, then adds the writer's streams, copies the
 * tags and begins writing. Each ProcessSample handles one read and finalises the file once both
 * streams have ended. When copied sound cannot be muxed, the whole save starts over with the sound
 * encoded afresh.
 */
#include "transcode/RotationTranscoder.h"

#include "platform/media/FileIdentity.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaTypeDump.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/SinkWriter.h"
#include "platform/media/SourceReader.h"
#include "transcode/AudioProcessor.h"
#include "transcode/FrameRotator.h"
#include "transcode/SaveOrientation.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {
// Progress is per mille; UpdateProgress keeps it within 1..999, so only Finish ever sets 1000.
constexpr uint32_t kProgressComplete = 1000;
constexpr uint32_t kProgressFirst = 1;
constexpr uint32_t kProgressLast = 999;
// The highest profile the copy is written with: CreateWriterOutputVideoType takes the smaller of
// this and the source's profile number.
constexpr uint32_t kMainProfile = eAVEncH264VProfile_Main;
constexpr uint32_t kAacBytesPerSecond = 20000; // 160 kbit/s
// The starting value of `profile`; if it is still this after the native type is read, the output
// type gets no profile attribute.
constexpr uint32_t kNoProfile = 0xFFFFFFFF;
// Bits per pixel of a source that does not state its bit rate: about what a
// camera spends on H.264 (1080p30 comes to 6.2 Mbit/s).
constexpr double kDerivedBitsPerPixel = 0.1;

const char* StreamName(bool video)
{
    return video ? "video" : "audio";
}
} // namespace

// Odd turns (1 or 3) swap the sides and every other value leaves them: 1920 × 1080 with rotation 1
// becomes 1080 × 1920. Null pointers give E_POINTER.
HRESULT RotateSize(int rotation, uint32_t* width, uint32_t* height)
{
    GUARD_CONDITION(width != nullptr, E_POINTER);
    GUARD_CONDITION(height != nullptr, E_POINTER);
    if (rotation == 1 || rotation == 3) {
        std::swap(*width, *height);
    }
    return S_OK;
}

// All state of one save. Initialize can run a second time, from StartOverReencodingSound, so that
// method resets every field the second pass depends on.
struct RotationTranscoder::Impl {
    HRESULT Initialize();
    HRESULT OpenSource();
    HRESULT ConfigureReaderVideo();
    HRESULT DetermineReaderOutputVideoType(std::shared_ptr<MediaType>* type);
    HRESULT ConfigureReaderAudio();
    HRESULT Rewind();
    HRESULT NextRead(uint32_t* stream, uint32_t* flags, int64_t* time, std::shared_ptr<MediaSample>* sample);
    HRESULT CopyTags();
    HRESULT CreateWriterOutputVideoType(std::shared_ptr<MediaType>* type);
    HRESULT CreateWriterInputVideoType(std::shared_ptr<MediaType>* type);
    HRESULT CreateWriterOutputAudioType(std::shared_ptr<MediaType>* type);
    HRESULT CreateWriterInputAudioType(std::shared_ptr<MediaType>* type);
    HRESULT ProcessSample();
    HRESULT CopySound(int64_t time, std::shared_ptr<MediaSample>* sample);
    HRESULT StartOverReencodingSound(const char* why);
    HRESULT Write(bool video, const std::shared_ptr<MediaSample>& sample);
    HRESULT Finish();
    void UpdateProgress();
    static void LogType(const char* title, const std::shared_ptr<MediaType>& type);

    FrameRotator frameRotator;
    SaveOrientation orientation; // the source's display orientation and the job's turns
    AudioProcessor audioProcessor;
    TranscodeJob* job = nullptr;
    // Released first: a writer that never finalised removes its temporary file.
    std::shared_ptr<SinkWriter> writer;
    std::shared_ptr<SourceReader> reader; // written under interruptMutex (Interrupt reads it)
    std::mutex interruptMutex;
    bool interrupted = false; // guarded by interruptMutex
    // Raised by Interrupt; reaches the reader while it is still opening, and
    // the writer, whose finishing it abandons up to the rename.
    const std::shared_ptr<InterruptFlag> readerInterrupt = std::make_shared<InterruptFlag>();
    // The decoded type the reader settled on after its first picture; stride, rows, frame rate,
    // pixel aspect, display area and colour tags are read from it.
    std::shared_ptr<MediaType> readerVideoType;
    // The reads the set-up made to learn the decoded types, handed on first
    // so the start of the movie is not decoded twice.
    struct Read {
        uint32_t stream = 0;
        uint32_t flags = 0;
        int64_t time = 0;
        std::shared_ptr<MediaSample> sample;
    };
    // NextRead drains this front first before it reads anything new. It holds at most one video
    // read and one audio read, and Rewind and a start-over empty it.
    std::vector<Read> setAside;
    std::shared_ptr<MediaType> copiedAudioType; // set when the sound is AAC already and copied as it is
    // Cleared for good when the copied sound's own times go back: the save
    // then starts over with the sound decoded and encoded again.
    bool copySound = true;
    int64_t lastCopiedTime = INT64_MIN; // 100-ns, of the copied sound packet written last
    // The movie has sound, but none of its tracks decodes: the copy is silent.
    bool leftOutSound = false;
    // Reader stream indices from FindStreams, with -1 for none; a movie without video fails in
    // OpenSource.
    int32_t videoStreamIndex = -1;
    int32_t audioStreamIndex = -1;
    // Writer stream indices, set as Initialize adds the streams; they are -1 before that and again
    // after a start-over.
    int32_t writerVideoStreamIndex = -1;
    int32_t writerAudioStreamIndex = -1;
    // Row stride of a decoded picture in bytes. A picture read later with another stride or row
    // count fails the save.
    int32_t sourceStride = 0;
    uint32_t sourceRows = 0; // luma rows of a decoded picture
    // Stride of the turned pictures given to the writer, read back from the input type that
    // CreateWriterInputVideoType builds.
    int32_t outputStride = 0;
    uint32_t profile = kNoProfile;
    // 0 when the source states no bit rate; CreateWriterOutputVideoType then derives one.
    uint32_t averageBitrate = 0;
    uint32_t interlaceMode = 0;
    uint32_t frameRateNumerator = 0;
    uint32_t frameRateDenominator = 0;
    uint32_t pixelAspectNumerator = 0;
    uint32_t pixelAspectDenominator = 0;
    // The visible part of the decoded picture; this size, turned, is the size of the copy.
    MFVideoArea displayArea {};
    uint32_t progress = 0;
    // In the same 100-ns units as sample times. While it stays 0, UpdateProgress holds the
    // progress at 1.
    int64_t duration = 0;
    int64_t lastVideoTime = 0;
    // Set from the start when there is no sound stream, so the end of the video alone finishes the
    // save.
    bool audioEnded = false;
    bool videoEnded = false;
    uint32_t samplesWritten = 0; // names a sample in the write-failure line
    // Counts only video writes that succeeded; Finish refuses to finalise a copy with none.
    uint32_t videoFramesWritten = 0;
};

void RotationTranscoder::Impl::LogType(const char* title, const std::shared_ptr<MediaType>& type)
{
    LogMessage("%s", title);
    WriteMediaTypeToLog(type.get());
    LogMessage("\n");
}

HRESULT RotationTranscoder::Impl::Initialize()
{
    GUARD_CONDITION(job != nullptr, E_POINTER);
    GUARD_HR(frameRotator.Initialize());
    // Writing over the movie being read would destroy it: such a job logs the path, and the guard
    // that follows always fails with E_INVALIDARG before the source is opened.
    if (IsSameFile(job->inputPath, job->outputPath)) {
        LogMessage("The output is the input file itself: %s\n", job->outputPath.c_str());
        GUARD_CONDITION(!IsSameFile(job->inputPath, job->outputPath), E_INVALIDARG);
    }
    // The source comes first: the writer's types need its decoded size, rate, orientation and
    // whether the sound is copied.
    GUARD_HR(OpenSource());

    Attributes attributes;
    GUARD_HR(attributes.SetGUID(MF_TRANSCODE_CONTAINERTYPE, MFTranscodeContainerType_MPEG4));
    GUARD_HR(attributes.SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1));
    // The cancel reaches the writing and the commit too, not only the reading.
    GUARD_HR(attributes.SetUnknown(MF_SINK_WRITER_INTERRUPT_FLAG, readerInterrupt));
    // Drops any earlier writer before a new one is made on the same output path.
    writer.reset();
    GUARD_HR(MFCreateSinkWriterFromURL(job->outputPath, &attributes, &writer));

    std::shared_ptr<MediaType> videoOutput;
    GUARD_HR(CreateWriterOutputVideoType(&videoOutput));
    // Reused for the audio stream's index below.
    uint32_t index = 0;
    GUARD_HR(writer->AddStream(*videoOutput, &index));
    writerVideoStreamIndex = static_cast<int32_t>(index);
    LogType("Writer output video type:\n", videoOutput);

    std::shared_ptr<MediaType> videoInput;
    GUARD_HR(CreateWriterInputVideoType(&videoInput));
    // Gives the 128-byte-aligned stride set on the input type, which the turned pictures are laid
    // out with.
    GUARD_HR(ReadDefaultStride(videoInput.get(), &outputStride));
    LogType("Writer input video type:\n", videoInput);
    GUARD_HR(writer->SetInputMediaType(index, *videoInput, nullptr));

    // Copied AAC uses its native type as both output and input, so the writer muxes the packets
    // without an encoder; otherwise PCM goes in and AAC comes out.
    if (audioStreamIndex != -1) {
        std::shared_ptr<MediaType> audioOutput = copiedAudioType;
        if (!audioOutput) {
            GUARD_HR(CreateWriterOutputAudioType(&audioOutput));
        }
        GUARD_HR(writer->AddStream(*audioOutput, &index));
        writerAudioStreamIndex = static_cast<int32_t>(index);
        LogType("Writer output audio type:\n", audioOutput);

        std::shared_ptr<MediaType> audioInput = copiedAudioType;
        if (!audioInput) {
            GUARD_HR(CreateWriterInputAudioType(&audioInput));
        }
        LogType("Writer input audio type:\n", audioInput);
        const HRESULT hr = writer->SetInputMediaType(index, *audioInput, nullptr);
        if (FAILED(hr)) {
            LogMessage("Failed to set writer input audio type: hr=0x%x\n", static_cast<unsigned>(hr));
        }
        GUARD_HR(hr);
    }
    // Tags come after the streams exist, because stream tags go to writer indices. BeginWriting
    // comes last, once every type is set.
    GUARD_HR(CopyTags());
    GUARD_HR(writer->BeginWriting());
    return S_OK;
}

// The container's tags come first, then each stream's tags go to its writer stream. A stream
// missing on either side (-1), such as absent sound, is skipped.
HRESULT RotationTranscoder::Impl::CopyTags()
{
    MovieTags tags;
    GUARD_HR(reader->GetTags(MF_SOURCE_READER_MEDIASOURCE, &tags));
    GUARD_HR(writer->SetContainerTags(tags));
    const std::pair<int32_t, int32_t> streams[] = {{videoStreamIndex, writerVideoStreamIndex},
                                                   {audioStreamIndex, writerAudioStreamIndex}};
    for (const auto& [from, to] : streams) {
        if (from != -1 && to != -1) {
            GUARD_HR(reader->GetTags(static_cast<uint32_t>(from), &tags));
            GUARD_HR(writer->SetStreamTags(static_cast<uint32_t>(to), tags));
        }
    }
    return S_OK;
}

HRESULT RotationTranscoder::Impl::OpenSource()
{
    Attributes attributes;
    attributes.SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1);
    GUARD_HR(attributes.SetUnknown(MF_SOURCE_READER_INTERRUPT_FLAG, readerInterrupt));
    std::shared_ptr<SourceReader> opened;
    GUARD_HR(MFCreateSourceReaderFromURL(job->inputPath, &attributes, &opened));
    {
        // The reader is published under the lock. An Interrupt that ran while it was opening has
        // set `interrupted`, so the cancel is passed on here and cannot fall between opening and
        // publishing.
        const std::lock_guard lock(interruptMutex);
        reader = std::move(opened);
        if (interrupted) {
            reader->Interrupt();
        }
    }
    GetDuration(reader.get(), &duration);
    // FindStreams counts the sound tracks it could not use here; with no usable sound and a count
    // above zero, the copy is silent and LeftOutSound reports it.
    uint32_t soundLeftOut = 0;
    GUARD_HR(FindStreams(reader.get(), &audioStreamIndex, &videoStreamIndex, &soundLeftOut));
    GUARD_CONDITION(videoStreamIndex != -1, E_UNEXPECTED);
    leftOutSound = audioStreamIndex == -1 && soundLeftOut > 0;
    if (leftOutSound) {
        LogMessage("No sound track of %s decodes: the picture is saved without sound\n", job->inputPath.c_str());
    }
    // Video is configured first, so its first picture is at the front of setAside, ahead of any
    // sound sample the audio set-up reads.
    GUARD_HR(ConfigureReaderVideo());
    if (audioStreamIndex == -1) {
        audioEnded = true;
    } else {
        GUARD_HR(ConfigureReaderAudio());
    }
    if (reader->GetDroppedPacketCount() != 0) {
        // Sound that came far ahead of the first picture did not all fit in
        // the reader's queue: read the movie again from its start.
        LogMessage("The first reads dropped waiting packets: reading again from the start\n");
        GUARD_HR(Rewind());
    }
    return S_OK;
}

HRESULT RotationTranscoder::Impl::ConfigureReaderVideo()
{
    const auto stream = static_cast<uint32_t>(videoStreamIndex);
    std::shared_ptr<MediaType> native;
    GUARD_HR(reader->GetNativeMediaType(stream, 0, &native));
    LogType("Reader native video type:\n", native);
    // These two are optional: a missing profile leaves kNoProfile, and a missing bit rate leaves 0
    // for CreateWriterOutputVideoType to derive.
    native->GetUINT32(MF_MT_MPEG2_PROFILE, &profile);
    native->GetUINT32(MF_MT_AVG_BITRATE, &averageBitrate);
    GUARD_HR(native->GetUINT32(MF_MT_INTERLACE_MODE, &interlaceMode));
    // Combines the source's own display orientation with the job's turns into the turns and flip
    // the pictures are given.
    orientation = PlanSaveOrientation(OrientationOfType(*native), job->rotation);
    LogMessage("Stored pictures %sturned %d quarter(s) clockwise%s\n", orientation.flip ? "read upside down and " : "",
               orientation.turns, orientation.fromMatrix ? " (display matrix baked in)" : "");

    MediaType wanted;
    GUARD_HR(wanted.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video));
    // The source's own 4:2:0 YUV, turned as it is: no colour conversion at all.
    GUARD_HR(wanted.SetGUID(MF_MT_SUBTYPE, MFVideoFormat_I420));
    // A movie whose pictures change size (joined clips, broadcasts) keeps the
    // first size, which the writer is set up with.
    GUARD_HR(wanted.SetUINT32(MF_MT_VIDEO_KEEP_FRAME_SIZE, 1));
    GUARD_HR(reader->SetCurrentMediaType(stream, wanted));

    // The reader's actual output type is known only after a read, so this must follow
    // SetCurrentMediaType.
    GUARD_HR(DetermineReaderOutputVideoType(&readerVideoType));
    GUARD_HR(ReadDefaultStride(readerVideoType.get(), &sourceStride));
    uint32_t decodedWidth = 0;
    GUARD_HR(MFGetAttributeSize(*readerVideoType, MF_MT_FRAME_SIZE, &decodedWidth, &sourceRows));
    GUARD_HR(MFGetAttributeRatio(*readerVideoType, MF_MT_FRAME_RATE, &frameRateNumerator,
                                 &frameRateDenominator));
    GUARD_HR(MFGetAttributeRatio(*readerVideoType, MF_MT_PIXEL_ASPECT_RATIO, &pixelAspectNumerator,
                                 &pixelAspectDenominator));
    GUARD_HR(ReadDisplayArea(readerVideoType.get(), &displayArea));
    LogType("Reader output video type:\n", readerVideoType);
    return S_OK;
}

HRESULT RotationTranscoder::Impl::Rewind()
{
    // Set-aside reads belong to the old position, so they are dropped before seeking to 0; the
    // next ProcessSample reads afresh.
    setAside.clear();
    GUARD_HR(reader->SetCurrentPosition(0));
    return S_OK;
}

HRESULT RotationTranscoder::Impl::NextRead(uint32_t* stream, uint32_t* flags, int64_t* time,
                                           std::shared_ptr<MediaSample>* sample)
{
    // Reads set aside during set-up come out in the order they were made; after that, the reader
    // gives whichever stream is next.
    if (setAside.empty()) {
        return reader->ReadSample(MF_SOURCE_READER_ANY_STREAM, 0, stream, flags, time, sample);
    }
    Read& read = setAside.front();
    *stream = read.stream;
    *flags = read.flags;
    *time = read.time;
    *sample = std::move(read.sample);
    setAside.erase(setAside.begin());
    return S_OK;
}

HRESULT RotationTranscoder::Impl::DetermineReaderOutputVideoType(std::shared_ptr<MediaType>* type)
{
    const auto stream = static_cast<uint32_t>(videoStreamIndex);
    uint32_t actual = 0;
    uint32_t flags = 0;
    int64_t time = 0;
    std::shared_ptr<MediaSample> sample;
    // Reads from the video stream alone, so the reader settles its decoded type before that type
    // is asked for.
    const HRESULT hr = reader->ReadSample(stream, 0, &actual, &flags, &time, &sample);
    if (FAILED(hr)) {
        LogMessage("DetermineReaderOutputVideoType ReadSample failed with 0x%x\n",
                   static_cast<unsigned>(hr));
        return hr;
    }
    // A read that came from another stream fails with E_FAIL.
    GUARD_CONDITION(actual == stream, E_FAIL);
    if ((flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0) {
        LogMessage("Detected type change on first video sample...\n");
    }
    GUARD_HR(reader->GetCurrentMediaType(stream, type));
    // The picture is kept so that ProcessSample writes it as the movie's first picture.
    setAside.push_back({actual, flags, time, std::move(sample)});
    return S_OK;
}

HRESULT RotationTranscoder::Impl::ConfigureReaderAudio()
{
    const auto stream = static_cast<uint32_t>(audioStreamIndex);
    std::shared_ptr<MediaType> native;
    GUARD_HR(reader->GetNativeMediaType(stream, 0, &native));
    LogType("Reader native audio type:\n", native);
    GUID subtype = GUID_NULL;
    GUARD_HR(native->GetGUID(MF_MT_SUBTYPE, &subtype));
    std::vector<uint8_t> config;
    // A copy carries the container's format: without one the sound is decoded.
    const bool described = MFGetAttributeUINT32(*native, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0) != 0 &&
                           MFGetAttributeUINT32(*native, MF_MT_AUDIO_NUM_CHANNELS, 0) != 0;
    // Copying needs copySound still set (a start-over clears it), a stated rate and channel count,
    // AAC, and its codec configuration in MF_MT_USER_DATA; the blob is only checked for.
    if (copySound && described && subtype == MFAudioFormat_AAC &&
        SUCCEEDED(native->GetBlob(MF_MT_USER_DATA, &config))) {
        // Already what the copy carries: its packets go in bit-exact, priming included.
        GUARD_HR(reader->SetCurrentMediaType(stream, *native));
        // Initialize takes this as both the writer's output and input type for the sound.
        copiedAudioType = native;
        LogMessage("The sound is AAC already: its packets are copied\n");
        return S_OK;
    }

    MediaType wanted;
    GUARD_HR(wanted.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio));
    GUARD_HR(wanted.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM));
    GUARD_HR(reader->SetCurrentMediaType(stream, wanted));

    uint32_t actual = 0;
    uint32_t flags = 0;
    int64_t time = 0;
    std::shared_ptr<MediaSample> sample;
    // One PCM sample is read so the decoded format settles; like the first picture, it is set
    // aside for ProcessSample.
    GUARD_HR(reader->ReadSample(stream, 0, &actual, &flags, &time, &sample));
    GUARD_CONDITION(actual == stream, E_FAIL);
    if ((flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0) {
        LogMessage("Detected type change on first audio sample...\n");
    }
    setAside.push_back({actual, flags, time, std::move(sample)});

    std::shared_ptr<MediaType> output;
    GUARD_HR(reader->GetCurrentMediaType(stream, &output));
    LogType("Reader output audio type:\n", output);
    // AudioProcessor is set up with the decoded format; its output type then shapes both of the
    // writer's audio types.
    GUARD_HR(audioProcessor.SetInputType(output));
    return S_OK;
}

HRESULT RotationTranscoder::Impl::CreateWriterOutputVideoType(std::shared_ptr<MediaType>* type)
{
    uint32_t width = static_cast<uint32_t>(displayArea.Area.cx);
    uint32_t height = static_cast<uint32_t>(displayArea.Area.cy);
    GUARD_HR(RotateSize(orientation.turns, &width, &height));
    uint32_t encodedWidth = 0;
    uint32_t encodedHeight = 0;
    GUARD_HR(EncodedVideoSize(width, height, &encodedWidth, &encodedHeight));

    uint32_t bitrate = averageBitrate;
    if (bitrate == 0) {
        // The source did not say; spend what its picture size and rate suggest.
        const double frameRate =
            frameRateDenominator != 0 ? double(frameRateNumerator) / frameRateDenominator : 0;
        // 0.1 × 1920 × 1080 × 30 fps gives 6,220,800 bit/s. A zero or unknown frame rate gives 0,
        // which the clamp raises to 1.
        const double derived = kDerivedBitsPerPixel * double(displayArea.Area.cx) *
                               double(displayArea.Area.cy) * frameRate;
        bitrate = static_cast<uint32_t>(std::clamp(derived, 1.0, double(UINT32_MAX)));
    }

    std::shared_ptr<MediaType> created;
    GUARD_HR(MFCreateMediaType(&created));
    GUARD_HR(created->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video));
    GUARD_HR(created->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264));
    GUARD_HR(created->SetUINT32(MF_MT_AVG_BITRATE, bitrate));
    GUARD_HR(created->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive));
    GUARD_HR(MFSetAttributeSize(*created, MF_MT_FRAME_SIZE, encodedWidth, encodedHeight));
    GUARD_HR(MFSetAttributeRatio(*created, MF_MT_FRAME_RATE, frameRateNumerator, frameRateDenominator));
    // A quarter turn also swaps each pixel's sides, so the ratio is inverted: 4:3 pixels become
    // 3:4.
    if (!orientation.SwapsSides()) {
        GUARD_HR(MFSetAttributeRatio(*created, MF_MT_PIXEL_ASPECT_RATIO, pixelAspectNumerator,
                                     pixelAspectDenominator));
    } else {
        GUARD_HR(MFSetAttributeRatio(*created, MF_MT_PIXEL_ASPECT_RATIO, pixelAspectDenominator,
                                     pixelAspectNumerator));
    }
    if (profile != kNoProfile) {
        // A profile number above Main's is written as Main; a lower one is kept.
        GUARD_HR(created->SetUINT32(MF_MT_MPEG2_PROFILE, std::min(profile, kMainProfile)));
    }
    *type = std::move(created);
    return S_OK;
}

HRESULT RotationTranscoder::Impl::CreateWriterInputVideoType(std::shared_ptr<MediaType>* type)
{
    // The rotator leaves out an odd edge, so the turned picture is even-sized.
    uint32_t width = static_cast<uint32_t>(displayArea.Area.cx) / 2 * 2;
    // For example, 1081 × 721 becomes 1080 × 720 before the turn.
    uint32_t height = static_cast<uint32_t>(displayArea.Area.cy) / 2 * 2;
    GUARD_HR(RotateSize(orientation.turns, &width, &height));
    std::shared_ptr<MediaType> created;
    GUARD_HR(MFCreateMediaType(&created));
    GUARD_HR(created->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video));
    GUARD_HR(created->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_I420));
    GUARD_HR(created->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive));
    GUARD_HR(MFSetAttributeSize(*created, MF_MT_FRAME_SIZE, width, height));
    GUARD_HR(MFSetAttributeRatio(*created, MF_MT_FRAME_RATE, frameRateNumerator, frameRateDenominator));
    GUARD_HR(MFSetAttributeRatio(*created, MF_MT_PIXEL_ASPECT_RATIO, pixelAspectNumerator,
                                 pixelAspectDenominator));
    // 128-byte luma rows keep the half-width chroma rows on whole cache
    // lines too, which the rotator writes a line at a time.
    constexpr uint32_t kRowAlignment = 128;
    // Rounds the row length up to a multiple of 128: a turned width of 1080 gets a stride of 1152.
    const uint32_t stride = (width + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    GUARD_HR(created->SetUINT32(MF_MT_DEFAULT_STRIDE, stride));
    // The pictures keep the colour they were decoded in; the copy is tagged with it.
    for (const GUID& key : {MF_MT_YUV_MATRIX, MF_MT_VIDEO_NOMINAL_RANGE, MF_MT_VIDEO_PRIMARIES,
                            MF_MT_TRANSFER_FUNCTION}) {
        uint32_t value = 0;
        // Only the colour attributes the decoded type carries are copied; absent ones stay unset.
        if (SUCCEEDED(readerVideoType->GetUINT32(key, &value))) {
            GUARD_HR(created->SetUINT32(key, value));
        }
    }
    *type = std::move(created);
    return S_OK;
}

HRESULT RotationTranscoder::Impl::CreateWriterOutputAudioType(std::shared_ptr<MediaType>* type)
{
    std::shared_ptr<MediaType> created;
    GUARD_HR(MFCreateMediaType(&created));
    GUARD_HR(created->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio));
    GUARD_HR(created->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC));
    std::shared_ptr<MediaType> pcm;
    GUARD_HR(audioProcessor.GetOutputType(&pcm));
    // Each of these must be present on the PCM type, or the audio set-up fails.
    for (const GUID& key : {MF_MT_AUDIO_BITS_PER_SAMPLE, MF_MT_AUDIO_NUM_CHANNELS,
                            MF_MT_AUDIO_SAMPLES_PER_SECOND, MF_MT_AUDIO_AVG_BYTES_PER_SECOND}) {
        uint32_t value = 0;
        GUARD_HR(pcm->GetUINT32(key, &value));
        GUARD_HR(created->SetUINT32(key, value));
    }
    // Replaces the PCM byte rate copied just above with the AAC rate the encoder is asked for.
    GUARD_HR(created->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, kAacBytesPerSecond));
    *type = std::move(created);
    return S_OK;
}

// The writer takes exactly the PCM format AudioProcessor puts out.
HRESULT RotationTranscoder::Impl::CreateWriterInputAudioType(std::shared_ptr<MediaType>* type)
{
    std::shared_ptr<MediaType> pcm;
    GUARD_HR(audioProcessor.GetOutputType(&pcm));
    std::shared_ptr<MediaType> created;
    GUARD_HR(MFCreateMediaType(&created));
    GUID guid = GUID_NULL;
    GUARD_HR(pcm->GetGUID(MF_MT_MAJOR_TYPE, &guid));
    GUARD_HR(created->SetGUID(MF_MT_MAJOR_TYPE, guid));
    GUARD_HR(pcm->GetGUID(MF_MT_SUBTYPE, &guid));
    GUARD_HR(created->SetGUID(MF_MT_SUBTYPE, guid));
    for (const GUID& key : {MF_MT_AUDIO_BITS_PER_SAMPLE, MF_MT_AUDIO_NUM_CHANNELS,
                            MF_MT_AUDIO_SAMPLES_PER_SECOND, MF_MT_AUDIO_AVG_BYTES_PER_SECOND}) {
        uint32_t value = 0;
        GUARD_HR(pcm->GetUINT32(key, &value));
        GUARD_HR(created->SetUINT32(key, value));
    }
    *type = std::move(created);
    return S_OK;
}

HRESULT RotationTranscoder::Impl::Write(bool video, const std::shared_ptr<MediaSample>& sample)
{
    const int32_t target = video ? writerVideoStreamIndex : writerAudioStreamIndex;
    const HRESULT hr = writer->WriteSample(static_cast<uint32_t>(target), *sample);
    // Counted before the result is checked, so the logged number names the failing sample itself.
    ++samplesWritten;
    if (SUCCEEDED(hr) && video) {
        ++videoFramesWritten;
    }
    if (FAILED(hr)) {
        LogMessage("Failed writing %s, sample 0x%x hr=0x%x\n", StreamName(video), samplesWritten,
                   static_cast<unsigned>(hr));
    }
    return hr;
}

HRESULT RotationTranscoder::Impl::Finish()
{
    if (videoFramesWritten == 0) {
        // The video stream gave no picture (damaged, or a codec that decodes
        // nothing): an MP4 without one is no copy of the movie.
        LogMessage("No video frame could be decoded from %s: the save fails and writes nothing\n",
                   job->inputPath.c_str());
        // Returns without finalising; releasing the writer then removes its temporary file.
        return MF_E_INVALIDREQUEST;
    }
    GUARD_HR(writer->Finalize());
    progress = kProgressComplete;
    return S_OK;
}

void RotationTranscoder::Impl::UpdateProgress()
{
    // With lastVideoTime at 30 s of a 120 s movie, this gives 300,000,000 × 1000 / 1,200,000,000 =
    // 250.
    const double q = std::floor(static_cast<double>(lastVideoTime) * 1000.0 / static_cast<double>(duration));
    uint32_t position = kProgressFirst;
    // A zero duration makes `q` infinite or NaN; the position then stays 1.
    if (duration != 0 && !std::isnan(q)) {
        // The last picture would give 1000, which is held at 999 until Finish.
        position = static_cast<uint32_t>(std::clamp(q, double(kProgressFirst), double(kProgressLast)));
    }
    // A save that started over does not count down again.
    progress = std::max(progress, position);
}

// Copied packets go to the muxer with strictly increasing times; the reader
// already closes small overlaps, so a packet that still goes back is a jump
// in the source's own clock that a copy cannot follow.
HRESULT RotationTranscoder::Impl::CopySound(int64_t time, std::shared_ptr<MediaSample>* sample)
{
    // Times must strictly increase: with packets at 0, 21333 and 21333, the third starts the save
    // over.
    if (time > lastCopiedTime) {
        lastCopiedTime = time;
        return S_OK;
    }
    // The caller gets no sample, so it writes nothing and returns the start-over's result.
    sample->reset();
    return StartOverReencodingSound("its times go back");
}

HRESULT RotationTranscoder::Impl::StartOverReencodingSound(const char* why)
{
    // Only one start-over is possible, because copySound is already false for the second pass.
    GUARD_CONDITION(copySound, E_UNEXPECTED);
    LogMessage("The sound of %s cannot be copied, %s: saving again with the sound encoded afresh\n",
               job->inputPath.c_str(), why);
    copySound = false;
    // The partly written copy goes with its writer; the reader starts afresh.
    writer.reset();
    // The new pass's set-up reads come from the new reader that Initialize opens.
    setAside.clear();
    copiedAudioType.reset();
    // A fresh processor, so no state from the copied pass reaches the decoded sound.
    audioProcessor = AudioProcessor();
    writerVideoStreamIndex = -1;
    writerAudioStreamIndex = -1;
    lastVideoTime = 0;
    audioEnded = false;
    videoEnded = false;
    samplesWritten = 0;
    videoFramesWritten = 0;
    // Progress is not reset; UpdateProgress keeps the larger value, so the bar does not move back.
    GUARD_HR(Initialize());
    return S_OK;
}

HRESULT RotationTranscoder::Impl::ProcessSample()
{
    uint32_t stream = 0;
    uint32_t flags = 0;
    int64_t time = 0;
    std::shared_ptr<MediaSample> sample;
    // One read per call, from setAside first and then from the reader.
    HRESULT hr = NextRead(&stream, &flags, &time, &sample);
    if (FAILED(hr)) {
        LogMessage("ReadSample failed with 0x%x\n", static_cast<unsigned>(hr));
        return hr;
    }
    const bool isVideo = static_cast<int32_t>(stream) == videoStreamIndex;
    const bool isAudio = static_cast<int32_t>(stream) == audioStreamIndex;

    // End flags from a stream that is neither the video nor the sound are ignored.
    if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
        if (isVideo) {
            videoEnded = true;
        } else if (isAudio) {
            audioEnded = true;
        }
    }
    if ((flags & MF_SOURCE_READERF_NEWSTREAM) != 0) {
        LogMessage("ReadSample flag: New stream\n");
    }
    if ((flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0) {
        LogMessage("Current media type change to:\n");
        std::shared_ptr<MediaType> current;
        GUARD_HR(reader->GetCurrentMediaType(stream, &current));
        WriteMediaTypeToLog(current.get());
        LogMessage("\n");
        if (isVideo) {
            // The reader keeps the first size; a picture read with a layout the
            // writer was not set up for would be saved as noise.
            uint32_t width = 0;
            uint32_t rows = 0;
            int32_t stride = 0;
            GUARD_HR(MFGetAttributeSize(*current, MF_MT_FRAME_SIZE, &width, &rows));
            GUARD_HR(ReadDefaultStride(current.get(), &stride));
            // Only rows and stride are compared: the frame rotator reads pictures with the stride
            // and rows stored at set-up, so a change to either would misread the picture.
            if (rows != sourceRows || stride != sourceStride) {
                LogMessage("The pictures changed to %ux%u, which this save cannot follow\n", width, rows);
                return MF_E_INVALIDMEDIATYPE;
            }
        }
    }
    if ((flags & MF_SOURCE_READERF_STREAMTICK) != 0) {
        LogMessage("Stream tick\n");
    }
    if ((flags & MF_SOURCE_READERF_NATIVEMEDIATYPECHANGED) != 0) {
        LogMessage("MF_SOURCE_READERF_NATIVEMEDIATYPECHANGED\n");
    }

    // A read without a sample comes with an end of stream, a tick or a flag only; it still counts
    // toward finishing.
    if (!sample) {
        // Only decoded sound has a resampler tail; copied AAC has nothing to drain.
        if (isAudio && (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0 && !copiedAudioType) {
            // The end came without a last sample to carry the resampler's
            // tail: drain it now so the end of the sound is kept.
            std::shared_ptr<MediaSample> tail;
            GUARD_HR(audioProcessor.Drain(&tail));
            if (tail) {
                GUARD_HR(Write(false, tail));
            }
        }
        if (audioEnded && videoEnded) {
            return Finish();
        }
        UpdateProgress();
        return S_OK;
    }
    // A read from any stream other than the chosen two is skipped without writing.
    if (!isVideo && !isAudio) {
        LogMessage("This stream should be deselected!\n");
        return S_OK;
    }

    std::shared_ptr<MediaSample> converted;
    if (isVideo) {
        // Without a turn or a matrix to bake there is nothing to save.
        GUARD_CONDITION(orientation.HasWork(), E_FAIL);
        // A mirrored source is read upside down (a negative stride), then turned.
        GUARD_HR(frameRotator.RotateI420Sample(orientation.turns, sample, displayArea,
                                               orientation.flip ? -sourceStride : sourceStride,
                                               sourceRows, outputStride, &converted));
        // Progress follows the video time alone.
        lastVideoTime = time;
    } else if (copiedAudioType) {
        hr = CopySound(time, &sample);
        // A start-over leaves the sample empty and returns its own result.
        if (FAILED(hr) || !sample) {
            return hr;
        }
        converted = sample;
    } else {
        // Passing audioEnded lets the processor flush its tail when the end flag comes with the
        // last sample.
        GUARD_HR(audioProcessor.Process(sample, &converted, audioEnded));
    }
    sample.reset();
    // Every path above has either set `converted` or returned.
    hr = Write(isVideo, converted);
    if (FAILED(hr) && isAudio && copiedAudioType) {
        // The muxer refused the copied packet: the sound is encoded afresh.
        return StartOverReencodingSound("the output refused a packet of it");
    }
    if (FAILED(hr)) {
        return hr;
    }
    // Finish runs after the write that saw the second stream end, so that last sample is in the
    // file.
    if (audioEnded && videoEnded) {
        return Finish();
    }
    UpdateProgress();
    return S_OK;
}

// No work is done here; Initialize opens everything.
RotationTranscoder::RotationTranscoder(TranscodeJob* job) : impl_(std::make_unique<Impl>())
{
    impl_->job = job;
}

RotationTranscoder::~RotationTranscoder() = default;

HRESULT RotationTranscoder::Initialize()
{
    return impl_->Initialize();
}

HRESULT RotationTranscoder::ProcessSample()
{
    // A call before a successful Initialize, or after a start-over whose Initialize failed, gives
    // MF_E_INVALIDREQUEST.
    GUARD_CONDITION(impl_->writer != nullptr && impl_->reader != nullptr, MF_E_INVALIDREQUEST);
    // After Finish, further calls are refused instead of reading past the end.
    GUARD_CONDITION(impl_->progress < kProgressComplete, MF_E_INVALIDREQUEST);
    return impl_->ProcessSample();
}

void RotationTranscoder::Interrupt()
{
    // The lock pairs with the one in OpenSource, so the reader is either interrupted here or, if
    // it is not yet published, when it is.
    const std::lock_guard lock(impl_->interruptMutex);
    impl_->interrupted = true;
    // The shared flag reaches a reader that is still opening and the writer's finishing.
    impl_->readerInterrupt->Raise();
    if (impl_->reader) {
        impl_->reader->Interrupt();
    }
}

uint32_t RotationTranscoder::GetProgress() const
{
    return impl_->progress;
}

bool RotationTranscoder::LeftOutSound() const
{
    return impl_->leftOutSound;
}

uint32_t RotationTranscoder::GetVideoFrameCount() const
{
    // Counts the current pass only; a start-over sets it back to 0.
    return impl_->videoFramesWritten;
}
