#pragma once
// Readies decoded frames for the view: a picture at least twice as large as
// the view needs is shrunk towards the view's size (keeping its shape), and
// NV12 pictures become RGB32 once the presenter no longer takes NV12 (its GL
// failed). The decoder does this on its own thread, so that the window thread
// uploads or draws a small picture instead of the movie's full size; the
// painter uses one for the NV12 frames already decoded when GL fails. One
// thread per object.

#include "platform/media/VideoConverter.h"
#include "ui/DecodedSample.h"

#include <cstdint>
#include <memory>

class PreviewFrameScaler {
public:
    // The size the picture is drawn at most, in device pixels, for a frame of
    // frameWidth × frameHeight shown in a viewWidth × viewHeight view: the same
    // size when it is less than twice what the view needs (or the view is
    // unknown, 0), else the frame scaled by one factor until one side meets the
    // view, rounded up to even.
    static void FitSize(uint32_t frameWidth, uint32_t frameHeight, uint32_t viewWidth, uint32_t viewHeight,
                        uint32_t* width, uint32_t* height);

    // Sets frame->layoutType and replaces its sample when it must change; a
    // frame that needs nothing is left as it is.
    HRESULT Prepare(DecodedSample* frame, uint32_t viewWidth, uint32_t viewHeight, bool nv12Wanted);

private:
    std::unique_ptr<VideoConverter> converter;
    GUID converterSubtype {};
    // The output type made for the last converted picture, shared by the
    // frames of the same layout so that the painter makes its textures once.
    std::shared_ptr<MediaType> layoutType;
};
