/*
 * Reads packets from a local movie through one format context. Open selects every stream and gives
 * each its own queue. Next serves queued packets first; otherwise it reads on, returning the
 * wanted stream's packet and parking the others in their queues with a read-order number. Rewind
 * and Seek move the input, then clear every queue and the end flag through Restart.
 */
#include "platform/media/Demuxer.h"

#include <algorithm>

HRESULT Demuxer::Open(const std::string& path, std::unique_ptr<Demuxer>* demuxer,
                      std::shared_ptr<InterruptFlag> interrupt)
{
    GUARD_CONDITION(demuxer != nullptr, E_POINTER);
    // Built privately and handed to the caller only after the packet, the input and the context
    // have all opened.
    std::unique_ptr<Demuxer> opened(new Demuxer());
    opened->packet_.reset(av_packet_alloc());
    GUARD_CONDITION(opened->packet_ != nullptr, E_OUTOFMEMORY);
    GUARD_HR(MovieInput::Open(path, &opened->input_, std::move(interrupt)));
    GUARD_HR(opened->input_->OpenContext(&opened->context_));
    opened->selected_.assign(opened->context_->nb_streams, true);
    opened->queues_.resize(opened->context_->nb_streams);
    *demuxer = std::move(opened);
    return S_OK;
}

int64_t Demuxer::StartTime() const
{
    const int64_t start = context_->start_time;
    // Converts microseconds to 100-ns ticks: a start of 1,000,000 µs gives 10,000,000. An unknown
    // or negative start counts as 0.
    return start != AV_NOPTS_VALUE && start > 0 ? av_rescale_q(start, AV_TIME_BASE_Q, kTickTimeBase) : 0;
}

int64_t Demuxer::Duration() const
{
    int64_t duration = context_->duration;
    if (duration == AV_NOPTS_VALUE || duration < 0) {
        // Some containers only know their streams' lengths.
        duration = AV_NOPTS_VALUE;
        for (uint32_t i = 0; i < context_->nb_streams; ++i) {
            const AVStream& stream = *context_->streams[i];
            if (stream.duration != AV_NOPTS_VALUE) {
                // The longest stream wins, each rescaled to microseconds: 90000 units at 1/90000
                // give 1,000,000 µs. Streams without a length are skipped.
                duration = std::max(duration == AV_NOPTS_VALUE ? 0 : duration,
                                    av_rescale_q(stream.duration, stream.time_base, AV_TIME_BASE_Q));
            }
        }
    }
    return duration == AV_NOPTS_VALUE ? -1 : av_rescale_q(duration, AV_TIME_BASE_Q, kTickTimeBase);
}

void Demuxer::Select(uint32_t index, bool selected)
{
    selected_[index] = selected;
    // Discarding tells libavformat to skip the stream's packets; Next also drops them by
    // `selected_`.
    context_->streams[index]->discard = selected ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if (!selected) {
        queues_[index].Clear();
    }
}

HRESULT Demuxer::Next(int wanted, uint32_t* stream, AVPacketPtr* packet, bool* found)
{
    *found = false;
    GUARD_CONDITION(!Interrupted(), E_ABORT);
    // Waiting packets first: the wanted stream's, or the oldest of all.
    PacketQueue* oldest = nullptr;
    uint32_t oldestIndex = 0;
    // Among the eligible queues, the one whose front packet was read earliest wins, which keeps
    // file order when any stream is wanted.
    for (uint32_t i = 0; i < queues_.size(); ++i) {
        if ((wanted < 0 || i == static_cast<uint32_t>(wanted)) && !queues_[i].Empty() &&
            (oldest == nullptr || queues_[i].FrontOrder() < oldest->FrontOrder())) {
            oldest = &queues_[i];
            oldestIndex = i;
        }
    }
    if (oldest != nullptr) {
        *stream = oldestIndex;
        *packet = oldest->Pop();
        *found = true;
        return S_OK;
    }
    // Once ended, Next returns only queued packets, then found false, until Restart.
    while (!ended_) {
        GUARD_CONDITION(!Interrupted(), E_ABORT);
        const int result = av_read_frame(context_.get(), packet_.get());
        if (result == AVERROR(EAGAIN)) {
            // Try again: the demuxer skipped something it could not use.
            continue;
        }
        // An end of file seen while interrupted is not a clean end; it takes the failure path
        // below.
        if (result == AVERROR_EOF && !Interrupted()) {
            ended_ = true;
            return S_OK;
        }
        if (result < 0) {
            // Unreadable data ends the input; the streams then end as usual.
            ended_ = true;
            return InputFailure(*input_, result, "av_read_frame");
        }
        const auto index = static_cast<uint32_t>(packet_->stream_index);
        if (index >= selected_.size() || !selected_[index]) {
            av_packet_unref(packet_.get());
            continue;
        }
        // The read packet moves into a fresh one that the caller or a queue owns, leaving packet_
        // empty for the next read.
        AVPacketPtr taken(av_packet_alloc());
        GUARD_CONDITION(taken != nullptr, E_OUTOFMEMORY);
        av_packet_move_ref(taken.get(), packet_.get());
        // Every selected packet is numbered, including those returned directly, so queue fronts
        // compare by read order.
        const uint64_t order = order_++;
        if (wanted < 0 || index == static_cast<uint32_t>(wanted)) {
            *stream = index;
            *packet = std::move(taken);
            *found = true;
            return S_OK;
        }
        PacketQueue& queue = queues_[index];
        const size_t dropped = queue.Push(order, std::move(taken));
        // Push reports this push's drops. When that equals the queue's total, these are its first
        // drops.
        if (dropped > 0 && queue.Dropped() == dropped) {
            // Said at the first loss, not once per packet.
            LogMessage("Stream %u is not being read: dropped %zu waiting packets to stay within "
                       "%zu packets / %zu bytes\n",
                       index, dropped, PacketQueue::kMaxPackets, PacketQueue::kMaxBytes);
        }
    }
    return S_OK;
}

uint64_t Demuxer::DroppedPackets() const
{
    uint64_t dropped = 0;
    for (const PacketQueue& queue : queues_) {
        dropped += queue.Dropped();
    }
    return dropped;
}

void Demuxer::Restart()
{
    for (PacketQueue& queue : queues_) {
        queue.Clear();
    }
    // order_ is kept, so the numbers keep increasing across seeks.
    ended_ = false;
}

HRESULT Demuxer::Rewind()
{
    AVFormatInputPtr reopened;
    // Opens a fresh context instead of seeking. The stream count must match because selection and
    // queues are indexed by stream.
    GUARD_HR(input_->OpenContext(&reopened));
    GUARD_CONDITION(reopened->nb_streams == selected_.size(), E_UNEXPECTED);
    context_ = std::move(reopened);
    for (uint32_t i = 0; i < selected_.size(); ++i) {
        // Puts the discard flags onto the new context's streams.
        Select(i, selected_[i]);
    }
    Restart();
    return S_OK;
}

HRESULT Demuxer::Seek(int64_t position)
{
    GUARD_CONDITION(!Interrupted(), E_ABORT);
    // The position counts from the movie's start, so the clock's start is added back. A position
    // of 5 s (50,000,000 ticks) with a 1 s start seeks to 6,000,000 µs. Stream -1 means the target
    // is in AV_TIME_BASE units.
    const int64_t target = av_rescale_q(position + StartTime(), kTickTimeBase, AV_TIME_BASE_Q);
    // The key frame at or before the position; failing that, the nearest one.
    int result = avformat_seek_file(context_.get(), -1, INT64_MIN, target, target, 0);
    if (result < 0) {
        result = avformat_seek_file(context_.get(), -1, INT64_MIN, target, INT64_MAX, 0);
    }
    if (result < 0) {
        GUARD_HR(InputFailure(*input_, result, "avformat_seek_file"));
    }
    // Queued packets and the end flag belong to the old position.
    Restart();
    return S_OK;
}
