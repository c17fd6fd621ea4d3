/*
 * Keeps the count and byte limits in Push by dropping from the front, then trims on to the next
 * key packet. skipToKey_ carries that wait into later pushes when the trim empties the queue.
 */
#include "platform/media/PacketQueue.h"

namespace {
bool IsKey(const AVPacket& packet)
{
    return (packet.flags & AV_PKT_FLAG_KEY) != 0;
}
} // namespace

size_t PacketQueue::Push(uint64_t order, AVPacketPtr packet)
{
    if (skipToKey_ && !IsKey(*packet)) {
        ++dropped_;
        return 1;
    }
    skipToKey_ = false;
    bytes_ += static_cast<size_t>(packet->size);
    entries_.push_back(Entry {order, std::move(packet)});
    size_t dropped = 0;
    while (!entries_.empty() && (entries_.size() > maxPackets_ || bytes_ > maxBytes_)) {
        Pop();
        ++dropped;
    }
    if (dropped > 0) {
        // Example, limit 3 holding [K,a,b]: pushing c pops K, then a, b and c itself, returns 4
        // and waits for a key.
        while (!entries_.empty() && !IsKey(*entries_.front().packet)) {
            Pop();
            ++dropped;
        }
        skipToKey_ = entries_.empty();
    }
    dropped_ += dropped;
    return dropped;
}

AVPacketPtr PacketQueue::Pop()
{
    AVPacketPtr packet = std::move(entries_.front().packet);
    entries_.pop_front();
    bytes_ -= static_cast<size_t>(packet->size);
    return packet;
}

void PacketQueue::Clear()
{
    entries_.clear();
    bytes_ = 0;
    skipToKey_ = false;
    dropped_ = 0;
}
