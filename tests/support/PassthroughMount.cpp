/*
 * Serves a folder inside a temporary directory through passthrough_mount.py on a sibling mount
 * folder. A marker file in the served folder is the ready signal, because it shows up under the
 * mount point only once the mount is live.
 */
#include "tests/support/PassthroughMount.h"

#include <filesystem>
#include <fstream>

namespace testsupport {

PassthroughMount::PassthroughMount() : mountPoint_((dir_.path() / "mount").string())
{
    const std::filesystem::path served = dir_.path() / "served";
    std::filesystem::create_directory(served);
    std::filesystem::create_directory(mountPoint_);
    // Seen through the mount once it is up, then removed.
    const std::filesystem::path marker = served / "mounted";
    std::ofstream(marker).close();
    mount_ = std::make_unique<FuseMount>("passthrough_mount.py",
                                         std::vector<std::string> {served.string(), mountPoint_}, mountPoint_,
                                         File("mounted"));
    // Removed whether or not the mount came up, so the mounted folder starts empty.
    std::filesystem::remove(marker);
}

PassthroughMount::~PassthroughMount() = default;

} // namespace testsupport
