// RotatePixels on a 1080p RGB32 frame beside a plain copy of the same frame.
#include "transcode/FrameRotator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr size_t kFrameBytes = size_t {kWidth} * kHeight * 4;

struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Frame = std::unique_ptr<uint8_t, AlignedFree>;

Frame MakeFrame()
{
    Frame frame(static_cast<uint8_t*>(std::aligned_alloc(64, kFrameBytes)));
    for (size_t i = 0; i < kFrameBytes; ++i) {
        frame.get()[i] = static_cast<uint8_t>(i * 7);
    }
    return frame;
}

void BM_Memcpy1080p(benchmark::State& state)
{
    const Frame source = MakeFrame();
    const Frame destination = MakeFrame();
    for (auto _ : state) {
        std::memcpy(destination.get(), source.get(), kFrameBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_Memcpy1080p)->Unit(benchmark::kMillisecond);

void BM_RotatePixels1080p(benchmark::State& state)
{
    const int rotation = static_cast<int>(state.range(0));
    const Frame source = MakeFrame();
    const Frame destination = MakeFrame();
    const int32_t outputStride = static_cast<int32_t>((rotation == 2 ? kWidth : kHeight) * 4);
    for (auto _ : state) {
        RotatePixels(rotation, source.get(), kWidth * 4, kWidth, kHeight, destination.get(),
                     outputStride);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_RotatePixels1080p)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
