#include "platform/media/FileIdentity.h"
#include "platform/media/OutputFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

size_t EntriesIn(const fs::path& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &status)) << path;
    return status.st_mode;
}

// Writes `text` through a new OutputFile for `path` and commits it.
HRESULT Save(const std::string& path, const std::string& text)
{
    std::unique_ptr<OutputFile> file;
    GUARD_HR(OutputFile::Create(path, &file));
    std::ofstream(file->TemporaryPath()) << text;
    return file->Commit();
}

TEST(OutputFile, specialFilesAtTheOutput_areRefusedAndLeftAlone)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe.mp4");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    const std::string socketPath = dir.File("socket.mp4");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(0, ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
    const std::string folder = dir.File("folder.mp4");
    fs::create_directory(folder);
    fs::create_symlink("/dev/null", dir.File("to-device.mp4"));
    fs::create_symlink(fifo, dir.File("to-pipe.mp4"));
    fs::create_symlink(dir.File("nothing.mp4"), dir.File("dangling.mp4"));

    const std::string cases[] = {"/dev/null", fifo, socketPath, folder, dir.File("to-device.mp4"),
                                 dir.File("to-pipe.mp4"), dir.File("dangling.mp4")};
    const size_t entries = EntriesIn(dir.path());
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const mode_t before = ModeOf(path);
        std::unique_ptr<OutputFile> file;
        EXPECT_EQ(E_INVALIDARG, OutputFile::Create(path, &file));
        EXPECT_EQ(nullptr, file);
        EXPECT_EQ(before, ModeOf(path));
        EXPECT_EQ(entries, EntriesIn(dir.path()));
    }
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
    ::close(sock);
}

TEST(OutputFile, aLinkIsWrittenThroughToItsTargetWhichKeepsItsMode)
{
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    fs::create_directory(dir.path() / "links");
    const std::string target = dir.File("real/movie.mp4");
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A chain of two links, the first relative.
    fs::create_symlink(target, dir.File("links/second.mp4"));
    fs::create_symlink("second.mp4", dir.File("links/first.mp4"));

    std::unique_ptr<OutputFile> file;
    ASSERT_EQ(S_OK, OutputFile::Create(dir.File("links/first.mp4"), &file));
    // The work in progress lives in the target's folder, so the rename stays on its filesystem.
    EXPECT_EQ(fs::path(target).parent_path(), fs::path(file->TemporaryPath()).parent_path());
    std::ofstream(file->TemporaryPath()) << "new";
    ASSERT_EQ(S_OK, file->Commit());

    EXPECT_EQ("new", testsupport::ReadFile(target));
    EXPECT_TRUE(fs::is_symlink(dir.File("links/first.mp4")));
    EXPECT_TRUE(fs::is_symlink(dir.File("links/second.mp4")));
    EXPECT_EQ(mode_t {0640}, ModeOf(target) & 07777);
    EXPECT_EQ(1u, EntriesIn(dir.path() / "real"));
    EXPECT_EQ(2u, EntriesIn(dir.path() / "links"));
}

TEST(OutputFile, newFileTakesTheUmaskAndAnExistingOneKeepsItsMode)
{
    TempDir dir;
    const mode_t previous = ::umask(027);
    const HRESULT created = Save(dir.File("new.mp4"), "x");
    ::umask(previous);
    ASSERT_EQ(S_OK, created);
    EXPECT_EQ(mode_t {0640}, ModeOf(dir.File("new.mp4")) & 07777);

    const std::string existing = dir.File("existing.mp4");
    std::ofstream(existing) << "old";
    fs::permissions(existing, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_EQ(S_OK, Save(existing, "new"));
    EXPECT_EQ("new", testsupport::ReadFile(existing));
    EXPECT_EQ(mode_t {0604}, ModeOf(existing) & 07777);
}

TEST(OutputFile, abandoned_leavesNothingAndAnExistingOutputUntouched)
{
    TempDir dir;
    const std::string path = dir.File("keep.mp4");
    std::ofstream(path) << "precious";
    {
        std::unique_ptr<OutputFile> file;
        ASSERT_EQ(S_OK, OutputFile::Create(path, &file));
        std::ofstream(file->TemporaryPath()) << "partial";
        EXPECT_EQ(2u, EntriesIn(dir.path()));
    }
    EXPECT_EQ("precious", testsupport::ReadFile(path));
    EXPECT_EQ(1u, EntriesIn(dir.path()));
}

TEST(OutputFile, outputThatBecomesSpecialWhileSaving_isNotReplaced)
{
    TempDir dir;
    const std::string path = dir.File("late.mp4");
    std::unique_ptr<OutputFile> file;
    ASSERT_EQ(S_OK, OutputFile::Create(path, &file));
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
    EXPECT_EQ(E_INVALIDARG, file->Commit());
    EXPECT_TRUE(S_ISFIFO(ModeOf(path)));
}

TEST(IsSameFile, ComparesSpellingAndFileIdentity)
{
    testsupport::TempDir dir;
    const std::string movie = dir.File("movie.mp4");
    const std::string other = dir.File("other.mp4");
    std::ofstream(movie) << "movie";
    std::ofstream(other) << "other";
    std::filesystem::create_symlink(movie, dir.File("link.mp4"));
    std::filesystem::create_hard_link(movie, dir.File("hard.mp4"));

    EXPECT_TRUE(IsSameFile(movie, movie));
    EXPECT_TRUE(IsSameFile("/no/such/file.mp4", "/no/such/file.mp4"));
    EXPECT_TRUE(IsSameFile(movie, (dir.path() / "." / "movie.mp4").string()));
    EXPECT_TRUE(IsSameFile(movie, dir.File("link.mp4")));
    EXPECT_TRUE(IsSameFile(movie, dir.File("hard.mp4")));
    EXPECT_FALSE(IsSameFile(movie, other));
    EXPECT_FALSE(IsSameFile(movie, dir.File("new.mp4")));
    EXPECT_FALSE(IsSameFile(movie, dir.File("Movie.mp4")));
}

} // namespace
