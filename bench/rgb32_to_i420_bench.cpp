// RGB32 to 4:2:0 on the same 1080p frame three ways, with the same matrix and
// range: the writer's SSE2 converter, swscale, and libyuv (which converts only
// with BT.601, limited range in ARGBToI420 and full range in ARGBToJ420).
#include "platform/media/AVUtils.h"
#include "platform/media/Rgb32ToI420.h"

#include <benchmark/benchmark.h>
#include <libyuv/convert_from_argb.h>

#include <vector>

namespace {
// The U and V planes are width * height / 4 bytes, which is exact only because both sizes are
// even: 960 x 540 = 518400.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Built once per benchmark run, outside the timed loop, so only the conversion is measured. Every
// plane is tightly packed, with strides equal to row widths.
struct Frames {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t {kWidth} * kHeight * 4);
    std::vector<uint8_t> y = std::vector<uint8_t>(size_t {kWidth} * kHeight);
    std::vector<uint8_t> u = std::vector<uint8_t>(size_t {kWidth} * kHeight / 4);
    std::vector<uint8_t> v = std::vector<uint8_t>(size_t {kWidth} * kHeight / 4);
    Frames()
    {
        // Smooth gradients with some texture, like a picture rather than noise.
        for (int row = 0; row < kHeight; ++row) {
            for (int x = 0; x < kWidth; ++x) {
                // The swscale run reads these bytes as AV_PIX_FMT_BGRA: p[0] is blue, p[2] is red
                // and p[3] is opaque alpha. Blue climbs across the row (x = 960 gives 960 * 255 /
                // 1920 = 127), and red's XOR pattern adds the texture.
                uint8_t* p = &rgb[(size_t {static_cast<size_t>(row)} * kWidth + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / kWidth);
                p[1] = static_cast<uint8_t>(row * 255 / kHeight);
                p[2] = static_cast<uint8_t>((x ^ row) & 0xFF);
                p[3] = 0xFF;
            }
        }
    }
};

// Argument 0 gives BT.601 limited, 1 gives BT.601 full, and 2 gives BT.709 limited. Any other
// value falls to BT.601 limited.
YuvColour ColourOf(int64_t choice)
{
    YuvColour colour;
    colour.matrix = choice == 2 ? MFVideoTransferMatrix_BT709 : MFVideoTransferMatrix_BT601;
    colour.range = choice == 1 ? MFNominalRange_0_255 : MFNominalRange_16_235;
    return colour;
}

// Arguments: 0 BT.601 limited, 1 BT.601 full, 2 BT.709 limited.
void BM_Sse2(benchmark::State& state)
{
    Frames f;
    const YuvColour colour = ColourOf(state.range(0));
    // Coefficients are worked out once, so the timing excludes their set-up.
    const auto c = MakeRgb32ToI420Coefficients(colour);
    for (auto _ : state) {
        ConvertRgb32ToI420(c, f.rgb.data(), kWidth * 4, kWidth, kHeight, f.y.data(), kWidth,
                           f.u.data(), kWidth / 2, f.v.data(), kWidth / 2);
        // Keeps the compiler from treating the plane stores as dead and dropping them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Sse2)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Second argument: swscale flags.
void BM_Swscale(benchmark::State& state)
{
    Frames f;
    const YuvColour colour = ColourOf(state.range(0));
    // The source and destination sizes match, so swscale does only the colour conversion and the
    // chroma halving. The second argument picks the swscale flags.
    SwsContextPtr context(sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight,
                                         AV_PIX_FMT_YUV420P, static_cast<int>(state.range(1)),
                                         nullptr, nullptr, nullptr));
    // false marks YUV as the destination side. When set-up fails, the run reports an error instead
    // of a time.
    if (!context || FAILED(SetSwsColour(context.get(), colour, false))) {
        state.SkipWithError("swscale set-up failed");
        return;
    }
    // A packed source uses only the first plane and stride. The unused entries are null or zero.
    const uint8_t* source[4] = {f.rgb.data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {kWidth * 4, 0, 0, 0};
    uint8_t* planes[4] = {f.y.data(), f.u.data(), f.v.data(), nullptr};
    const int strides[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
    for (auto _ : state) {
        sws_scale(context.get(), source, sourceStride, 0, kHeight, planes, strides);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Swscale)
    ->Args({0, SWS_FAST_BILINEAR})
    ->Args({0, SWS_BILINEAR})
    ->Args({1, SWS_BILINEAR})
    ->Args({2, SWS_FAST_BILINEAR})
    ->Args({2, SWS_BILINEAR})
    ->Unit(benchmark::kMillisecond);

// Only BT.601: 0 limited (ARGBToI420), 1 full (ARGBToJ420).
void BM_Libyuv(benchmark::State& state)
{
    Frames f;
    // Both libyuv calls share one signature, so a single pointer selects between them. Only
    // argument 1 picks the full-range ARGBToJ420.
    const auto convert = state.range(0) == 1 ? libyuv::ARGBToJ420 : libyuv::ARGBToI420;
    for (auto _ : state) {
        convert(f.rgb.data(), kWidth * 4, f.y.data(), kWidth, f.u.data(), kWidth / 2, f.v.data(),
                kWidth / 2, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Libyuv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
