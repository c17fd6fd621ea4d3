/*
 * Checks the H.264 encoder factory in two ways: how it registers locally in the encoder registry,
 * and what encoders it creates. The registration must match only an RGB32-to-H.264 video encoder
 * lookup, and it must vanish after MFTUnregisterLocal. Each CreateInstance must return a separate
 * encoder built on the library's top-ranked software H.264 codec, preset to rate control mode 2
 * and quality 100. Configure turns that quality into a CRF and a preset in the options dictionary,
 * and it clears the context's bit-rate fields.
 */
#include "transcode/H264ClassFactory.h"

#include "platform/media/AVUtils.h"
#include "platform/media/EncoderRegistry.h"
#include "platform/media/MediaGuids.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <gtest/gtest.h>

#include <string>

namespace {

// Lookup type pairs: RGB32 and H.264 form the one pair the factory claims, and NV12 is a near miss
// that must not match.
const MFT_REGISTER_TYPE_INFO kRgb32 = {MFMediaType_Video, MFVideoFormat_RGB32};
const MFT_REGISTER_TYPE_INFO kH264 = {MFMediaType_Video, MFVideoFormat_H264};
const MFT_REGISTER_TYPE_INFO kNv12 = {MFMediaType_Video, MFVideoFormat_NV12};

TEST(H264ClassFactory, registersForRgb32ToH264Only_untilUnregistered)
{
    auto& registry = EncoderRegistry::Instance();
    // The pair must be unclaimed at the start, so the match found after registering can only come
    // from this factory.
    EXPECT_EQ(nullptr, registry.FindLocal(MFT_CATEGORY_VIDEO_ENCODER, &kRgb32, &kH264));
    const auto factory = RegisterH264EncoderFactory();
    EXPECT_EQ(factory, registry.FindLocal(MFT_CATEGORY_VIDEO_ENCODER, &kRgb32, &kH264));
    EXPECT_EQ(nullptr, registry.FindLocal(MFT_CATEGORY_VIDEO_ENCODER, &kNv12, &kH264));
    EXPECT_EQ(nullptr, registry.FindLocal(MFT_CATEGORY_AUDIO_ENCODER, &kRgb32, &kH264));
    EXPECT_EQ(S_OK, MFTUnregisterLocal(factory));
    EXPECT_EQ(nullptr, registry.FindLocal(MFT_CATEGORY_VIDEO_ENCODER, &kRgb32, &kH264));
    // A second unregister of the same factory must fail, which shows that the first call really
    // removed it.
    EXPECT_TRUE(FAILED(MFTUnregisterLocal(factory)));
}

TEST(H264ClassFactory, eachInstance_isTheLibrarysFirstH264EncoderSetToFullQuality)
{
    H264ClassFactory factory;
    std::shared_ptr<Encoder> first;
    std::shared_ptr<Encoder> second;
    ASSERT_EQ(S_OK, factory.CreateInstance(&first));
    ASSERT_EQ(S_OK, factory.CreateInstance(&second));
    // Two calls must give two encoder objects, not one shared instance.
    EXPECT_NE(first, second);

    std::vector<const AVCodec*> ranked;
    ASSERT_EQ(S_OK, MFTEnumEx(MFT_CATEGORY_VIDEO_ENCODER,
                              MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_SORTANDFILTER, nullptr, &kH264,
                              &ranked));
    // SORTANDFILTER ranking must list only software encoders, and the first of them must be both
    // this encoder's codec and the library's default H.264 encoder.
    ASSERT_FALSE(ranked.empty());
    EXPECT_EQ(ranked.front(), first->GetCodec());
    EXPECT_EQ(avcodec_find_encoder(AV_CODEC_ID_H264), first->GetCodec());
    for (const AVCodec* codec : ranked) {
        EXPECT_EQ(0, codec->capabilities & AV_CODEC_CAP_HARDWARE) << codec->name;
    }

    uint32_t mode = 0;
    uint32_t quality = 0;
    EXPECT_EQ(S_OK, first->GetValue(CODECAPI_AVEncCommonRateControlMode, &mode));
    EXPECT_EQ(S_OK, first->GetValue(CODECAPI_AVEncCommonQuality, &quality));
    EXPECT_EQ(2u, mode);
    EXPECT_EQ(100u, quality);
}

TEST(H264ClassFactory, fullQuality_becomesCrf18AtVeryfastWithoutABitRateCap)
{
    H264ClassFactory factory;
    std::shared_ptr<Encoder> encoder;
    ASSERT_EQ(S_OK, factory.CreateInstance(&encoder));
    AVCodecContextPtr context(avcodec_alloc_context3(encoder->GetCodec()));
    context->bit_rate = 5000000;
    AVDictionary* options = nullptr;
    // The context carries a 5000000 bit rate so the test can show that Configure zeroes it in
    // quality mode instead of using it as a cap.
    ASSERT_EQ(S_OK, encoder->Configure(context.get(), &options));
    const AVDictionaryEntry* crf = av_dict_get(options, "crf", nullptr, 0);
    const AVDictionaryEntry* preset = av_dict_get(options, "preset", nullptr, 0);
    ASSERT_NE(nullptr, crf);
    ASSERT_NE(nullptr, preset);
    EXPECT_DOUBLE_EQ(18.0, std::stod(crf->value));
    EXPECT_STREQ("veryfast", preset->value);
    EXPECT_EQ(0, context->bit_rate);
    EXPECT_EQ(0, context->rc_max_rate);
    av_dict_free(&options);

    // Lower quality, higher CRF, on the same line: q = 0 is CRF 51.
    ASSERT_EQ(S_OK, encoder->SetValue(CODECAPI_AVEncCommonQuality, 0));
    // The same context and encoder are reused, and fresh options come back after the earlier
    // dictionary was freed.
    ASSERT_EQ(S_OK, encoder->Configure(context.get(), &options));
    EXPECT_DOUBLE_EQ(51.0, std::stod(av_dict_get(options, "crf", nullptr, 0)->value));
    av_dict_free(&options);
    // 101 is one past the top of the quality range, so it must be refused rather than clamped.
    EXPECT_EQ(E_INVALIDARG, encoder->SetValue(CODECAPI_AVEncCommonQuality, 101));
}

} // namespace
