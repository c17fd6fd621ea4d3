#pragma once
// The program's own registration for RGB32 → H.264: hands the sink writer the
// library's first-ranked H.264 encoder, set to unconstrained variable bit rate
// at the highest quality. It configures; it never touches video.

#include "platform/media/EncoderFactory.h"
#include "util/Utils.h"

#include <memory>

class H264ClassFactory : public EncoderFactory {
public:
    // A new encoder with rate control mode 2 and quality 100 set; each call
    // gives a fresh one. MF_E_TOPO_CODEC_NOT_FOUND when the library has none.
    HRESULT CreateInstance(std::shared_ptr<Encoder>* encoder) override;

private:
    static HRESULT FindH264Encoder(std::shared_ptr<Encoder>* encoder);
};

// Registers a new factory for this process (start-up); the registration's
// result is not reported: without it saving uses the library's defaults.
// Shutdown undoes it with MFTUnregisterLocal.
std::shared_ptr<H264ClassFactory> RegisterH264EncoderFactory();
