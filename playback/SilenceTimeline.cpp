#include "playback/SilenceTimeline.h"

#include <algorithm>

namespace {
// Enough for the stretches of a long underrun between two reads of the time.
constexpr size_t kPublishedReserve = 256;
} // namespace

SilenceTimeline::SilenceTimeline()
{
    published.reserve(kPublishedReserve);
}

void SilenceTimeline::Add(uint64_t start, uint64_t frames)
{
    if (frames == 0) {
        // Most calls add nothing; they still publish what an earlier call had
        // to keep back, or the clock would run ahead of the sound until the
        // next underrun.
        if (unpublishedCount > 0) {
            TryPublish();
        }
        return;
    }
    if (unpublishedCount > 0) {
        Stretch& last = unpublished[unpublishedCount - 1];
        // Silence right after silence, or no room left: one longer stretch.
        if (last.start + last.frames == start || unpublishedCount == kMaxUnpublished) {
            last.frames = start + frames - last.start;
            TryPublish();
            return;
        }
    }
    unpublished[unpublishedCount++] = Stretch {start, frames};
    TryPublish();
}

void SilenceTimeline::TryPublish()
{
    std::unique_lock lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return;
    }
    for (size_t i = 0; i < unpublishedCount; ++i) {
        const Stretch& stretch = unpublished[i];
        // A full store (the time has not been read for long) merges rather than allocates.
        if (!published.empty() && (published.back().start + published.back().frames == stretch.start ||
                                   published.size() == published.capacity())) {
            published.back().frames = stretch.start + stretch.frames - published.back().start;
        } else {
            published.push_back(stretch);
        }
    }
    unpublishedCount = 0;
}

uint64_t SilenceTimeline::SoundFramesBefore(uint64_t position)
{
    std::lock_guard lock(mutex);
    uint64_t silence = retiredSilence;
    size_t passed = 0;
    for (const Stretch& stretch : published) {
        if (stretch.start >= position) {
            break;
        }
        const uint64_t end = stretch.start + stretch.frames;
        if (end <= position) {
            retiredSilence += stretch.frames;
            ++passed;
        }
        silence += std::min(end, position) - stretch.start;
    }
    published.erase(published.begin(), published.begin() + static_cast<ptrdiff_t>(passed));
    return position - std::min(silence, position);
}

void SilenceTimeline::Clear()
{
    std::lock_guard lock(mutex);
    published.clear();
    retiredSilence = 0;
    unpublishedCount = 0;
}
