// RotatePixels on a 1080p RGB32 frame, with each kernel, and RotateI420 on a
// 1080p 4:2:0 frame, with the output in cache and not, each beside a plain
// copy of a frame of the same size.
#include "transcode/FrameRotator.h"
#include "transcode/PlanarRotation.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr size_t kFrameBytes = size_t {kWidth} * kHeight * 4;
constexpr size_t kI420Bytes = size_t {kWidth} * kHeight * 3 / 2;

struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Frame = std::unique_ptr<uint8_t, AlignedFree>;

Frame MakeFrame(size_t bytes = kFrameBytes)
{
    Frame frame(static_cast<uint8_t*>(std::aligned_alloc(64, bytes)));
    for (size_t i = 0; i < bytes; ++i) {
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
    const RotateKernel kernel = state.range(1) == 0 ? RotateKernel::Sse2 : RotateKernel::Avx2;
    if (!RotateKernelAvailable(kernel)) {
        state.SkipWithError("kernel not supported by this processor");
        return;
    }
    const Frame source = MakeFrame();
    const Frame destination = MakeFrame();
    const int32_t outputStride = static_cast<int32_t>((rotation == 2 ? kWidth : kHeight) * 4);
    for (auto _ : state) {
        RotatePixels(kernel, rotation, source.get(), kWidth * 4, kWidth, kHeight, destination.get(),
                     outputStride);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
// Arguments: rotation, kernel (0 SSE2, 1 AVX2).
BENCHMARK(BM_RotatePixels1080p)
    ->ArgNames({"rotation", "avx2"})
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// With one output frame it stays in cache. With `kColdFrames` of them, written
// in turn, it does not, as in a save, where the encoder's own work pushes the
// turned frames out between uses.
constexpr int kColdFrames = 24;

std::vector<Frame> MakeFrames(int64_t count, size_t bytes)
{
    std::vector<Frame> frames;
    for (int64_t i = 0; i < count; ++i) {
        frames.push_back(MakeFrame(bytes));
    }
    return frames;
}

// Argument: output frames.
void BM_MemcpyI420_1080p(benchmark::State& state)
{
    const Frame source = MakeFrame(kI420Bytes);
    const std::vector<Frame> destinations = MakeFrames(state.range(0), kI420Bytes);
    size_t next = 0;
    for (auto _ : state) {
        std::memcpy(destinations[next].get(), source.get(), kI420Bytes);
        next = (next + 1) % destinations.size();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kI420Bytes));
}
BENCHMARK(BM_MemcpyI420_1080p)->ArgName("frames")->Arg(1)->Arg(kColdFrames)->Unit(benchmark::kMillisecond);

// Arguments: rotation, output frames.
void BM_RotateI420_1080p(benchmark::State& state)
{
    const int rotation = static_cast<int>(state.range(0));
    const Frame source = MakeFrame(kI420Bytes);
    const auto lumaBytes = size_t {kWidth} * kHeight;
    const I420Planes in {source.get(), source.get() + lumaBytes, source.get() + lumaBytes * 5 / 4,
                         kWidth, kWidth / 2};
    // Output rows 128-byte aligned, as the save lays them out.
    const int32_t outputStride = static_cast<int32_t>((rotation % 2 == 0 ? kWidth : kHeight) + 127) / 128 * 128;
    const size_t outputLuma = size_t(outputStride) * (rotation % 2 == 0 ? kHeight : kWidth);
    const std::vector<Frame> destinations = MakeFrames(state.range(1), outputLuma * 3 / 2);
    size_t next = 0;
    for (auto _ : state) {
        uint8_t* destination = destinations[next].get();
        const I420OutputPlanes out {destination, destination + outputLuma, destination + outputLuma * 5 / 4,
                                    outputStride, outputStride / 2};
        RotateI420(rotation, in, kWidth, kHeight, out);
        next = (next + 1) % destinations.size();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kI420Bytes));
}
BENCHMARK(BM_RotateI420_1080p)
    ->ArgNames({"rotation", "frames"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, kColdFrames}})
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
