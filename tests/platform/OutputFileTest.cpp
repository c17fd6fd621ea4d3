/*
 * Tests OutputFile, which writes through an FFmpeg AVIOContext and makes the output appear only on
 * Commit, and IsSameFile. Helpers write through Io(), save in one step, snapshot a folder's names
 * and bytes, and run code as an unprivileged user. The tests show what happens at the output in
 * several cases. Special files and dangling links are refused untouched; links are written through
 * to a target that keeps its mode; new files take the umask; abandoned, cancelled or killed saves
 * leave the folder exactly as it was; read-only and too-long names are refused with a reason.
 * Where the file system makes no unnamed files, the hidden name used instead is always removed. A
 * static commit hook lets a test step in after the fsync.
 */
#include "platform/media/FileIdentity.h"
#include "platform/media/OutputFile.h"

#include "tests/support/PassthroughMount.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avio.h>
}

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

// Counts the folder's direct entries, which shows that no stray or temporary name was left.
size_t EntriesIn(const fs::path& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// lstat reports on a link itself rather than its target, so the checks see that a link, a pipe or
// a device stayed exactly what it was. It also works on a dangling link.
mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &status)) << path;
    return status.st_mode;
}

void Write(OutputFile& file, const std::string& text)
{
    // Ignores the write result; avio keeps failures in Io()->error, which one test checks.
    avio_write(file.Io(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// Writes `text` through a new OutputFile for `path` and commits it.
HRESULT Save(const std::string& path, const std::string& text)
{
    std::unique_ptr<OutputFile> file;
    GUARD_HR(OutputFile::Create(path, &file));
    Write(*file, text);
    return file->Commit();
}

// Every name in the folder with its bytes: what "left exactly as it was" compares.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        contents[entry.path().filename().string()] = testsupport::ReadFile(entry.path().string());
    }
    return contents;
}

// Runs `body` in a child process as an ordinary user (nobody, when the tests
// run as root, whom permissions do not stop); its exit status, or -1.
int RunAsOrdinaryUser(const std::function<int()>& body)
{
    // The child drops the group before the user, since after giving up root it could no longer
    // change its group. It exits with 100 if either step fails, and otherwise with body's result.
    // _exit keeps the child from running the parent's exit-time cleanup. The parent reports -1
    // when fork or waitpid fails or the child did not exit normally.
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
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
    // The path and its terminator must fit; the zeroed address supplies the terminator after the
    // copy.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(0, ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
    const std::string folder = dir.File("folder.mp4");
    fs::create_directory(folder);
    fs::create_symlink("/dev/null", dir.File("to-device.mp4"));
    fs::create_symlink(fifo, dir.File("to-pipe.mp4"));
    fs::create_symlink(dir.File("nothing.mp4"), dir.File("dangling.mp4"));

    // Each case is a device, a pipe, a socket or a folder, reached directly or through a link,
    // plus a link to nothing.
    const std::string cases[] = {"/dev/null", fifo, socketPath, folder, dir.File("to-device.mp4"),
                                 dir.File("to-pipe.mp4"), dir.File("dangling.mp4")};
    // Counted once after setup, so any entry a refused Create leaves behind shows up.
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
    // first.mp4 resolves relative to its own folder to second.mp4, which points at the absolute
    // target.
    fs::create_symlink("second.mp4", dir.File("links/first.mp4"));

    std::unique_ptr<OutputFile> file;
    ASSERT_EQ(S_OK, OutputFile::Create(dir.File("links/first.mp4"), &file));
    Write(*file, "new");
    ASSERT_EQ(S_OK, file->Commit());

    EXPECT_EQ("new", testsupport::ReadFile(target));
    EXPECT_TRUE(fs::is_symlink(dir.File("links/first.mp4")));
    EXPECT_TRUE(fs::is_symlink(dir.File("links/second.mp4")));
    // The target keeps 0640, and neither folder gains an entry, so no file was put in the target's
    // place.
    EXPECT_EQ(mode_t {0640}, ModeOf(target) & 07777);
    EXPECT_EQ(1u, EntriesIn(dir.path() / "real"));
    EXPECT_EQ(2u, EntriesIn(dir.path() / "links"));
}

TEST(OutputFile, newFileTakesTheUmaskAndAnExistingOneKeepsItsMode)
{
    TempDir dir;
    // With umask 027 a new file ends as 0640. The umask is restored before the assertions, so a
    // failure cannot leak it into later tests.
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
    // The existing file's 0604 survives a save over it.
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
        EXPECT_FALSE(file->HasTemporaryName()); // an unnamed file: nothing to clean up after a crash
        Write(*file, "partial");
        avio_flush(file->Io());
        // Still one entry after the flush, because the partial data is in a file with no name.
        EXPECT_EQ(1u, EntriesIn(dir.path()));
    }
    EXPECT_EQ("precious", testsupport::ReadFile(path));
    EXPECT_EQ(1u, EntriesIn(dir.path()));
}

// Holds a commit after its fsync, the way a slow disk would, and cancels there.
std::shared_ptr<InterruptFlag> g_heldCommit;

// Commits `file`, made with g_heldCommit, with the cancel raised after the fsync.
HRESULT CommitCancelledAtTheFlush(OutputFile& file)
{
    // The hook is static for all OutputFiles, so it is set around one Commit and cleared straight
    // after. Raising the flag at the Flushed step makes the commit see the cancel before it
    // renames.
    OutputFile::SetCommitHookForTesting([](OutputFile::CommitStep step) {
        if (step == OutputFile::CommitStep::Flushed) {
            g_heldCommit->Raise();
        }
    });
    const HRESULT hr = file.Commit();
    OutputFile::SetCommitHookForTesting(nullptr);
    return hr;
}

TEST(OutputFile, aCancelUpToTheRename_abandonsTheFileAndKeepsTheOldOne)
{
    TempDir dir;
    const std::string path = dir.File("keep.mp4");
    std::ofstream(path) << "precious";
    const auto before = Contents(dir.path());

    // Raised while the commit is held after its fsync.
    g_heldCommit = std::make_shared<InterruptFlag>();
    std::unique_ptr<OutputFile> file;
    ASSERT_EQ(S_OK, OutputFile::Create(path, g_heldCommit, &file));
    // 3 << 20 is 3 MiB, written before the commit begins.
    Write(*file, std::string(3 << 20, 'n'));
    EXPECT_EQ(E_ABORT, CommitCancelledAtTheFlush(*file));
    file.reset();
    EXPECT_EQ(before, Contents(dir.path()));

    // Raised while writing: the writes fail, and so does the commit.
    auto cancel = std::make_shared<InterruptFlag>();
    ASSERT_EQ(S_OK, OutputFile::Create(path, cancel, &file));
    // Raised before any write, so the writes fail and set Io()->error.
    cancel->Raise();
    Write(*file, std::string(3 << 20, 'n'));
    EXPECT_NE(0, file->Io()->error);
    EXPECT_EQ(E_ABORT, file->Commit());
    file.reset();
    EXPECT_EQ(before, Contents(dir.path()));
}

TEST(OutputFile, aSaveKilledHalfWay_leavesTheFolderExactlyAsItWas)
{
    TempDir dir;
    std::ofstream(dir.File("movie.mp4")) << "old copy";
    std::ofstream(dir.File("other.txt")) << "neighbour";
    const auto before = Contents(dir.path());

    // The child writes to this pipe once its 8 MiB are flushed. The parent then kills it with no
    // chance to clean up, while the data sits in an unnamed file.
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    if (child == 0) {
        std::unique_ptr<OutputFile> file;
        if (FAILED(OutputFile::Create(dir.File("movie.mp4"), &file))) {
            ::_exit(1);
        }
        Write(*file, std::string(8 << 20, 'p'));
        avio_flush(file->Io());
        const char written = 'w';
        (void)!::write(ready[1], &written, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char signal = 0;
    ASSERT_EQ(1, ::read(ready[0], &signal, 1)) << "the child never wrote";
    ::close(ready[0]);
    ASSERT_EQ(0, ::kill(child, SIGKILL));
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(before, Contents(dir.path()));
}

TEST(OutputFile, readOnlyTargetsAndTooLongNamesAreRefusedBeforeAnyWrite)
{
    TempDir dir;
    // The folder is open to everyone, so the refusal below must come from the file's own read-only
    // mode, not from the folder.
    fs::permissions(dir.path(), fs::perms::all);
    const std::string locked = dir.File("locked.mp4");
    std::ofstream(locked) << "read-only";
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("locked.mp4", dir.File("to-locked.mp4"));

    // An ordinary user: root writes anything, so the test would prove nothing as root.
    const int status = RunAsOrdinaryUser([&] {
        for (const std::string& path : {locked, dir.File("to-locked.mp4")}) {
            std::unique_ptr<OutputFile> file;
            if (OutputFile::Refusal(path) != fs::path(path).filename().string() + " is read-only: choose another name") {
                return 1;
            }
            if (OutputFile::Create(path, &file) != E_ACCESSDENIED || file != nullptr) {
                return 2;
            }
        }
        return 0;
    });
    EXPECT_EQ(0, status);
    EXPECT_EQ("read-only", testsupport::ReadFile(locked));
    EXPECT_EQ(2u, EntriesIn(dir.path()));

    // Up to the file system's limit a name saves, also when it replaces a file
    // (the hidden name the commit passes through is cut to fit); past it the
    // name is refused with the reason.
    for (const size_t length : {250, 255}) {
        // 246 'n's plus ".mp4" make 250 bytes; the second pass makes exactly 255. Each name is
        // saved twice, so the second save replaces a file.
        const std::string path = dir.File(std::string(length - 4, 'n') + ".mp4");
        ASSERT_EQ(S_OK, Save(path, "first")) << length;
        ASSERT_EQ(S_OK, Save(path, "second")) << length;
        EXPECT_EQ("second", testsupport::ReadFile(path));
        fs::remove(path);
    }
    // 296 'n's plus ".mp4" make the 300 bytes quoted in the reason.
    const std::string tooLong = dir.File(std::string(296, 'n') + ".mp4");
    EXPECT_EQ("The file name is too long (300 bytes; at most 255): choose a shorter name",
              OutputFile::Refusal(tooLong));
    std::unique_ptr<OutputFile> file;
    EXPECT_TRUE(FAILED(OutputFile::Create(tooLong, &file)));
    EXPECT_EQ(2u, EntriesIn(dir.path()));
    EXPECT_EQ("", OutputFile::Refusal(dir.File("fine.mp4")));
}

TEST(OutputFile, outputThatBecomesSpecialWhileSaving_isNotReplaced)
{
    TempDir dir;
    const std::string path = dir.File("late.mp4");
    std::unique_ptr<OutputFile> file;
    ASSERT_EQ(S_OK, OutputFile::Create(path, &file));
    // A pipe appears at the output after Create; the commit refuses to replace it, and the pipe
    // survives.
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
    EXPECT_EQ(E_INVALIDARG, file->Commit());
    EXPECT_TRUE(S_ISFIFO(ModeOf(path)));
}

// Where the file system makes no unnamed files (here a FUSE mount) the file
// is written under a hidden name, which a commit renames and every other end
// removes: the folder holds the output and nothing else.
TEST(OutputFile, withoutUnnamedFiles_theHiddenNameIsNeverLeftBehind)
{
    // Skipped when a FUSE mount cannot be made here, with the reason.
    if (const std::string why = testsupport::FuseMount::Unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    testsupport::PassthroughMount mount;
    ASSERT_TRUE(mount.Mounted());
    const std::string path = mount.File("movie.mp4");

    std::unique_ptr<OutputFile> file;
    ASSERT_EQ(S_OK, OutputFile::Create(path, &file));
    EXPECT_TRUE(file->HasTemporaryName());
    Write(*file, "first");
    ASSERT_EQ(S_OK, file->Commit());
    file.reset();
    const auto saved = Contents(mount.Path());
    EXPECT_EQ((std::map<std::string, std::string> {{"movie.mp4", "first"}}), saved);

    // Abandoned, cancelled held at the flush, and failed at the rename (the
    // output became a folder meanwhile): the hidden file goes each time.
    ASSERT_EQ(S_OK, OutputFile::Create(path, &file));
    Write(*file, "abandoned");
    avio_flush(file->Io());
    // Two entries while writing: the saved output and the hidden name.
    EXPECT_EQ(2u, EntriesIn(mount.Path()));
    file.reset();
    EXPECT_EQ(saved, Contents(mount.Path()));

    g_heldCommit = std::make_shared<InterruptFlag>();
    ASSERT_EQ(S_OK, OutputFile::Create(path, g_heldCommit, &file));
    Write(*file, "cancelled");
    EXPECT_EQ(E_ABORT, CommitCancelledAtTheFlush(*file));
    file.reset();
    EXPECT_EQ(saved, Contents(mount.Path()));

    const std::string late = mount.File("late.mp4");
    ASSERT_EQ(S_OK, OutputFile::Create(late, &file));
    Write(*file, "failed");
    // The output is made a folder so the rename fails. It is removed afterwards so the snapshot
    // can be compared.
    fs::create_directory(late);
    EXPECT_EQ(E_INVALIDARG, file->Commit());
    file.reset();
    fs::remove(late);
    EXPECT_EQ(saved, Contents(mount.Path()));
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

    // The same spelling matches even for a file that does not exist.
    EXPECT_TRUE(IsSameFile(movie, movie));
    EXPECT_TRUE(IsSameFile("/no/such/file.mp4", "/no/such/file.mp4"));
    // A path through "." and both kinds of link reach the same file.
    EXPECT_TRUE(IsSameFile(movie, (dir.path() / "." / "movie.mp4").string()));
    EXPECT_TRUE(IsSameFile(movie, dir.File("link.mp4")));
    EXPECT_TRUE(IsSameFile(movie, dir.File("hard.mp4")));
    EXPECT_FALSE(IsSameFile(movie, other));
    // An existing file never matches a missing one; Movie.mp4 differs only in case and does not
    // exist.
    EXPECT_FALSE(IsSameFile(movie, dir.File("new.mp4")));
    EXPECT_FALSE(IsSameFile(movie, dir.File("Movie.mp4")));
}

} // namespace
