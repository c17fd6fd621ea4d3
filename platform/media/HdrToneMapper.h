#pragma once
// Tone-maps high dynamic range pictures (PQ or HLG curve, usually BT.2020) to
// 8-bit 4:2:0 BT.709 standard range with libavfilter's zscale and tonemap, so
// the saved copy and the preview show them as an SDR display would. One graph
// per picture size and format, reused from picture to picture.

#include "platform/media/AVUtils.h"

extern "C" {
#include <libavfilter/avfilter.h>
}

class HdrToneMapper {
public:
    // A picture whose curve is PQ or HLG.
    static bool Needed(const AVFrame& frame);

    // Tone-maps `frame` into `mapped` (unreferenced first): yuv420p, limited
    // range, tagged BT.709 matrix, primaries and curve, width × height (scaled
    // first, in the picture's own colour, when that differs).
    HRESULT Map(const AVFrame& frame, uint32_t width, uint32_t height, AVFrame* mapped);

private:
    HRESULT Build(const AVFrame& frame, int outWidth, int outHeight);

    using AVFilterGraphPtr =
        std::unique_ptr<AVFilterGraph, AVDeleter<decltype(&avfilter_graph_free), &avfilter_graph_free>>;
    AVFilterGraphPtr graph_;
    AVFilterContext* source_ = nullptr; // owned by graph_
    AVFilterContext* sink_ = nullptr;   // owned by graph_
    AVFramePtr input_;
    int width_ = 0;
    int height_ = 0;
    int outWidth_ = 0;
    int outHeight_ = 0;
    int format_ = AV_PIX_FMT_NONE;
};
