#include "platform/media/DemuxerAllowList.h"

#include <cstring>
#include <string_view>

namespace {

struct Refusal {
    const char* demuxer;
    const char* reason;
};

// Demuxers that read one named file but open other files or URLs named inside
// it, or that run a program, or that are not movies at all.
constexpr Refusal kRefused[] = {
    {"hls", "a playlist naming other files or URLs"},
    {"dash", "a manifest naming other files or URLs"},
    {"webm_dash_manifest", "a manifest naming other files"},
    {"imf", "a composition naming other files"},
    {"concat", "a list naming other files"},
    {"image2", "an image sequence spread over many files"},
    {"vobsub", "subtitles that open a second file beside the first"},
    {"sdp", "a session description that opens network streams"},
    {"rtsp", "a network stream"},
    {"rtp", "a network stream"},
    {"sap", "a network announcement"},
    {"avisynth", "a script that runs a program"},
    {"vapoursynth", "a script that runs a program"},
    {"ffmetadata", "metadata, not a movie"},
    {"data", "raw data, not a movie"},
};

} // namespace

const char* DemuxerRefusal(const AVInputFormat& format)
{
    if ((format.flags & AVFMT_NOFILE) != 0) {
        // Devices and generators read no file at all.
        return "reads no file";
    }
    // A demuxer may answer to several comma-separated names.
    const std::string_view names = format.name;
    for (const Refusal& refusal : kRefused) {
        size_t start = 0;
        while (start <= names.size()) {
            const size_t end = std::min(names.find(',', start), names.size());
            if (names.substr(start, end - start) == refusal.demuxer) {
                return refusal.reason;
            }
            start = end + 1;
        }
    }
    return nullptr;
}

const std::string& AllowedDemuxers()
{
    static const std::string allowed = [] {
        std::string list;
        void* iterator = nullptr;
        while (const AVInputFormat* format = av_demuxer_iterate(&iterator)) {
            if (DemuxerRefusal(*format) == nullptr) {
                list += list.empty() ? "" : ",";
                list += format->name;
            }
        }
        return list;
    }();
    return allowed;
}
