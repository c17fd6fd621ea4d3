#pragma once
// Which of FFmpeg's demuxers may read a movie: those that read the one local
// file they are given and open nothing else. The list is derived from the
// demuxers this FFmpeg has, minus a named deny rule, so a newer FFmpeg widens
// the door by itself while playlists and the like stay shut.

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

// Why `format` may not read a movie, or null when it may.
const char* DemuxerRefusal(const AVInputFormat& format);

// The allowed demuxers as a comma list for AVFormatContext::format_whitelist.
const std::string& AllowedDemuxers();
