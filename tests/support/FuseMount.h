#pragma once
// A FUSE file system served by one of the Python scripts beside this file
// (Debian's fusepy is a module of the system's own Python), mounted on a
// folder the caller made. Unmounted and its server killed when the object
// goes away, so that reads waiting on it fail instead of hanging.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class FuseMount {
public:
    // Why no FUSE file system can be mounted on this machine (no /dev/fuse), or "".
    static std::string Unavailable();

    // Runs tests/support/`script` with `arguments` (the mount point among
    // them) and waits until `ready` exists. Records a test failure when the
    // mount does not come up.
    FuseMount(const std::string& script, const std::vector<std::string>& arguments, std::string mountPoint,
              const std::string& ready);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool Mounted() const { return mounted_; }
    pid_t Server() const { return server_; }

private:
    std::string mountPoint_;
    pid_t server_ = -1;
    bool mounted_ = false;
};

} // namespace testsupport
