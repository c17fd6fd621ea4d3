#pragma once
// A movie on a mounted file system whose reads past the movie's first part
// never return, as on a network mount that stopped answering (FUSE, served by
// stalled_mount.py). Unmounted when the object goes away, stalled reads
// failing then, so nothing is left hanging.

#include "tests/support/FuseMount.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

class StalledMount {
public:
    // Serves a copy of `movie` named `name`, answering reads of its first
    // `answeredBytes` only. Records a test failure when the mount does not come up.
    StalledMount(const std::string& movie, const std::string& name, int64_t answeredBytes);
    ~StalledMount();
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    // Why no stalled mount can be made on this machine (no /dev/fuse), or "".
    static std::string Unavailable() { return FuseMount::Unavailable(); }
    // A movie to serve: six seconds of 320x240 H.264 in MP4 with its index
    // first, so that opening it reads only its start, and stalls come later.
    static std::string Movie();

    bool Mounted() const { return mount_->Mounted(); }
    // The movie on the mount.
    std::string Path() const { return mountPoint_ + "/" + name_; }
    // Whether a read has stalled, so a test knows it waited where it meant to.
    bool Stalled() const;
    // A file that exists once a read has stalled, for shell commands.
    std::string StalledMarker() const { return (dir_.path() / "stalled").string(); }
    // A shell command that stops serving the mount, failing every read that
    // waits on it. A process with a thread in such a read cannot end before.
    std::string StopCommand() const;

private:
    TempDir dir_; // holds the mount point; removed after the unmount
    std::string mountPoint_;
    std::string name_;
    std::unique_ptr<FuseMount> mount_;
};

} // namespace testsupport
