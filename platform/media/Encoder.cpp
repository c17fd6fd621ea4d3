/*
 * Keeps an encoder's codec with the rate-control properties set on it, and turns them into codec
 * settings. SetValue accepts two properties and range-checks them. Configure gives an x264-like
 * codec a fixed preset and maps quality to CRF. Other codecs get a fixed quantiser. In CBR mode it
 * pins the rate limits to the bit rate already on the context.
 */
#include "platform/media/Encoder.h"

#include "platform/media/AVUtils.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kMaxQuality = 100;
// x264's speed for every save: its default (medium) is several times slower
// for little gain at the quality we ask for.
constexpr const char* kX264Preset = "veryfast";

bool HasPrivateOption(const AVCodec* codec, const char* name)
{
    return codec->priv_class != nullptr &&
           av_opt_find(const_cast<AVClass**>(&codec->priv_class), name, nullptr, 0,
                       AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// Quality q (0..100) as x264's constant rate factor, linearly: CRF = 51 - 0.33 q.
// q = 100 gives CRF 18 (visually lossless), q = 0 gives 51 (x264's worst).
double QualityToCrf(uint32_t quality)
{
    // Quality 70 gives 27.9, written as "27.90".
    return 51.0 - 0.33 * static_cast<double>(quality);
}
} // namespace

bool Encoder::GuidLess::operator()(const GUID& a, const GUID& b) const
{
    // Byte order gives the map a strict total order; it carries no other meaning.
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

Encoder::Encoder(const AVCodec* codec) : codec_(codec) {}

HRESULT Encoder::SetValue(const GUID& property, uint32_t value)
{
    const bool knownProperty =
        property == CODECAPI_AVEncCommonRateControlMode || property == CODECAPI_AVEncCommonQuality;
    GUARD_CONDITION(knownProperty, E_INVALIDARG);
    if (property == CODECAPI_AVEncCommonRateControlMode) {
        GUARD_CONDITION(value <= eAVEncCommonRateControlMode_Quality, E_INVALIDARG);
    } else {
        GUARD_CONDITION(value <= kMaxQuality, E_INVALIDARG);
    }
    // Setting a property again overwrites its value.
    values_[property] = value;
    return S_OK;
}

HRESULT Encoder::GetValue(const GUID& property, uint32_t* value) const
{
    GUARD_CONDITION(value != nullptr, E_POINTER);
    const auto found = values_.find(property);
    if (found == values_.end()) {
        return MF_E_ATTRIBUTENOTFOUND;
    }
    *value = found->second;
    return S_OK;
}

HRESULT Encoder::Configure(AVCodecContext* context, AVDictionary** options) const
{
    GUARD_CONDITION(context != nullptr && options != nullptr, E_POINTER);
    // A codec with both private options is treated as x264, and it gets the fixed preset whatever
    // the properties say.
    const bool isX264 = HasPrivateOption(codec_, "crf") && HasPrivateOption(codec_, "preset");
    if (isX264) {
        GUARD_HR(AVCheck(av_dict_set(options, "preset", kX264Preset, 0), "av_dict_set"));
    }
    uint32_t mode = eAVEncCommonRateControlMode_CBR;
    const bool hasMode = SUCCEEDED(GetValue(CODECAPI_AVEncCommonRateControlMode, &mode));
    uint32_t quality = 0;
    const bool hasQuality = SUCCEEDED(GetValue(CODECAPI_AVEncCommonQuality, &quality));
    const bool qualityDriven = hasMode && (mode == eAVEncCommonRateControlMode_UnconstrainedVBR ||
                                           mode == eAVEncCommonRateControlMode_Quality);
    // Quality drives the rate only in the unconstrained-VBR and quality modes, and only when a
    // quality was set.
    if (qualityDriven && hasQuality) {
        if (isX264) {
            char crf[16];
            std::snprintf(crf, sizeof(crf), "%.2f", QualityToCrf(quality));
            GUARD_HR(AVCheck(av_dict_set(options, "crf", crf, 0), "av_dict_set"));
        } else {
            // Other encoders: a fixed quantiser on their own scale, 1 best.
            context->flags |= AV_CODEC_FLAG_QSCALE;
            // Quality 100 gives qscale 1 and quality 0 gives 31, in lambda units. SetValue's
            // 0..100 range keeps the unsigned subtraction from wrapping.
            context->global_quality =
                static_cast<int>(std::lround(FF_QP2LAMBDA * (1.0 + (kMaxQuality - quality) * 0.3)));
        }
        // Unconstrained: no bit-rate target or cap.
        context->bit_rate = 0;
        context->rc_max_rate = 0;
        context->rc_buffer_size = 0;
    } else if (hasMode && mode == eAVEncCommonRateControlMode_CBR && context->bit_rate > 0) {
        // CBR pins the minimum and maximum rate to the target, with a buffer of one second's bits.
        // Without a bit rate, or in peak-constrained VBR, nothing changes.
        context->rc_max_rate = context->bit_rate;
        context->rc_min_rate = context->bit_rate;
        context->rc_buffer_size = static_cast<int>(context->bit_rate);
    }
    return S_OK;
}
