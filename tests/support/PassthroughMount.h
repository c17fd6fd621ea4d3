#pragma once
// A folder served again through FUSE with every call passed through
// (passthrough_mount.py): a real file system on which the kernel makes no
// unnamed (O_TMPFILE) files, as on many network and user-space mounts.

#include "tests/support/FuseMount.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>

namespace testsupport {

class PassthroughMount {
public:
    // Records a test failure when the mount does not come up.
    PassthroughMount();
    ~PassthroughMount();
    PassthroughMount(const PassthroughMount&) = delete;
    PassthroughMount& operator=(const PassthroughMount&) = delete;

    bool Mounted() const { return mount_->Mounted(); }
    // The mounted folder, empty at first.
    const std::string& Path() const { return mountPoint_; }
    std::string File(const std::string& name) const { return mountPoint_ + "/" + name; }

private:
    TempDir dir_; // holds the folder served and the mount point; removed after the unmount
    std::string mountPoint_;
    std::unique_ptr<FuseMount> mount_;
};

} // namespace testsupport
