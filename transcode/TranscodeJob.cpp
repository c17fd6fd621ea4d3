/*
 * Numbers jobs from one atomic counter and builds a job from its paths, rotation and kind.
 */
#include "transcode/TranscodeJob.h"

#include <atomic>
#include <utility>

namespace {
std::atomic<uint32_t> g_nextJobId{0};
} // namespace

uint32_t NextTranscodeJobId()
{
    // Relaxed order suffices: fetch_add alone keeps every number unique across threads.
    return g_nextJobId.fetch_add(1, std::memory_order_relaxed);
}

TranscodeJob::TranscodeJob(std::string inputPath, std::string outputPath, int rotation,
                           TranscodeKind kind)
    : inputPath(std::move(inputPath)), outputPath(std::move(outputPath)), rotation(rotation), kind(kind)
{
}
