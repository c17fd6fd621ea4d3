#pragma once
// One stream's demuxed packets waiting for their reader, in file order, with
// a limit on count and bytes. A stream whose reader falls behind (the other
// stream is read alone for a long time) loses its oldest packets, never more
// memory: the queue drops from the front up to the next key packet, so a
// decoder picks up again at a picture it can decode whole.

#include "platform/media/AVUtils.h"

#include <cstddef>
#include <cstdint>
#include <deque>

class PacketQueue {
public:
    // About a minute of sound packets, or a few seconds of a high-rate 4K picture.
    static constexpr size_t kMaxPackets = 4096;
    static constexpr size_t kMaxBytes = size_t {64} << 20;

    explicit PacketQueue(size_t maxPackets = kMaxPackets, size_t maxBytes = kMaxBytes)
        : maxPackets_(maxPackets), maxBytes_(maxBytes)
    {
    }
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;
    PacketQueue(PacketQueue&&) = default;
    PacketQueue& operator=(PacketQueue&&) = default;

    // Appends a packet demuxed as number `order` of the file. Returns how many
    // packets were dropped to stay within the limits (the new one included
    // when it cannot be decoded without what was dropped).
    size_t Push(uint64_t order, AVPacketPtr packet);
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }
    size_t Bytes() const { return bytes_; }
    // File order of the oldest packet; Empty() must be false.
    uint64_t FrontOrder() const { return entries_.front().order; }
    // Takes the oldest packet; Empty() must be false.
    AVPacketPtr Pop();
    void Clear();
    // Packets dropped since the queue was made or last cleared.
    uint64_t Dropped() const { return dropped_; }

private:
    struct Entry {
        uint64_t order = 0;
        AVPacketPtr packet;
    };

    size_t maxPackets_;
    size_t maxBytes_;
    std::deque<Entry> entries_;
    size_t bytes_ = 0;
    bool skipToKey_ = false; // packets were dropped; wait for a key packet
    uint64_t dropped_ = 0;
};
