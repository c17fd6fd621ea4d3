/*
 * Builds a cached fixture movie by copying an existing movie's streams through libavformat without
 * decoding, giving the first video stream a display matrix and tags and the container extra tags.
 * DisplayMatrixFixture hands Remux to BuiltFixture, which supplies the path to write and calls it
 * only when the fixture is absent. Remux opens the input, creates an output whose muxer is chosen
 * from the fixture name, mirrors every stream, writes the header, copies packets with rescaled
 * timestamps and writes the trailer. Each libav object is held by a unique_ptr with a matching
 * deleter, so every early return releases what was opened.
 */
#include "tests/support/DisplayMatrixMovie.h"

#include "tests/support/TestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace testsupport {

namespace {

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// pb is closed only when set, because an early return before avio_open leaves the output context
// without a file.
struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb != nullptr) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// libav reports failure as a negative error code; that number is recorded and false is returned,
// so calls can be chained with &&.
bool Check(int result, const char* what)
{
    if (result < 0) {
        ADD_FAILURE() << what << " failed: " << result;
        return false;
    }
    return true;
}

// Stops at the first failing tag and leaves earlier ones set; with flags 0, a repeated key
// replaces its earlier value.
bool SetTags(AVDictionary** dictionary, const std::vector<std::pair<std::string, std::string>>& tags)
{
    for (const auto& [key, value] : tags) {
        if (!Check(av_dict_set(dictionary, key.c_str(), value.c_str(), 0), "av_dict_set")) {
            return false;
        }
    }
    return true;
}

bool Remux(const std::string& source, const std::string& path, const std::string& name,
           const DisplayMatrixRecipe& recipe)
{
    AVFormatContext* opened = nullptr;
    if (!Check(avformat_open_input(&opened, source.c_str(), nullptr, nullptr), "avformat_open_input")) {
        return false;
    }
    std::unique_ptr<AVFormatContext, InputCloser> input(opened);
    if (!Check(avformat_find_stream_info(input.get(), nullptr), "avformat_find_stream_info")) {
        return false;
    }
    // The extension picks the muxer, for example .mov gives the mov muxer; an unknown extension
    // yields null and Remux stops.
    const AVOutputFormat* format = av_guess_format(nullptr, name.c_str(), nullptr);
    AVFormatContext* created = nullptr;
    if (format == nullptr ||
        !Check(avformat_alloc_output_context2(&created, format, nullptr, nullptr), "alloc output")) {
        return false;
    }
    std::unique_ptr<AVFormatContext, OutputCloser> output(created);

    // Ensures only the first video stream gets the matrix and videoTags, and lets Remux fail when
    // no video stream exists.
    bool matrixSet = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* in = input->streams[i];
        AVStream* out = avformat_new_stream(output.get(), nullptr);
        // Output streams are created in input order, so output stream i matches input stream i,
        // which the packet loop relies on.
        if (out == nullptr || !Check(avcodec_parameters_copy(out->codecpar, in->codecpar), "parameters")) {
            return false;
        }
        // Cleared so the output muxer chooses a tag valid for its own container instead of one
        // from the source container.
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        av_dict_copy(&out->metadata, in->metadata, 0);
        if (!matrixSet && in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            matrixSet = true;
            // Nine int32 values make up the 3x3 matrix layout that the libavutil display functions
            // read and write.
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            if (matrix == nullptr || !SetTags(&out->metadata, recipe.videoTags)) {
                return false;
            }
            // Takes the clockwise angle; av_display_rotation_get gives its negative.
            av_display_rotation_set(matrix, recipe.clockwiseDegrees);
            // Applied after the rotation, so the horizontal flip composes onto the rotated matrix;
            // with mirror false the matrix stays as rotated.
            av_display_matrix_flip(matrix, recipe.mirror ? 1 : 0, 0);
        }
    }
    if (!matrixSet) {
        ADD_FAILURE() << "no video stream in " << source;
        return false;
    }
    // The source container tags are copied first, so recipe.tags set later replace any tag of the
    // same name.
    av_dict_copy(&output->metadata, input->metadata, 0);
    AVDictionary* options = nullptr;
    if (recipe.quickTimeKeys) {
        // A mov/mp4 muxer option; entries the muxer consumes are removed from options, and
        // whatever remains is freed below.
        av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    }
    // Short-circuiting means no file is opened when the tags fail, and no header is written when
    // the open fails.
    const bool ready = SetTags(&output->metadata, recipe.tags) &&
                       Check(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), "avio_open") &&
                       Check(avformat_write_header(output.get(), &options), "avformat_write_header");
    av_dict_free(&options);
    if (!ready) {
        return false;
    }
    // One packet is reused for every read; av_interleaved_write_frame takes its reference and
    // leaves it blank for the next read.
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    // A negative result means either end of file or a read error; both end the loop and lead to
    // the trailer.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const int index = packet->stream_index;
        // The muxer may choose its own time base in write_header; for example, pts 3600 at 1/90000
        // (0.04 s) becomes 512 at 1/12800.
        av_packet_rescale_ts(packet.get(), input->streams[index]->time_base,
                             output->streams[index]->time_base);
        if (!Check(av_interleaved_write_frame(output.get(), packet.get()), "write packet")) {
            return false;
        }
    }
    return Check(av_write_trailer(output.get()), "av_write_trailer");
}

} // namespace

std::string DisplayMatrixFixture(const std::string& name, const std::string& source,
                                 const DisplayMatrixRecipe& recipe)
{
    // Source fixtures are empty when they could not be made, so that result is passed on without
    // another attempt.
    if (source.empty()) {
        return {};
    }
    // Remux writes to the temporary path it is given but guesses the muxer from name.
    return BuiltFixture(name, [&](const std::string& path) { return Remux(source, path, name, recipe); });
}

} // namespace testsupport
