#pragma once
// Encode-and-mux: an MP4 format context writing to one output file, the
// encoders' streams in it, and the packets each encoder gives written
// interleaved between the header and the trailer.

#include "platform/media/AVUtils.h"
#include "platform/media/MovieTags.h"
#include "util/MediaTime.h"
#include "util/Utils.h"

#include <memory>
#include <string>

class Encoder;

// Whether a codec's list of formats (pix_fmts, sample_fmts; `end` marks its
// end) offers `format`. A codec without a list takes any.
template <typename Format>
bool CodecOffers(const Format* list, Format format, Format end)
{
    if (list == nullptr) {
        return true;
    }
    for (const Format* f = list; *f != end; ++f) {
        if (*f == format) {
            return true;
        }
    }
    return false;
}

// A sample time in ticks as a count of `timeBase` units, rounded to the nearest.
inline int64_t TicksToTimeBase(int64_t ticks, AVRational timeBase)
{
    return av_rescale_q_rnd(ticks, AVRational {1, static_cast<int>(kTicksPerSecond)}, timeBase,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

class Muxer {
public:
    // Writes through `io` (an OutputFile's), which it does not own or close;
    // never opens a file by name.
    static HRESULT Create(AVIOContext* io, std::unique_ptr<Muxer>* muxer);
    ~Muxer() = default;
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    // Applies the encoder's properties, opens it on `codec` (whose fields the
    // caller set) and adds a stream carrying its output. `options` are the
    // codec options; what the encoder does not take stays in them.
    HRESULT AddStream(AVCodecContext* codec, const Encoder& encoder, AVDictionary** options,
                      AVStream** stream);
    // Adds a stream whose packets are copied, not encoded: `parameters`
    // describe them (copied), their stamps count in `timeBase`.
    HRESULT AddCopiedStream(const AVCodecParameters& parameters, AVRational timeBase, AVStream** stream);
    // Writes one packet of `stream` (stamps in its time base), interleaved; the
    // packet is left blank.
    HRESULT WritePacket(AVStream* stream, AVPacket* packet);
    // Streams added so far; the next stream gets this index.
    uint32_t StreamCount() const { return format_->nb_streams; }
    // Tags of the file, or of the stream at `index`; before WriteHeader.
    HRESULT SetContainerTags(const MovieTags& tags);
    HRESULT SetStreamTags(uint32_t index, const MovieTags& tags);
    // Writes the header; the file's `encoder` tag names the program.
    HRESULT WriteHeader();
    // Sends `frame` to the encoder (null drains it) and writes every packet it
    // gives back, in the stream's time base.
    HRESULT Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
    // Writes the trailer and flushes it to the output.
    HRESULT Finish();

private:
    Muxer() = default;

    AVFormatOutputPtr format_;
    AVPacketPtr packet_;
};
