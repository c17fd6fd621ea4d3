#pragma once
// Decodes one stream: packets in, frames out, with FFmpeg's send/receive
// answers turned into three outcomes. A damaged packet costs its own frame
// only, as in any player.

#include "platform/media/AVUtils.h"

#include <cstdint>
#include <memory>

// Work a video decoder leaves out to keep up, each level adding to the one
// before: the loop filter (deblocking) is left out of frames no other frame
// refers to (every frame still shows, and no error spreads), then one in four
// of those frames is not decoded, then one in two, then all of them, then the
// loop filter is left out of every frame.
enum class DecodeSkipping {
    None,
    NonReferenceLoopFilter,
    QuarterNonReferenceFrames,
    HalfNonReferenceFrames,
    NonReferenceFrames,
    LoopFilter,
};

class StreamDecoder {
public:
    enum class Result { Frame, Again, Ended };

    static HRESULT Create(const AVStream& stream, std::unique_ptr<StreamDecoder>* decoder);

    // Sends a packet; null tells the decoder the stream has ended.
    HRESULT Send(const AVPacket* packet);
    // Frame: `frame` holds the next frame. Again: the decoder wants a packet.
    // Ended: everything sent has come out after the end was sent.
    HRESULT Receive(AVFrame* frame, Result* result);
    // Forgets what was sent, for a seek.
    void Flush();
    // From the next packet sent on.
    void SetSkipping(DecodeSkipping skipping);
    DecodeSkipping Skipping() const { return skipping_; }

    // A packet went in since the decoder last wanted more.
    bool MayHaveFrames() const { return mayHaveFrames_; }
    // The end of the stream was sent.
    bool Flushed() const { return flushed_; }

private:
    explicit StreamDecoder(AVCodecContextPtr context) : context_(std::move(context)) {}

    AVCodecContextPtr context_;
    bool mayHaveFrames_ = false;
    bool flushed_ = false;
    DecodeSkipping skipping_ = DecodeSkipping::None;
    // Quarter and half: frames no other refers to, counted to leave out every fourth or second.
    uint32_t nonReferenceCount_ = 0;
};
