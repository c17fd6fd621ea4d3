/*
 * Checks the RGB32 to I420 converter in three ways. The SIMD ConvertRgb32ToI420 must equal
 * ConvertRgb32ToI420Reference byte for byte on random pixels. Solid colours must match the Kr/Kb
 * matrix formula within one step. Chroma must be the average of each 2x2 block. Coefficients come
 * from MakeRgb32ToI420Coefficients for a matrix and nominal range pair and are passed unchanged to
 * whichever converter runs. Input pixels are laid out B, G, R, X.
 */
#include "platform/media/Rgb32ToI420.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Planes {
    std::vector<uint8_t> y, u, v;
    // Chroma planes are a quarter of the luma size, which assumes even width and height. For
    // example, 16x2 gives 32 luma bytes and 8 bytes for each chroma plane.
    Planes(uint32_t w, uint32_t h) : y(w * h), u(w * h / 4), v(w * h / 4) {}
};

TEST(Rgb32ToI420, simdPath_equalsTheScalarOneForEveryWidth)
{
    // The fixed seed makes the random pixels the same on every run.
    std::mt19937 random(7);
    // Widths around and below 16, and ones that are not multiples of 16, such as 14, 18 and 34,
    // make the comparison cover any leftover columns.
    for (uint32_t width : {2u, 14u, 16u, 18u, 34u, 320u}) {
        const uint32_t height = 6;
        std::vector<uint8_t> rgb(width * 4 * height);
        for (auto& byte : rgb) {
            byte = static_cast<uint8_t>(random());
        }
        for (auto matrix : {MFVideoTransferMatrix_BT601, MFVideoTransferMatrix_BT709}) {
            for (auto range : {MFNominalRange_16_235, MFNominalRange_0_255}) {
                const auto c = MakeRgb32ToI420Coefficients({matrix, range});
                Planes fast(width, height);
                Planes slow(width, height);
                // Rows are tightly packed at 4 bytes per pixel. Chroma rows are width/2 bytes.
                const int32_t stride = static_cast<int32_t>(width * 4);
                ConvertRgb32ToI420(c, rgb.data(), stride, width, height, fast.y.data(), width,
                                   fast.u.data(), width / 2, fast.v.data(), width / 2);
                ConvertRgb32ToI420Reference(c, rgb.data(), stride, width, height, slow.y.data(),
                                            width, slow.u.data(), width / 2, slow.v.data(), width / 2);
                EXPECT_EQ(slow.y, fast.y) << width;
                EXPECT_EQ(slow.u, fast.u) << width;
                EXPECT_EQ(slow.v, fast.v) << width;
            }
        }
    }
}

TEST(Rgb32ToI420, matchesTheMatrixFormulaWithinOneStep)
{
    struct Case {
        MFVideoTransferMatrix matrix;
        MFNominalRange range;
        double kr, kb;
        bool full;
    };
    const Case cases[] = {
        {MFVideoTransferMatrix_BT601, MFNominalRange_16_235, 0.299, 0.114, false},
        {MFVideoTransferMatrix_BT709, MFNominalRange_16_235, 0.2126, 0.0722, false},
        {MFVideoTransferMatrix_BT709, MFNominalRange_0_255, 0.2126, 0.0722, true},
    };
    const uint8_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0},
                                  {0, 0, 255}, {200, 50, 100}, {17, 130, 240}};
    for (const Case& c : cases) {
        const auto k = MakeRgb32ToI420Coefficients({c.matrix, c.range});
        for (const auto& rgbColour : colours) {
            const double r = rgbColour[0], g = rgbColour[1], b = rgbColour[2];
            // A 16 × 2 block of one colour goes through the SIMD path.
            std::vector<uint8_t> rgb;
            for (int p = 0; p < 32; ++p) {
                rgb.insert(rgb.end(), {rgbColour[2], rgbColour[1], rgbColour[0], 0});
            }
            Planes out(16, 2);
            ConvertRgb32ToI420(k, rgb.data(), 64, 16, 2, out.y.data(), 16, out.u.data(), 8,
                               out.v.data(), 8);
            // Luma on the 0–255 scale. Limited range then maps it to 16 + 219/255·y. For example,
            // white under BT.601 gives 16 + 219 = 235.
            const double y = c.kr * r + (1 - c.kr - c.kb) * g + c.kb * b;
            const double scaleY = c.full ? 1 : 219.0 / 255;
            const double scaleC = c.full ? 1 : 224.0 / 255;
            EXPECT_NEAR((c.full ? 0 : 16) + scaleY * y, out.y[5], 1.0);
            // The clamp matters at the extremes. For BT.709 full-range blue, y = 18.41 and 128 +
            // 236.59/1.8556 = 255.5, which the converter can only store as 255.
            EXPECT_NEAR(std::clamp(128 + scaleC * (b - y) / (2 * (1 - c.kb)), 0.0, 255.0), out.u[3], 1.0);
            EXPECT_NEAR(std::clamp(128 + scaleC * (r - y) / (2 * (1 - c.kr)), 0.0, 255.0), out.v[3], 1.0);
        }
    }
}

TEST(Rgb32ToI420, chromaIsTheAverageOfEachTwoByTwoBlock)
{
    // 16 × 2 pixels so the SIMD path runs: every 2 × 2 block holds two red and
    // two blue pixels, whose chroma average is that of the two colours.
    std::vector<uint8_t> rgb;
    // A pixel is red when x + row is even, so each 2x2 block holds red and blue on its diagonals.
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 16; ++x) {
            const bool red = (x + row) % 2 == 0;
            rgb.insert(rgb.end(), {uint8_t(red ? 0 : 255), 0, uint8_t(red ? 255 : 0), 0});
        }
    }
    const auto c = MakeRgb32ToI420Coefficients({MFVideoTransferMatrix_BT709, MFNominalRange_0_255});
    Planes out(16, 2);
    ConvertRgb32ToI420(c, rgb.data(), 64, 16, 2, out.y.data(), 16, out.u.data(), 8, out.v.data(), 8);
    const double kr = 0.2126, kb = 0.0722;
    const double yRed = kr * 255, yBlue = kb * 255;
    // With BT.709 full range, red has y = 54.21 and blue has y = 18.41. This gives U = 128 +
    // 182.38/2/1.8556 ≈ 177.1, and likewise V ≈ 185.9.
    const double uAverage = 128 + ((0 - yRed) + (255 - yBlue)) / 2 / (2 * (1 - kb));
    const double vAverage = 128 + ((255 - yRed) + (0 - yBlue)) / 2 / (2 * (1 - kr));
    for (int block = 0; block < 8; ++block) {
        EXPECT_NEAR(uAverage, out.u[block], 1.0) << block;
        EXPECT_NEAR(vAverage, out.v[block], 1.0) << block;
    }
    // Pixel 0 of row 0 is red and pixel 1 is blue. Full range adds no offset to luma.
    EXPECT_NEAR(yRed, out.y[0], 1.0);
    EXPECT_NEAR(yBlue, out.y[1], 1.0);
}

} // namespace
