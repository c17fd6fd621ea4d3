/*
 * Starts a Python FUSE server script as a child process and waits until a given file appears
 * through the mount; on destruction it lazily unmounts and kills the server. The constructor polls
 * with stat every 50 ms for up to 20 s and stops early if the child exits. mounted_ records
 * success, and server_ holds the child's pid, or -1 when the server never started or has already
 * been reaped.
 */
#include "tests/support/FuseMount.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so the server inherits this process's environment.
extern char** environ;

namespace testsupport {

namespace {
constexpr auto kMountWait = std::chrono::seconds(20);
constexpr auto kMountPoll = std::chrono::milliseconds(50);
} // namespace

std::string FuseMount::Unavailable()
{
    // Checks only that the device node can be opened for reading and writing.
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return "no usable /dev/fuse: FUSE file systems cannot be mounted here";
    }
    return "";
}

FuseMount::FuseMount(const std::string& script, const std::vector<std::string>& arguments, std::string mountPoint,
                     const std::string& ready)
    : mountPoint_(std::move(mountPoint))
{
    const char* source = std::getenv("PIVORA_SOURCE_DIR");
    if (source == nullptr) {
        ADD_FAILURE() << "PIVORA_SOURCE_DIR is not set: run the test through ctest";
        return;
    }
    const std::string path = std::string(source) + "/tests/support/" + script;
    // The const_casts suit posix_spawn's argv type; path and arguments stay alive for the whole
    // call.
    std::vector<char*> argv = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // posix_spawn does no PATH search, hence the absolute interpreter path; it returns a nonzero
    // error number on failure.
    if (::posix_spawn(&server_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        server_ = -1;
        ADD_FAILURE() << "cannot start " << path;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kMountWait;
    struct stat status {};
    while (std::chrono::steady_clock::now() < deadline) {
        if (::stat(ready.c_str(), &status) == 0) {
            mounted_ = true;
            return;
        }
        int exitStatus = 0;
        // WNOHANG reaps a server that has already exited without blocking; setting -1 keeps the
        // destructor from signalling that pid.
        if (::waitpid(server_, &exitStatus, WNOHANG) == server_) {
            server_ = -1;
            break;
        }
        std::this_thread::sleep_for(kMountPoll);
    }
    ADD_FAILURE() << script << " did not come up on " << mountPoint_
                  << " (are python3-fusepy and fuse3 installed?)";
}

FuseMount::~FuseMount()
{
    // Detached first, then the server killed: reads still waiting on it fail
    // at once (the connection is gone) instead of hanging.
    RunCommand("fusermount3 -u -z " + ShellQuote(mountPoint_) + " 2>/dev/null");
    // Skips the -1 of a server that never started or has already been reaped.
    if (server_ > 0) {
        ::kill(server_, SIGKILL);
        int exitStatus = 0;
        ::waitpid(server_, &exitStatus, 0);
    }
}

} // namespace testsupport
