#pragma once
// Makes an NV12 frame RGB32 for QPainter: the painter's way to show the frames
// decoded for GL before GL failed (the decoder asks for RGB32 from then on).
// One thread per object.

#include "platform/media/VideoConverter.h"
#include "ui/DecodedSample.h"

#include <memory>

class Rgb32FrameConverter {
public:
    // Replaces an NV12 frame's sample by an RGB32 one of the same size and
    // sets frame->layoutType; any other frame is left as it is.
    HRESULT Convert(DecodedSample* frame);

private:
    std::unique_ptr<VideoConverter> converter;
    // The output type made for the last converted picture, shared by the
    // frames of the same layout so that the painter makes its textures once.
    std::shared_ptr<MediaType> layoutType;
};
