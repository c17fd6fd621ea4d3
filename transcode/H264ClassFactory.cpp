/*
 * Registers a process-local encoder factory that accepts RGB32 or I420 video and produces H.264.
 * Each encoder it hands out is the first of the library's sorted synchronous H.264 encoders, set
 * to unconstrained variable bit rate at quality 100. RegisterH264EncoderFactory creates and
 * registers the factory. CreateInstance calls FindH264Encoder and then applies both settings.
 */
#include "transcode/H264ClassFactory.h"

#include "platform/media/EncoderRegistry.h"
#include "platform/media/MediaGuids.h"

#include <vector>

namespace {
constexpr uint32_t kHighestQuality = 100;
}

std::shared_ptr<H264ClassFactory> RegisterH264EncoderFactory()
{
    auto factory = std::make_shared<H264ClassFactory>();
    const std::vector<MFT_REGISTER_TYPE_INFO> input = {{MFMediaType_Video, MFVideoFormat_RGB32},
                                                       {MFMediaType_Video, MFVideoFormat_I420}};
    const std::vector<MFT_REGISTER_TYPE_INFO> output = {{MFMediaType_Video, MFVideoFormat_H264}};
    // The registration's result is not checked, so the factory is returned whether or not it was
    // registered.
    MFTRegisterLocal(factory, MFT_CATEGORY_VIDEO_ENCODER, "ClassFactory", 0, input, output);
    return factory;
}

HRESULT H264ClassFactory::FindH264Encoder(std::shared_ptr<Encoder>* encoder)
{
    // The library's own synchronous encoders only, never this registration.
    const MFT_REGISTER_TYPE_INFO output = {MFMediaType_Video, MFVideoFormat_H264};
    std::vector<const AVCodec*> encoders;
    const HRESULT hr = MFTEnumEx(MFT_CATEGORY_VIDEO_ENCODER,
                                 MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_SORTANDFILTER, nullptr,
                                 &output, &encoders);
    if (FAILED(hr)) {
        return hr;
    }
    if (encoders.empty()) {
        // A successful enumeration that finds nothing is turned into a missing-codec error, so
        // callers need only one check.
        return MF_E_TOPO_CODEC_NOT_FOUND;
    }
    *encoder = std::make_shared<Encoder>(encoders.front());
    return S_OK;
}

HRESULT H264ClassFactory::CreateInstance(std::shared_ptr<Encoder>* encoder)
{
    GUARD_CONDITION(encoder != nullptr, E_POINTER);
    std::shared_ptr<Encoder> created;
    // Nothing is written to *encoder until the search and both settings succeed, so a failure
    // leaves the caller's pointer as it was.
    GUARD_HR(FindH264Encoder(&created));
    GUARD_HR(created->SetValue(CODECAPI_AVEncCommonRateControlMode,
                               eAVEncCommonRateControlMode_UnconstrainedVBR));
    GUARD_HR(created->SetValue(CODECAPI_AVEncCommonQuality, kHighestQuality));
    *encoder = std::move(created);
    return S_OK;
}
