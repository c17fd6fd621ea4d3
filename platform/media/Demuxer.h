#pragma once
// Splits a local movie into packets: stream selection, and one bounded queue
// per stream for packets demuxed before their reader asks for them.
// Used by one thread at a time, except Interrupt.

#include "platform/media/AVUtils.h"
#include "platform/media/MovieInput.h"
#include "platform/media/PacketQueue.h"

#include <memory>
#include <string>
#include <vector>

class Demuxer {
public:
    // `interrupt`: see MovieInput::Open.
    static HRESULT Open(const std::string& path, std::unique_ptr<Demuxer>* demuxer,
                        std::shared_ptr<InterruptFlag> interrupt = nullptr);

    AVFormatContext* Context() const { return context_.get(); }
    uint32_t StreamCount() const { return static_cast<uint32_t>(selected_.size()); }
    AVStream* Stream(uint32_t index) const { return context_->streams[index]; }
    // 100-ns; where the movie's own clock starts (0 when it does not say).
    int64_t StartTime() const;
    // 100-ns; the movie's length, or its longest stream's; -1 when unknown.
    int64_t Duration() const;

    // A deselected stream is not demuxed, and its waiting packets are dropped.
    void Select(uint32_t index, bool selected);
    bool Selected(uint32_t index) const { return selected_[index]; }

    // The next packet of stream `wanted`, or with wanted < 0 of any selected
    // stream, in file order. *found is false when the input has ended.
    HRESULT Next(int wanted, uint32_t* stream, AVPacketPtr* packet, bool* found);
    // Packets the waiting queues dropped to stay within their limits since
    // the last rewind or seek.
    uint64_t DroppedPackets() const;

    // Opens the file again from its start.
    HRESULT Rewind();
    // Moves to the key frame at or before `position` (100-ns from the movie's start).
    HRESULT Seek(int64_t position);

    // Any thread: see MovieInput::Interrupt.
    void Interrupt() { input_->Interrupt(); }
    bool Interrupted() const { return input_->Interrupted(); }

private:
    Demuxer() = default;
    void Restart();

    std::unique_ptr<MovieInput> input_; // outlives every context made from it
    AVFormatInputPtr context_;
    std::vector<bool> selected_;
    std::vector<PacketQueue> queues_;
    AVPacketPtr packet_;
    uint64_t order_ = 0; // packets demuxed so far, for file order across queues
    bool ended_ = false;
};
