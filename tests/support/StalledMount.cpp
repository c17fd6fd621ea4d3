#include "tests/support/StalledMount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {
constexpr auto kMountWait = std::chrono::seconds(20);
constexpr auto kMountPoll = std::chrono::milliseconds(50);
} // namespace

std::string StalledMount::Unavailable()
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return "no usable /dev/fuse: FUSE file systems cannot be mounted here";
    }
    return "";
}

std::string StalledMount::Movie()
{
    return Fixture("stalling_320x240_6s.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=6 "
                                              "-c:v libx264 -preset ultrafast -g 25 -movflags +faststart");
}

StalledMount::StalledMount(const std::string& movie, const std::string& name, int64_t answeredBytes)
    : mountPoint_((dir_.path() / "mount").string()), name_(name)
{
    std::filesystem::create_directory(mountPoint_);
    const char* source = std::getenv("PIVORA_SOURCE_DIR");
    if (source == nullptr) {
        ADD_FAILURE() << "PIVORA_SOURCE_DIR is not set: run the test through ctest";
        return;
    }
    // Debian's fusepy is a module of the system's own Python.
    const std::string script = std::string(source) + "/tests/support/stalled_mount.py";
    const std::string answered = std::to_string(answeredBytes);
    const std::string marker = StalledMarker();
    const char* argv[] = {"/usr/bin/python3", script.c_str(),   movie.c_str(),  mountPoint_.c_str(),
                          name_.c_str(),      answered.c_str(), marker.c_str(), nullptr};
    if (::posix_spawn(&server_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        server_ = -1;
        ADD_FAILURE() << "cannot start " << script;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kMountWait;
    struct stat status {};
    while (std::chrono::steady_clock::now() < deadline) {
        if (::stat(Path().c_str(), &status) == 0) {
            mounted_ = true;
            return;
        }
        int exitStatus = 0;
        if (::waitpid(server_, &exitStatus, WNOHANG) == server_) {
            server_ = -1;
            break;
        }
        std::this_thread::sleep_for(kMountPoll);
    }
    ADD_FAILURE() << "the stalled file system did not come up on " << mountPoint_
                  << " (are python3-fusepy and fuse3 installed?)";
}

bool StalledMount::Stalled() const
{
    return std::filesystem::exists(StalledMarker());
}

StalledMount::~StalledMount()
{
    // Detached first, then the server killed: reads still waiting on it fail
    // at once (the connection is gone) instead of hanging.
    RunCommand("fusermount3 -u -z " + ShellQuote(mountPoint_) + " 2>/dev/null");
    if (server_ > 0) {
        ::kill(server_, SIGKILL);
        int exitStatus = 0;
        ::waitpid(server_, &exitStatus, 0);
    }
}

} // namespace testsupport
