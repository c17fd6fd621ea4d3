/*
 * Copies a movie into an MP4 without re-encoding, turning the first non-cover video stream by
 * rewriting its display matrix instead of its pixels. Initialize opens the input, picks that
 * video, creates the output through OutputFile, adds one output stream per input stream MP4 can
 * carry, copies chapters and metadata, and writes the header. After that, each ProcessSample call
 * moves one packet, shifted by the input's start time, into the interleaved output; at end of file
 * Finish writes the trailer and commits the file unless cancelled. Interrupt raises the shared
 * flag that the input, the output file and Finish consult; once the end is reached, further calls
 * are refused.
 */
#include "transcode/LosslessRotator.h"

#include "platform/media/AVUtils.h"
#include "platform/media/DisplayOrientation.h"
#include "platform/media/FileIdentity.h"
#include "platform/media/MovieInput.h"
#include "platform/media/OutputFile.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Progress is counted per mille; while copying it is held between kProgressFirst and
// kProgressLast, so 1000 appears only after the commit.
constexpr uint32_t kProgressComplete = 1000;
constexpr uint32_t kProgressFirst = 1;
constexpr uint32_t kProgressLast = 999;
constexpr int kQuarterTurnDegrees = 90;
constexpr int kFixedShift = 16; // the 2×3 part of a display matrix is 16.16

// Streams other than the video to turn that go into the copy: what the MP4
// muxer can carry as it is. Subtitles only when they are MP4's own text
// already; turning other subtitle formats into it would mean decoding them.
bool Mp4Carries(const AVOutputFormat* mp4, const AVCodecParameters& codec)
{
    switch (codec.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
    case AVMEDIA_TYPE_AUDIO:
        // avformat_query_codec returns 1 only when the muxer supports the codec; 0 or a negative
        // answer leaves the stream out.
        return avformat_query_codec(mp4, codec.codec_id, FF_COMPLIANCE_NORMAL) == 1;
    case AVMEDIA_TYPE_SUBTITLE:
        return codec.codec_id == AV_CODEC_ID_MOV_TEXT;
    default:
        return false;
    }
}

bool IsAttachedPicture(const AVStream& stream)
{
    // Cover art is stored as a video stream, so this keeps it from being chosen as the video to
    // turn; it can still be copied like any other stream.
    return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

} // namespace

DisplayMatrix TurnDisplayMatrix(const int32_t* source, int quarterTurns)
{
    // A missing matrix is treated as the identity, i.e. no rotation.
    DisplayMatrix from {};
    if (source != nullptr) {
        std::copy(source, source + from.size(), from.begin());
    } else {
        av_display_rotation_set(from.data(), 0);
    }
    // av_display_rotation_set takes the angle the picture is shown turned
    // clockwise, as the program counts its turns (av_display_rotation_get,
    // and ffprobe, report the negative of it).
    DisplayMatrix turn {};
    // The modulo wraps any count into 0..3, e.g. -1 gives ((-1 % 4) + 4) % 4 = 3, i.e. 270
    // degrees, and 5 gives 90.
    av_display_rotation_set(turn.data(), kQuarterTurnDegrees * (((quarterTurns % 4) + 4) % 4));

    // Row vectors: a point goes through `from` first, then the turn. The
    // turn leaves the third column alone, so only the first two change.
    DisplayMatrix result = from;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Two 16.16 values multiply to a 32.32 product, so the shift returns the sum to 16.16;
            // int64 keeps the product from overflowing. With an identity `from` (65536 on the
            // diagonal) each sum is 65536 × turn[c] >> 16 = turn[c], so the result is the turn
            // itself.
            const int64_t sum = int64_t {from[row * 3]} * turn[column] +
                                int64_t {from[row * 3 + 1]} * turn[3 + column];
            // A hostile matrix's entries can exceed int32 once turned: held at the limits.
            result[row * 3 + column] = static_cast<int32_t>(std::clamp<int64_t>(
                sum >> kFixedShift, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        }
    }
    return result;
}

struct LosslessRotator::Impl {
    HRESULT Initialize();
    HRESULT OpenOutput();
    HRESULT AddStream(const AVStream& source, bool turnedVideo);
    HRESULT CopyChapters();
    HRESULT ProcessSample();
    HRESULT Finish();
    void UpdateProgress();

    TranscodeJob* job = nullptr;
    // Raised by Interrupt (any thread): stops the reading, the writing and the commit.
    const std::shared_ptr<InterruptFlag> cancel = std::make_shared<InterruptFlag>();
    std::unique_ptr<OutputFile> file; // declared before `output`, which writes through it
    std::unique_ptr<MovieInput> movie; // outlives `input`: its interrupt callback points here
    AVFormatInputPtr input;
    AVFormatOutputPtr output;
    AVPacketPtr packet;
    std::vector<int> outputIndex; // per input stream; -1 when left out
    int64_t startTime = 0;        // AV_TIME_BASE units; the copy starts at 0
    // avio_size gives zero or a negative value when the size is unknown; progress then stays at
    // kProgressFirst.
    int64_t inputSize = 0;
    uint32_t packetsWritten = 0;
    uint32_t progress = 0;
    bool ended = false; // the end was reached, whether the file was completed or not
};

HRESULT LosslessRotator::Impl::Initialize()
{
    GUARD_CONDITION(job != nullptr, E_POINTER);
    // Rotation 0 is refused here, so this path is only ever used for an actual turn.
    if (job->rotation < 1 || job->rotation > 3) {
        LogMessage("A lossless turn needs 1 to 3 quarter turns, not %d\n", job->rotation);
        return E_INVALIDARG;
    }
    packet.reset(av_packet_alloc());
    GUARD_CONDITION(packet != nullptr, E_OUTOFMEMORY);
    GUARD_HR(MovieInput::Open(job->inputPath, &movie, cancel));
    GUARD_HR(movie->OpenContext(&input));
    // Only a positive start time is subtracted, e.g. 2,000,000 for a file starting at 2 s; a
    // missing or negative start leaves the timestamps as they are.
    if (input->start_time != AV_NOPTS_VALUE && input->start_time > 0) {
        startTime = input->start_time;
    }

    const AVStream* video = nullptr;
    // The loop stops at the first video stream that is not cover art.
    for (unsigned i = 0; i < input->nb_streams && video == nullptr; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(*stream)) {
            video = stream;
        }
    }
    if (video == nullptr) {
        LogMessage("No video stream to turn in %s\n", job->inputPath.c_str());
        return MF_E_INVALIDMEDIATYPE;
    }
    const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
    GUARD_CONDITION(mp4 != nullptr, MF_E_TOPO_CODEC_NOT_FOUND);
    // This is checked before OpenOutput, so no output file is created when the video cannot be
    // carried.
    if (!Mp4Carries(mp4, *video->codecpar)) {
        LogMessage("MP4 cannot carry the video codec %s; no lossless turn of %s\n",
                   avcodec_get_name(video->codecpar->codec_id), job->inputPath.c_str());
        return MF_E_INVALIDMEDIATYPE;
    }

    GUARD_HR(OpenOutput());
    outputIndex.assign(input->nb_streams, -1);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        if (!Mp4Carries(mp4, *stream.codecpar)) {
            LogMessage("Stream %u (%s, %s) is left out: MP4 cannot carry it\n", i,
                       av_get_media_type_string(stream.codecpar->codec_type),
                       avcodec_get_name(stream.codecpar->codec_id));
            continue;
        }
        // The index is recorded before AddStream because the new stream takes the next free output
        // index.
        outputIndex[i] = static_cast<int>(output->nb_streams);
        // The streams are compared by address, so only the chosen video gets the turned matrix.
        GUARD_HR(AddStream(stream, &stream == video));
    }
    GUARD_HR(CopyChapters());
    GUARD_CONDITION(av_dict_copy(&output->metadata, input->metadata, 0) >= 0, E_OUTOFMEMORY);
    GUARD_HR(AVCheck(avformat_write_header(output.get(), nullptr), "avformat_write_header"));

    inputSize = avio_size(input->pb);
    LogMessage("Lossless turn: %u of %u streams copied, display matrix turned %d quarter(s) clockwise\n",
               output->nb_streams, input->nb_streams, job->rotation);
    return S_OK;
}

HRESULT LosslessRotator::Impl::OpenOutput()
{
    if (IsSameFile(job->inputPath, job->outputPath)) {
        LogMessage("The output is the input file itself: %s\n", job->outputPath.c_str());
        return E_INVALIDARG;
    }
    GUARD_HR(OutputFile::Create(job->outputPath, cancel, &file));
    AVFormatContext* context = nullptr;
    GUARD_HR(AVCheck(avformat_alloc_output_context2(&context, nullptr, "mp4", nullptr),
                     "avformat_alloc_output_context2"));
    // The context is owned as soon as it exists, so any later failure frees it.
    output.reset(context);
    // The file's own descriptor, never a second open by name.
    output->pb = file->Io();
    // Marks pb as supplied by the caller; the descriptor belongs to `file`.
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    return S_OK;
}

HRESULT LosslessRotator::Impl::AddStream(const AVStream& source, bool turnedVideo)
{
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    GUARD_CONDITION(stream != nullptr, E_OUTOFMEMORY);
    GUARD_HR(AVCheck(avcodec_parameters_copy(stream->codecpar, source.codecpar),
                     "avcodec_parameters_copy"));
    // Keep the source's tag only where MP4 knows it for this codec (hvc1 or
    // hev1, say); an AVI's FMP4 or XVID is left to the muxer.
    const uint32_t tag = source.codecpar->codec_tag;
    if (tag != 0 && av_codec_get_id(output->oformat->codec_tag, tag) != source.codecpar->codec_id) {
        stream->codecpar->codec_tag = 0;
    }
    // The time base is only a request; the muxer may change it when the header is written, which
    // is why ProcessSample rescales to the output stream's own base.
    stream->time_base = source.time_base;
    stream->avg_frame_rate = source.avg_frame_rate;
    stream->r_frame_rate = source.r_frame_rate;
    stream->sample_aspect_ratio = source.sample_aspect_ratio;
    stream->disposition = source.disposition;
    GUARD_CONDITION(av_dict_copy(&stream->metadata, source.metadata, 0) >= 0, E_OUTOFMEMORY);

    const int32_t* sourceMatrix = FindDisplayMatrix(source);
    // Every side data entry is copied except the turned video's display matrix, so that stream
    // ends up with exactly one matrix.
    for (int i = 0; i < source.nb_side_data; ++i) {
        const AVPacketSideData& side = source.side_data[i];
        if (side.type == AV_PKT_DATA_DISPLAYMATRIX && turnedVideo) {
            continue; // replaced below
        }
        uint8_t* copy = av_stream_new_side_data(stream, side.type, side.size);
        GUARD_CONDITION(copy != nullptr, E_OUTOFMEMORY);
        std::memcpy(copy, side.data, side.size);
    }
    if (turnedVideo) {
        // The turn is composed with the source's matrix, e.g. a source already shown at 90 degrees
        // turned by one quarter turn ends at 180.
        const DisplayMatrix turned = TurnDisplayMatrix(sourceMatrix, job->rotation);
        uint8_t* matrix = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(turned));
        GUARD_CONDITION(matrix != nullptr, E_OUTOFMEMORY);
        std::memcpy(matrix, turned.data(), sizeof(turned));
        LogMessage("Display rotation %.0f degrees, turned to %.0f\n",
                   sourceMatrix != nullptr ? av_display_rotation_get(sourceMatrix) : 0.0,
                   av_display_rotation_get(turned.data()));
    }
    return S_OK;
}

HRESULT LosslessRotator::Impl::CopyChapters()
{
    if (input->nb_chapters == 0) {
        return S_OK;
    }
    // The output context frees the array and each chapter with it.
    output->chapters = static_cast<AVChapter**>(av_calloc(input->nb_chapters, sizeof(AVChapter*)));
    GUARD_CONDITION(output->chapters != nullptr, E_OUTOFMEMORY);
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVChapter& source = *input->chapters[i];
        auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        GUARD_CONDITION(chapter != nullptr, E_OUTOFMEMORY);
        // The count is raised right after allocation, so if a later step fails the context still
        // frees this chapter.
        output->chapters[output->nb_chapters++] = chapter;
        chapter->id = source.id;
        chapter->time_base = source.time_base;
        // The same start time is moved into the chapter's own time base, e.g. 1,000,000 µs in
        // 1/1000 gives 1000.
        const int64_t shift = av_rescale_q(startTime, AV_TIME_BASE_Q, source.time_base);
        chapter->start = source.start - shift;
        chapter->end = source.end - shift;
        GUARD_CONDITION(av_dict_copy(&chapter->metadata, source.metadata, 0) >= 0, E_OUTOFMEMORY);
    }
    return S_OK;
}

HRESULT LosslessRotator::Impl::ProcessSample()
{
    const int read = av_read_frame(input.get(), packet.get());
    if (read == AVERROR_EOF) {
        // The end of the input is the only way to reach the trailer and the commit.
        return Finish();
    }
    if (read < 0) {
        LogMessage("Reading the movie failed after %u packets\n", packetsWritten);
        return AVFailure(read, "av_read_frame");
    }
    // A stream index beyond the table, such as a stream that appears after opening, is treated
    // like a stream that was left out.
    const int target = packet->stream_index < static_cast<int>(outputIndex.size())
                           ? outputIndex[packet->stream_index]
                           : -1;
    if (target < 0) {
        // The packet is reused by the next call, so a dropped one must be released here.
        av_packet_unref(packet.get());
        UpdateProgress();
        return S_OK;
    }
    const AVRational from = input->streams[packet->stream_index]->time_base;
    if (startTime != 0) {
        // The shift is worked out per stream, e.g. 500,000 µs in 1/90000 gives 45000.
        const int64_t shift = av_rescale_q(startTime, AV_TIME_BASE_Q, from);
        if (packet->pts != AV_NOPTS_VALUE) {
            packet->pts -= shift;
        }
        if (packet->dts != AV_NOPTS_VALUE) {
            packet->dts -= shift;
        }
    }
    // A demuxer that gives no decoding time (AVI) does so only where no
    // frames are reordered.
    if (packet->pts == AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE &&
        input->streams[packet->stream_index]->codecpar->video_delay == 0) {
        packet->pts = packet->dts;
    }
    // The rescale comes after the shift and goes to the time base the muxer settled on at the
    // header.
    av_packet_rescale_ts(packet.get(), from, output->streams[target]->time_base);
    packet->stream_index = target;
    // The byte position in the input means nothing in the output.
    packet->pos = -1;
    // On success the muxer takes the packet's reference, so no unref is needed before the next
    // read.
    const int written = av_interleaved_write_frame(output.get(), packet.get());
    if (written < 0) {
        LogMessage("Failed writing packet %u (stream %d)\n", packetsWritten, target);
        return AVFailure(written, "av_interleaved_write_frame");
    }
    ++packetsWritten;
    UpdateProgress();
    return S_OK;
}

HRESULT LosslessRotator::Impl::Finish()
{
    // Whatever happens below, no further step is taken.
    ended = true;
    // A cancellation is checked before the trailer is written, so a cancelled run never reaches
    // the commit.
    if (cancel->Raised()) {
        LogMessage("Cancelled before the trailer: %s is left as it was\n", job->outputPath.c_str());
        return E_ABORT;
    }
    GUARD_HR(AVCheck(av_write_trailer(output.get()), "av_write_trailer"));
    avio_flush(output->pb);
    // Write errors buffered in the AVIOContext show up only in pb->error, so the flush is followed
    // by this check.
    GUARD_HR(AVCheck(output->pb->error, "avio_flush"));
    // The commit comes only after the trailer and flush have succeeded, and progress reaches 1000
    // only after it.
    GUARD_HR(file->Commit());
    progress = kProgressComplete;
    return S_OK;
}

void LosslessRotator::Impl::UpdateProgress()
{
    const int64_t position = avio_tell(input->pb);
    if (inputSize <= 0 || position <= 0) {
        progress = kProgressFirst;
        return;
    }
    // For example, 250 MB read of 1000 MB gives 250; reading the whole file gives 1000, which is
    // clamped to 999 until Finish.
    const int64_t perMille = position * kProgressComplete / inputSize;
    progress = static_cast<uint32_t>(std::clamp<int64_t>(perMille, kProgressFirst, kProgressLast));
}

LosslessRotator::LosslessRotator(TranscodeJob* job) : impl_(std::make_unique<Impl>())
{
    impl_->job = job;
}

LosslessRotator::~LosslessRotator() = default;

HRESULT LosslessRotator::Initialize()
{
    return impl_->Initialize();
}

HRESULT LosslessRotator::ProcessSample()
{
    // Calls before a successful Initialize, or after the end was reached, get MF_E_INVALIDREQUEST
    // instead of touching half-built state.
    GUARD_CONDITION(impl_->input != nullptr && impl_->output != nullptr, MF_E_INVALIDREQUEST);
    GUARD_CONDITION(!impl_->ended, MF_E_INVALIDREQUEST);
    return impl_->ProcessSample();
}

void LosslessRotator::Interrupt()
{
    // This only raises the flag; the reading, the writing and Finish each stop when they next
    // check it.
    impl_->cancel->Raise();
}

uint32_t LosslessRotator::GetProgress() const
{
    return impl_->progress;
}
