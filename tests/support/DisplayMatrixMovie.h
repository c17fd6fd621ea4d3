#pragma once
// Movies whose video carries a display matrix, as phones write them. The
// ffmpeg command-line tool of this FFmpeg version writes no matrix, so a movie
// it made is copied (no re-encoding) through libavformat with the matrix set
// as the video stream's side data.

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct DisplayMatrixRecipe {
    // The displayed picture is the stored one turned clockwise by this many
    // degrees (ffprobe then reports the negative: -90 for 90).
    int clockwiseDegrees = 0;
    // Then mirrored left to right.
    bool mirror = false;
    // Container tags to set (creation_time, location, make, ...).
    std::vector<std::pair<std::string, std::string>> tags;
    // Every tag written as a QuickTime key as well, as phones write them
    // (com.apple.quicktime.location.ISO6709, make, model, ...).
    bool quickTimeKeys = false;
    // Tags of the first video stream (language, handler_name, ...).
    std::vector<std::pair<std::string, std::string>> videoTags;
};

// Makes (once) the fixture `name` from the movie `source`: every stream copied
// as it is, the first video stream given the matrix of `recipe`, plus the tags.
// The container follows the name's extension (.mov, .mp4). Empty, with a test
// failure recorded, when it cannot be made.
std::string DisplayMatrixFixture(const std::string& name, const std::string& source,
                                 const DisplayMatrixRecipe& recipe);

} // namespace testsupport
