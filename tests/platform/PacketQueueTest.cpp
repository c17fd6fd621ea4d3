// A stream's waiting packets stay within their limits, and what is dropped
// leaves the queue starting at a packet a decoder can start from.

#include "platform/media/PacketQueue.h"

#include <gtest/gtest.h>

namespace {

AVPacketPtr MakePacket(int size, bool key)
{
    AVPacketPtr packet(av_packet_alloc());
    EXPECT_EQ(av_new_packet(packet.get(), size), 0);
    packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    return packet;
}

TEST(PacketQueueTest, KeepsFileOrderWithinItsLimits)
{
    PacketQueue queue(4, 1000);
    for (uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(queue.Push(i * 2, MakePacket(100, true)), 0u);
    }
    EXPECT_EQ(queue.Size(), 3u);
    EXPECT_EQ(queue.Bytes(), 300u);
    EXPECT_EQ(queue.FrontOrder(), 0u);
    queue.Pop();
    EXPECT_EQ(queue.FrontOrder(), 2u);
    EXPECT_EQ(queue.Bytes(), 200u);
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Bytes(), 0u);
}

TEST(PacketQueueTest, DropsTheOldestUpToAKeyPacket)
{
    struct Case {
        const char* label;
        size_t maxPackets;
        size_t maxBytes;
        std::vector<bool> keys; // one packet of 100 bytes each, in order
        size_t size;            // packets left
        uint64_t front;         // order of the first one left
        uint64_t dropped;
    };
    const Case cases[] = {
        // Sound: every packet a key packet; the count limit drops one at a time.
        {"all key, count", 3, 100000, {true, true, true, true, true}, 3, 2, 2},
        {"all key, bytes", 100, 250, {true, true, true, true}, 2, 2, 2},
        // Pictures: over the limit, the queue restarts at the next key picture.
        {"to the next key", 4, 100000, {true, false, false, true, false}, 2, 3, 3},
        // No key picture left: everything goes, and so does what follows until a key one.
        {"until a key arrives", 3, 100000, {true, false, false, false, false, true, false}, 2, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PacketQueue queue(c.maxPackets, c.maxBytes);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            queue.Push(i, MakePacket(100, c.keys[i]));
            EXPECT_LE(queue.Size(), c.maxPackets);
            EXPECT_LE(queue.Bytes(), c.maxBytes);
        }
        EXPECT_EQ(queue.Size(), c.size);
        ASSERT_FALSE(queue.Empty());
        EXPECT_EQ(queue.FrontOrder(), c.front);
        EXPECT_EQ(queue.Dropped(), c.dropped);
        EXPECT_NE(queue.Pop()->flags & AV_PKT_FLAG_KEY, 0);
    }
}

} // namespace
