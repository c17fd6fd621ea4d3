/*
 * Shared test helpers: running shell commands, quoting, cached fixture files and temporary
 * folders. Fixtures live in one folder, either PIVORA_FIXTURE_DIR or ./fixtures. BuiltFixture is
 * the path through which every fixture is made: it returns an existing file at once, or else calls
 * a maker on a temporary name and renames the result. Fixture and JoinedFixture are such makers,
 * built on RunCommand and ShellQuote.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
std::filesystem::path FixtureFolder()
{
    const char* folder = std::getenv("PIVORA_FIXTURE_DIR");
    // A relative path resolves against the current working directory; the folder is created on
    // each call when missing.
    std::filesystem::path path = folder != nullptr ? folder : "fixtures";
    std::filesystem::create_directories(path);
    return path;
}
} // namespace

// Wraps the text in single quotes and turns each quote into a closing quote, an escaped quote and
// a reopening quote, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Reads all of stdout before pclose so the child never blocks on a full pipe; stderr is captured
// only when the command redirects it. Returns the exit code, or -1 when popen fails or the shell
// ends by a signal.
int RunCommand(const std::string& command, std::string* output)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 4096> chunk {};
    std::string text;
    size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        text.append(chunk.data(), n);
    }
    const int status = ::pclose(pipe);
    if (output != nullptr) {
        *output = std::move(text);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string BuiltFixture(const std::string& name, const std::function<bool(const std::string& path)>& make)
{
    const std::filesystem::path path = FixtureFolder() / name;
    // Only existence is checked, so a fixture is never rebuilt; changing its recipe needs a new
    // name or an emptied folder.
    if (std::filesystem::exists(path)) {
        return path.string();
    }
    // Made under a unique name and renamed, so tests running in parallel never
    // see a half-written fixture.
    const std::filesystem::path partial =
        path.parent_path() / (".part-" + std::to_string(::getpid()) + "-" + name);
    // The name ends with the fixture name, so its extension is kept, for example .part-123-a.mp4,
    // and ffmpeg or av_guess_format still choose the right container.
    if (!make(partial.string())) {
        std::filesystem::remove(partial);
        return {};
    }
    // Renaming within one folder replaces the target in a single step; when two processes build
    // the same fixture, the later rename wins with an equally complete file.
    std::filesystem::rename(partial, path);
    return path.string();
}

std::string Fixture(const std::string& name, const std::string& ffmpegArgs)
{
    return BuiltFixture(name, [&](const std::string& partial) {
        const std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error " + ffmpegArgs +
                                    " " + ShellQuote(partial) + " 2>&1";
        std::string output;
        if (RunCommand(command, &output) != 0) {
            ADD_FAILURE() << "ffmpeg failed to make fixture " << name << ": " << output;
            return false;
        }
        return true;
    });
}

std::string JoinedFixture(const std::string& name, const std::vector<std::string>& parts)
{
    return BuiltFixture(name, [&](const std::string& partial) {
        std::string command = "cat";
        for (const std::string& part : parts) {
            command += " " + ShellQuote(part);
        }
        command += " > " + ShellQuote(partial);
        if (RunCommand(command) != 0) {
            ADD_FAILURE() << "cannot join the parts of fixture " << name;
            return false;
        }
        return true;
    });
}

TempDir::TempDir()
{
    // mkdtemp replaces XXXXXX in place; on failure path_ keeps the unreplaced pattern.
    std::string pattern = (std::filesystem::current_path() / "tmp-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path UnwritableFolder(const TempDir& dir)
{
    const std::filesystem::path folder = dir.path() / "locked";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // When write access remains, as for root, which ignores permission bits, /sys is returned
    // instead.
    if (::access(folder.c_str(), W_OK) == 0) {
        return "/sys";
    }
    return folder;
}

// A missing file reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string SizeChangeTs()
{
    const std::string large = Fixture(
        "mpeg2_320x240.ts", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=0.4 -c:v mpeg2video -q:v 3");
    const std::string small = Fixture(
        "mpeg2_160x120.ts", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=0.4 -c:v mpeg2video -q:v 3");
    // Concatenating the two transport streams gives one stream whose frame size changes from
    // 320x240 to 160x120 partway through.
    return JoinedFixture("mpeg2_size_change.ts", {large, small});
}

} // namespace testsupport
