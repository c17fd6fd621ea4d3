/*
 * Starts stalled_mount.py on a folder in a temporary directory, passing the movie, mount point,
 * file name, answered byte count and marker path; the served file itself is the ready path.
 * Stalled and StopCommand let a test detect the stall and end it by killing the server.
 */
#include "tests/support/StalledMount.h"

#include <filesystem>

namespace testsupport {

std::string StalledMount::Movie()
{
    // -g 25 gives a keyframe every second; +faststart writes the index before the media data.
    return Fixture("stalling_320x240_6s.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=6 "
                                              "-c:v libx264 -preset ultrafast -g 25 -movflags +faststart");
}

StalledMount::StalledMount(const std::string& movie, const std::string& name, int64_t answeredBytes)
    : mountPoint_((dir_.path() / "mount").string()), name_(name)
{
    std::filesystem::create_directory(mountPoint_);
    mount_ = std::make_unique<FuseMount>(
        "stalled_mount.py",
        std::vector<std::string> {movie, mountPoint_, name_, std::to_string(answeredBytes), StalledMarker()},
        mountPoint_, Path());
}

StalledMount::~StalledMount() = default;

bool StalledMount::Stalled() const
{
    return std::filesystem::exists(StalledMarker());
}

std::string StalledMount::StopCommand() const
{
    return "kill -KILL " + std::to_string(mount_->Server());
}

} // namespace testsupport
