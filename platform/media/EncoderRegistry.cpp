/*
 * Keeps the process's own encoder factories in one mutex-guarded list and also lists the codec
 * library's built-in encoders. MFTRegisterLocal and MFTUnregisterLocal only forward to the single
 * EncoderRegistry instance. FindLocal searches that list, newest entry first. MFTEnumEx never
 * reads it: it walks the library's encoders, keeps those of the requested kind, and puts
 * experimental ones last.
 */
#include "platform/media/EncoderRegistry.h"

#include "platform/media/AVUtils.h"
#include "platform/media/MediaGuids.h"

#include <algorithm>

namespace {
// A null wanted type matches any list, even an empty one. Otherwise one registered entry must
// equal it in both major type and subtype, so an empty list never matches a non-null type.
bool TypeMatches(const std::vector<MFT_REGISTER_TYPE_INFO>& registered,
                 const MFT_REGISTER_TYPE_INFO* wanted)
{
    if (wanted == nullptr) {
        return true;
    }
    return std::any_of(registered.begin(), registered.end(), [&](const MFT_REGISTER_TYPE_INFO& t) {
        return t.guidMajorType == wanted->guidMajorType && t.guidSubtype == wanted->guidSubtype;
    });
}

// Only these three subtypes have a codec; any other gives AV_CODEC_ID_NONE, which MFTEnumEx takes
// to mean "no encoder", not "any encoder".
AVCodecID CodecIdForSubtype(const GUID& subtype)
{
    if (subtype == MFVideoFormat_H264) {
        return AV_CODEC_ID_H264;
    }
    if (subtype == MFVideoFormat_HEVC) {
        return AV_CODEC_ID_HEVC;
    }
    if (subtype == MFAudioFormat_AAC) {
        return AV_CODEC_ID_AAC;
    }
    return AV_CODEC_ID_NONE;
}
} // namespace

// A function-local static is built on the first call, and the language makes that first build
// thread-safe. The constructor is private, so this is the only instance.
EncoderRegistry& EncoderRegistry::Instance()
{
    static EncoderRegistry registry;
    return registry;
}

HRESULT EncoderRegistry::RegisterLocal(std::shared_ptr<EncoderFactory> factory, const GUID& category,
                                       const std::string& name, uint32_t flags,
                                       const std::vector<MFT_REGISTER_TYPE_INFO>& inputTypes,
                                       const std::vector<MFT_REGISTER_TYPE_INFO>& outputTypes)
{
    // A null factory is rejected before the lock is taken, so FindLocal never hands one out.
    GUARD_CONDITION(factory != nullptr, E_POINTER);
    std::lock_guard lock(mutex_);
    // Duplicates are kept: the same factory registered twice makes two entries, and
    // UnregisterLocal removes both. The name and flags are stored, but FindLocal does not match on
    // them.
    registrations_.push_back({std::move(factory), category, name, flags, inputTypes, outputTypes});
    return S_OK;
}

HRESULT EncoderRegistry::UnregisterLocal(const std::shared_ptr<EncoderFactory>& factory)
{
    std::lock_guard lock(mutex_);
    // std::erase_if returns how many entries it removed, and that count decides between S_OK and
    // E_INVALIDARG.
    const auto removed = std::erase_if(
        registrations_, [&](const Registration& r) { return r.factory == factory; });
    return removed > 0 ? S_OK : E_INVALIDARG;
}

std::shared_ptr<EncoderFactory> EncoderRegistry::FindLocal(const GUID& category,
                                                           const MFT_REGISTER_TYPE_INFO* inputType,
                                                           const MFT_REGISTER_TYPE_INFO* outputType) const
{
    std::lock_guard lock(mutex_);
    // The list is walked in reverse so that the newest registration wins. For example, if A and
    // then B are both registered for H.264 output, B is returned.
    for (auto it = registrations_.rbegin(); it != registrations_.rend(); ++it) {
        if (it->category == category && TypeMatches(it->inputTypes, inputType) &&
            TypeMatches(it->outputTypes, outputType)) {
            // A copy of the shared pointer is returned, so the factory stays alive for the caller
            // even if it is unregistered after the lock is released.
            return it->factory;
        }
    }
    return nullptr;
}

HRESULT MFTRegisterLocal(std::shared_ptr<EncoderFactory> factory, const GUID& category,
                         const std::string& name, uint32_t flags,
                         const std::vector<MFT_REGISTER_TYPE_INFO>& inputTypes,
                         const std::vector<MFT_REGISTER_TYPE_INFO>& outputTypes)
{
    return EncoderRegistry::Instance().RegisterLocal(std::move(factory), category, name, flags,
                                                     inputTypes, outputTypes);
}

HRESULT MFTUnregisterLocal(const std::shared_ptr<EncoderFactory>& factory)
{
    return EncoderRegistry::Instance().UnregisterLocal(factory);
}

HRESULT MFTEnumEx(const GUID& category, uint32_t flags, const MFT_REGISTER_TYPE_INFO* /*inputType*/,
                  const MFT_REGISTER_TYPE_INFO* outputType, std::vector<const AVCodec*>* encoders)
{
    GUARD_CONDITION(encoders != nullptr, E_POINTER);
    // The list is cleared first, so every early return, error or not, leaves it empty.
    encoders->clear();
    const bool video = category == MFT_CATEGORY_VIDEO_ENCODER;
    const bool audio = category == MFT_CATEGORY_AUDIO_ENCODER;
    GUARD_CONDITION(video || audio, E_INVALIDARG);
    const AVMediaType mediaType = video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    // A null output type sets no codec filter, and every encoder of the media type is kept.
    const AVCodecID wantedId = outputType != nullptr ? CodecIdForSubtype(outputType->guidSubtype)
                                                     : AV_CODEC_ID_NONE;
    // A known output type with no codec mapping, VP90 for example, succeeds with an empty list.
    if (outputType != nullptr && wantedId == AV_CODEC_ID_NONE) {
        return S_OK;
    }
    const bool hardware = (flags & MFT_ENUM_FLAG_HARDWARE) != 0;
    std::vector<const AVCodec*> experimental;
    void* iterator = nullptr;
    // The iterator starts null and the library advances it. Its order is the library's
    // registration order, which is the ranking the header promises.
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (!av_codec_is_encoder(codec) || codec->type != mediaType) {
            continue;
        }
        if (wantedId != AV_CODEC_ID_NONE && codec->id != wantedId) {
            continue;
        }
        // Hardware encoders are skipped unless the caller passed MFT_ENUM_FLAG_HARDWARE.
        if ((codec->capabilities & AV_CODEC_CAP_HARDWARE) != 0 && !hardware) {
            continue;
        }
        if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0) {
            experimental.push_back(codec);
        } else {
            encoders->push_back(codec);
        }
    }
    // Experimental encoders go after all the others, and each group keeps the library's order.
    encoders->insert(encoders->end(), experimental.begin(), experimental.end());
    return S_OK;
}
