#pragma once
// One of the library's encoders before it is opened: the codec and the codec
// properties a factory set on it. The sink writer applies them when it opens
// the encoder with the stream's types.

#include "platform/media/Guid.h"
#include "util/Utils.h"

#include <cstdint>
#include <map>
#include <memory>

struct AVCodec;
struct AVCodecContext;
struct AVDictionary;

// Codec properties (the codec API), set as 32-bit values.
inline constexpr GUID CODECAPI_AVEncCommonRateControlMode = PivoraGuid(0x6001);
inline constexpr GUID CODECAPI_AVEncCommonQuality = PivoraGuid(0x6002);

enum eAVEncCommonRateControlMode : uint32_t {
    eAVEncCommonRateControlMode_CBR = 0,
    eAVEncCommonRateControlMode_PeakConstrainedVBR = 1,
    eAVEncCommonRateControlMode_UnconstrainedVBR = 2,
    eAVEncCommonRateControlMode_Quality = 3,
};

class Encoder {
public:
    explicit Encoder(const AVCodec* codec);
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    const AVCodec* GetCodec() const { return codec_; }

    // E_INVALIDARG for a property this layer does not know or a value out of range.
    HRESULT SetValue(const GUID& property, uint32_t value);
    // MF_E_ATTRIBUTENOTFOUND when the property was never set.
    HRESULT GetValue(const GUID& property, uint32_t* value) const;

    // Applies the properties to a context about to be opened (its bit rate
    // already set from the stream's type), adding codec options to `options`.
    HRESULT Configure(AVCodecContext* context, AVDictionary** options) const;

private:
    struct GuidLess {
        bool operator()(const GUID& a, const GUID& b) const;
    };
    const AVCodec* codec_ = nullptr;
    std::map<GUID, uint32_t, GuidLess> values_;
};
