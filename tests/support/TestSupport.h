#pragma once
// Shared test helpers: fixture movies made by the ffmpeg command-line tool
// (cached in the build tree), commands, and temporary folders.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Makes (once) and returns the path of a fixture movie named `name` in the
// build tree's fixture folder, produced by `ffmpeg -y <ffmpegArgs> <path>`.
// Returns an empty string (and records a test failure) when ffmpeg fails.
std::string Fixture(const std::string& name, const std::string& ffmpegArgs);

// Makes (once) and returns the path of the fixture `name` in the build tree's
// fixture folder: `make` writes it to the path it is given (a temporary name,
// renamed once `make` returns true). Empty when `make` fails.
std::string BuiltFixture(const std::string& name, const std::function<bool(const std::string& path)>& make);

// Makes (once) and returns a fixture that is the byte-wise join of `parts`
// (for transport streams whose picture size changes part-way).
std::string JoinedFixture(const std::string& name, const std::vector<std::string>& parts);

// An MPEG-2 transport stream whose pictures are 320x240, then 160x120.
std::string SizeChangeTs();

// Runs a shell command; returns its exit status and puts its standard output in `output`.
int RunCommand(const std::string& command, std::string* output = nullptr);

// A new empty folder under the build tree, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A folder inside `dir` that this process may not write ("locked"), or, when
// permissions do not stop this user (root), a system folder no one may write.
std::filesystem::path UnwritableFolder(const TempDir& dir);

// Quotes a string for the shell.
std::string ShellQuote(const std::string& text);

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

} // namespace testsupport
