#include "platform/media/HdrToneMapper.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include <string>

namespace {
// Light is made linear at a 100-nit reference white, mapped into SDR with the
// hable curve in 32-bit float RGB (no desaturation of highlights), and brought
// back to BT.709 YUV.
constexpr const char* kToneMapChain =
    "zscale=transfer=linear:npl=100,format=gbrpf32le,zscale=primaries=bt709,"
    "tonemap=tonemap=hable:desat=0,zscale=transfer=bt709:matrix=bt709:range=tv,format=yuv420p";

int EvenUp(int side)
{
    return side + side % 2;
}

const char* CurveName(AVColorTransferCharacteristic transfer)
{
    return transfer == AVCOL_TRC_SMPTE2084 ? "PQ" : "HLG";
}
} // namespace

bool HdrToneMapper::Needed(const AVFrame& frame)
{
    const auto transfer = CheckedEnum(frame.color_trc, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED);
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

HRESULT HdrToneMapper::Build(const AVFrame& frame, int outWidth, int outHeight)
{
    graph_.reset(avfilter_graph_alloc());
    GUARD_CONDITION(graph_ != nullptr, E_OUTOFMEMORY);
    // zscale works in slices: let it use every core.
    graph_->nb_threads = 0;
    const std::string arguments = "video_size=" + std::to_string(frame.width) + "x" +
                                  std::to_string(frame.height) + ":pix_fmt=" +
                                  std::to_string(frame.format) + ":time_base=1/1:pixel_aspect=1/1";
    GUARD_HR(AVCheck(avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                                  arguments.c_str(), nullptr, graph_.get()),
                     "avfilter_graph_create_filter(buffer)"));
    GUARD_HR(AVCheck(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out",
                                                  nullptr, nullptr, graph_.get()),
                     "avfilter_graph_create_filter(buffersink)"));
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (outputs == nullptr || inputs == nullptr) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        GUARD_HR(E_OUTOFMEMORY);
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    // zscale reads and writes 4:2:0 only at even sizes: an odd picture kept
    // at its size is padded by one repeated column or row (its chroma
    // already covers it), mapped, and the result cut back to the odd size.
    // One made smaller leaves the odd edge out, as the pad would stretch it.
    const int mappedWidth = EvenUp(outWidth);
    const int mappedHeight = EvenUp(outHeight);
    int width = frame.width;
    int height = frame.height;
    std::string chain;
    if (width % 2 != 0 || height % 2 != 0) {
        if ((outWidth == width && outHeight == height) || width < 2 || height < 2) {
            width = EvenUp(width);
            height = EvenUp(height);
            chain = "pad=" + std::to_string(width) + ":" + std::to_string(height) +
                    ":0:0,fillborders=mode=smear:right=" + std::to_string(width - frame.width) +
                    ":bottom=" + std::to_string(height - frame.height) + ",";
        } else {
            width -= width % 2;
            height -= height % 2;
            chain = "crop=" + std::to_string(width) + ":" + std::to_string(height) + ":0:0,";
        }
    }
    if (mappedWidth != width || mappedHeight != height) {
        // Another size is made first, still in the source's YUV and depth:
        // the float stages then work on the pixels shown, not on every one of
        // a 4K picture.
        chain += "zscale=w=" + std::to_string(mappedWidth) + ":h=" + std::to_string(mappedHeight) +
                 ":filter=bilinear,";
    }
    chain += kToneMapChain;
    if (mappedWidth != outWidth || mappedHeight != outHeight) {
        chain += ",crop=" + std::to_string(outWidth) + ":" + std::to_string(outHeight) + ":0:0:exact=1";
    }
    const int parsed = avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    GUARD_HR(AVCheck(parsed, "avfilter_graph_parse_ptr"));
    GUARD_HR(AVCheck(avfilter_graph_config(graph_.get(), nullptr), "avfilter_graph_config"));
    width_ = frame.width;
    height_ = frame.height;
    outWidth_ = outWidth;
    outHeight_ = outHeight;
    format_ = frame.format;
    LogMessage("HDR picture (%s curve, %s, %dx%d): tone-mapped to 8-bit SDR BT.709 at %dx%d with zscale and "
               "tonemap (hable)\n",
               CurveName(CheckedEnum(frame.color_trc, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED)),
               av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format)), frame.width, frame.height, outWidth,
               outHeight);
    return S_OK;
}

HRESULT HdrToneMapper::Map(const AVFrame& frame, uint32_t width, uint32_t height, AVFrame* mapped)
{
    GUARD_CONDITION(mapped != nullptr, E_POINTER);
    GUARD_CONDITION(width > 0 && height > 0, E_INVALIDARG);
    const auto outWidth = static_cast<int>(width);
    const auto outHeight = static_cast<int>(height);
    if (!graph_ || frame.width != width_ || frame.height != height_ || frame.format != format_ ||
        outWidth != outWidth_ || outHeight != outHeight_) {
        GUARD_HR(Build(frame, outWidth, outHeight));
    }
    if (!input_) {
        input_.reset(av_frame_alloc());
        GUARD_CONDITION(input_ != nullptr, E_OUTOFMEMORY);
    }
    GUARD_HR(AVCheck(av_frame_ref(input_.get(), &frame), "av_frame_ref"));
    // The graph takes the reference; input_ is left blank for the next picture.
    GUARD_HR(AVCheck(av_buffersrc_add_frame(source_, input_.get()), "av_buffersrc_add_frame"));
    av_frame_unref(mapped);
    GUARD_HR(AVCheck(av_buffersink_get_frame(sink_, mapped), "av_buffersink_get_frame"));
    mapped->colorspace = AVCOL_SPC_BT709;
    mapped->color_primaries = AVCOL_PRI_BT709;
    mapped->color_trc = AVCOL_TRC_BT709;
    mapped->color_range = AVCOL_RANGE_MPEG;
    return S_OK;
}
