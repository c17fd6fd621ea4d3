/*
 * Writes a saved movie so the file at the output path is replaced whole or not at all. Create
 * checks the path, resolves a symbolic link to the file it leads to, and makes the new file in
 * that file's folder: unnamed through O_TMPFILE where possible, else under a hidden random name.
 * It then wraps the descriptor in an AVIOContext whose callbacks write and seek it. Commit
 * flushes, syncs, applies the final permissions, names the file, renames it over the target and
 * syncs the folder. Before Commit succeeds, the destructor removes any hidden name.
 */
#include "platform/media/OutputFile.h"

#include "platform/media/AVUtils.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t kNewFileMode = 0666; // less the umask, as for any new file
constexpr mode_t kWritingMode = 0600; // nobody else reads a movie before it is complete
// Keeps setuid, setgid and sticky bits together with the permissions when an existing file's mode
// is carried over.
constexpr mode_t kPermissionBits = 07777;
// Each attempt draws a fresh random suffix. After 100 names in a row are taken, creation fails
// with EEXIST.
constexpr int kNameAttempts = 100;
constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kSuffixLength = 6;
// The muxer writes in blocks of this size; large enough that a movie goes to
// the disk in few system calls, and the MP4 header's late rewrite is a seek.
constexpr int kIoBufferBytes = 1 << 20;

// Loaded by Commit at two of its steps from whatever thread commits. It is atomic, so a test may
// set it from another thread.
std::atomic<OutputFile::CommitHook> g_commitHook {nullptr};

HRESULT ErrnoFailure(int error, const char* what, const std::string& path)
{
    LogMessage("%s failed for %s: %s\n", what, path.c_str(), std::strerror(error));
    // EPERM is reported as E_ACCESSDENIED; any other errno goes through HResultFromErrno.
    return error == EPERM ? E_ACCESSDENIED : HResultFromErrno(error);
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

std::string RandomSuffix()
{
    static thread_local std::mt19937_64 random(std::random_device {}());
    // sizeof counts the terminating NUL, so the highest index is sizeof - 2, the last letter.
    std::uniform_int_distribution<size_t> pick(0, sizeof(kNameLetters) - 2);
    std::string suffix(kSuffixLength, 'x');
    for (char& c : suffix) {
        c = kNameLetters[pick(random)];
    }
    return suffix;
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "movie.mp4" has an empty parent, which stands for the current folder.
    return folder.empty() ? "." : folder;
}

std::string NameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The longest file name the folder's file system takes.
size_t NameLimit(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 when the limit is unknown or the call fails, so NAME_MAX is used then.
    return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// `name` cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string CutName(const std::string& name, size_t bytes)
{
    if (name.size() <= bytes) {
        return name;
    }
    size_t end = bytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a character's
    // first byte. Cutting "aé" (61 C3 A9) to 2 bytes starts at A9, steps back to C3, and keeps
    // "a".
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end);
}

// The process's umask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads like "Umask:\t0022". strtoul skips the tab and parses the digits as
        // octal.
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
        }
    }
    // Without /proc, the mask is read by setting it and then restoring the old value the first
    // call returned.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The file a link at `outputPath` leads to, or `outputPath` itself.
std::string FollowLink(const std::string& outputPath)
{
    struct stat link {};
    // Only a link is resolved. If realpath fails on a dangling link or a loop, the path is
    // returned as given, and ResolveTarget later refuses it.
    if (::lstat(outputPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(outputPath.c_str(), resolved) != nullptr) {
            return resolved;
        }
    }
    return outputPath;
}

bool ReadOnly(const std::string& path)
{
    // access() checks with the real user id. Only permission or read-only-file-system errors
    // count, so a missing file does not read as read-only.
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

// Why a save to `outputPath` cannot go ahead, with its code; S_OK and no text
// when it can. In English for the log, or `translated` for the user.
HRESULT CheckOutput(const std::string& outputPath, std::string* refusal, bool translated = false)
{
    refusal->clear();
    const auto text = [translated](const char* source) {
        return translated ? QCoreApplication::translate("Pivora", source) : QString::fromUtf8(source);
    };
    const std::string name = NameOf(outputPath);
    const std::string target = FollowLink(outputPath);
    const std::string folder = FolderOf(target);
    const size_t limit = NameLimit(folder);
    // Both the name as given and the name the link leads to must fit the folder's limit. The
    // message reports the longer of the two.
    if (name.size() > limit || NameOf(target).size() > limit || target.size() >= PATH_MAX) {
        *refusal = text(QT_TRANSLATE_NOOP("Pivora",
                                          "The file name is too long (%1 bytes; at most %2): choose a shorter name"))
                       .arg(std::max(name.size(), NameOf(target).size()))
                       .arg(limit)
                       .toStdString();
        return HResultFromErrno(ENAMETOOLONG);
    }
    struct stat status {};
    // For an existing path, only a regular file that cannot be written is refused here. Other
    // kinds pass this check and are refused by ResolveTarget with their own log line.
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISREG(status.st_mode) && ReadOnly(target)) {
            *refusal = text(QT_TRANSLATE_NOOP("Pivora", "%1 is read-only: choose another name"))
                           .arg(QString::fromStdString(name))
                           .toStdString();
            return E_ACCESSDENIED;
        }
        return S_OK;
    }
    // For a new file, the path is refused only when its folder exists and is read-only. A missing
    // folder passes here and fails when the file is created.
    if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && ReadOnly(folder)) {
        *refusal = text(QT_TRANSLATE_NOOP("Pivora", "The folder of %1 is read-only: choose another folder"))
                       .arg(QString::fromStdString(name))
                       .toStdString();
        return E_ACCESSDENIED;
    }
    return S_OK;
}
} // namespace

std::string OutputFile::Refusal(const std::string& outputPath)
{
    std::string refusal;
    // Only the text matters here: an empty string means the save may go ahead.
    CheckOutput(outputPath, &refusal);
    return refusal;
}

std::string OutputFile::TranslatedRefusal(const std::string& outputPath)
{
    std::string refusal;
    CheckOutput(outputPath, &refusal, true);
    return refusal;
}

HRESULT OutputFile::Create(const std::string& outputPath, std::shared_ptr<InterruptFlag> interrupt,
                           std::unique_ptr<OutputFile>* file)
{
    GUARD_CONDITION(file != nullptr, E_POINTER);
    GUARD_CONDITION(!outputPath.empty(), E_INVALIDARG);
    std::string refusal;
    const HRESULT checked = CheckOutput(outputPath, &refusal);
    if (FAILED(checked)) {
        LogMessage("%s\n", refusal.c_str());
        return checked;
    }
    std::unique_ptr<OutputFile> created(new OutputFile());
    created->interrupt_ = std::move(interrupt);
    // The order is required: CreateFile finds the folder from targetPath_, and OpenIo wraps the
    // descriptor CreateFile made.
    GUARD_HR(created->ResolveTarget(outputPath));
    GUARD_HR(created->CreateFile());
    GUARD_HR(created->OpenIo());
    *file = std::move(created);
    return S_OK;
}

void OutputFile::SetCommitHookForTesting(CommitHook hook)
{
    g_commitHook.store(hook);
}

OutputFile::~OutputFile()
{
    if (io_ != nullptr) {
        // libavformat may replace the buffer it was given, so the current io_->buffer is freed,
        // not the pointer OpenIo allocated.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    // A hidden name, whether made at creation or by Commit before a failed rename, is removed
    // unless the rename succeeded. An unnamed file needs no removal.
    if (!committed_ && !temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

HRESULT OutputFile::ResolveTarget(const std::string& outputPath)
{
    struct stat link {};
    if (::lstat(outputPath.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            return ErrnoFailure(errno, "Checking the output", outputPath);
        }
        targetPath_ = outputPath; // a new file
        // For example, a umask of 022 gives 0666 & ~022 = 0644.
        mode_ = kNewFileMode & ~CurrentUmask();
        return S_OK;
    }
    std::string target = outputPath;
    // realpath follows the whole chain of links, so the file replaced is the last one, and the
    // link itself survives the rename.
    if (S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(outputPath.c_str(), resolved) == nullptr) {
            // A link to nothing (or a loop): where to write is not clear.
            LogMessage("The output is a symbolic link that leads to no file: %s\n", outputPath.c_str());
            return E_INVALIDARG;
        }
        target = resolved;
    }
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        return ErrnoFailure(errno, "Checking the output", target);
    }
    if (!S_ISREG(status.st_mode)) {
        LogMessage("The output exists and is %s, which a save never replaces: %s\n",
                   KindOf(status.st_mode), outputPath.c_str());
        return E_INVALIDARG;
    }
    targetPath_ = target;
    // The existing file's permission bits, special bits included, are applied to the replacement
    // in Commit.
    mode_ = status.st_mode & kPermissionBits;
    return S_OK;
}

HRESULT OutputFile::CreateFile()
{
    // In the target's folder, so the final rename stays on one file system.
    folder_ = FolderOf(targetPath_);
    // O_TMPFILE makes a file with no name in the folder. It appears only when Commit links it, and
    // it disappears when the descriptor closes otherwise.
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kWritingMode);
    if (fd_ >= 0) {
        unnamed_ = true;
        return S_OK;
    }
    // These errors mean O_TMPFILE is unsupported here, so a named file is tried instead. Any other
    // error fails the save.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return ErrnoFailure(errno, "Creating the new file in", folder_);
    }
    LogMessage("The file system of %s makes no unnamed files: writing under a hidden name\n", folder_.c_str());
    return CreateNamed();
}

std::string OutputFile::HiddenStem() const
{
    // ".<name>.", the name cut so that with the suffix the whole stays within
    // the file system's limit however long the target's name is.
    const size_t limit = NameLimit(folder_);
    // With a 255-byte limit, 247 bytes are left for the name: the dot, 247 bytes, a dot and 6
    // letters make 255.
    const size_t room = limit > kSuffixLength + 2 ? limit - kSuffixLength - 2 : 0;
    return (std::filesystem::path(folder_) / ("." + CutName(NameOf(targetPath_), room) + ".")).string();
}

HRESULT OutputFile::CreateNamed()
{
    const std::string stem = HiddenStem();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = stem + RandomSuffix();
        // With O_CREAT|O_EXCL, open fails with EEXIST if the name exists in any form, a link
        // included, so only a file made by this call is opened. Only EEXIST leads to another
        // suffix.
        fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kWritingMode);
        if (fd_ >= 0) {
            temporaryPath_ = candidate;
            return S_OK;
        }
        if (errno != EEXIST) {
            return ErrnoFailure(errno, "Creating the temporary file", candidate);
        }
    }
    return ErrnoFailure(EEXIST, "Creating the temporary file", stem + "*");
}

HRESULT OutputFile::OpenIo()
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    GUARD_CONDITION(buffer != nullptr, E_OUTOFMEMORY);
    // The write flag is 1 and there is no read callback. `this` is the opaque handed back to
    // WritePacket and Seek, which is why the destructor frees io_ before anything else.
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &OutputFile::WritePacket, &OutputFile::Seek);
    if (io_ == nullptr) {
        av_free(buffer);
        GUARD_CONDITION(io_ != nullptr, E_OUTOFMEMORY);
    }
    // Declares the output seekable, so the MP4 muxer may go back and fill in sizes and the header
    // after the data.
    io_->seekable = AVIO_SEEKABLE_NORMAL;
    return S_OK;
}

int OutputFile::WritePacket(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<OutputFile*>(opaque);
    if (self->Interrupted()) {
        // A cancel: nothing more is written, and what was is abandoned.
        return AVERROR_EXIT;
    }
    int left = size;
    // write() may take fewer bytes than asked. The loop continues after them until the whole block
    // is written, retrying on EINTR.
    while (left > 0) {
        const ssize_t written = ::write(self->fd_, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            // Only the first failure is logged, so repeated calls after a failed write do not
            // repeat the line.
            if (!self->writeFailed_) {
                self->writeFailed_ = true;
                LogMessage("Writing %s failed: %s\n", self->targetPath_.c_str(), std::strerror(error));
            }
            return AVERROR(error);
        }
        data += written;
        left -= static_cast<int>(written);
    }
    return size;
}

int64_t OutputFile::Seek(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<OutputFile*>(opaque);
    // AVSEEK_SIZE asks for the file's size, not a move. fstat answers it without changing the
    // position.
    if ((whence & AVSEEK_SIZE) != 0) {
        struct stat status {};
        return ::fstat(self->fd_, &status) == 0 ? static_cast<int64_t>(status.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is only a hint and is stripped. What remains is SEEK_SET, SEEK_CUR or SEEK_END,
    // as lseek takes them.
    const off_t position = ::lseek(self->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position >= 0 ? static_cast<int64_t>(position) : AVERROR(errno);
}

HRESULT OutputFile::Abandon(const char* when)
{
    LogMessage("Cancelled %s: %s is left as it was\n", when, targetPath_.c_str());
    return E_ABORT;
}

HRESULT OutputFile::Commit()
{
    // Commit runs at most once, and only on a file Create opened completely.
    GUARD_CONDITION(!committed_ && fd_ >= 0 && io_ != nullptr, MF_E_INVALIDREQUEST);
    // Each interrupt check before the rename returns E_ABORT and leaves the target untouched. Any
    // hidden file is removed by the destructor.
    if (Interrupted()) {
        return Abandon("before the file was complete");
    }
    avio_flush(io_);
    // io_->error keeps an earlier write failure, so this one check covers every write of the
    // movie.
    if (io_->error < 0) {
        LogMessage("Writing %s failed\n", targetPath_.c_str());
        GUARD_HR(AVCheck(io_->error, "avio_flush"));
    }
    // On disk before it takes the output's name, so a crash cannot leave an
    // empty file where the old one was.
    if (::fsync(fd_) != 0) {
        return ErrnoFailure(errno, "Flushing the finished file", targetPath_);
    }
    if (const CommitHook hook = g_commitHook.load()) {
        hook(CommitStep::Flushed);
    }
    if (Interrupted()) {
        return Abandon("before the finished file replaced the old one");
    }
    // The final mode is applied only now, because the file was made 0600 so that nobody reads it
    // half-written.
    if (::fchmod(fd_, mode_) != 0) {
        return ErrnoFailure(errno, "Giving the new file its permissions", targetPath_);
    }
    struct stat status {};
    // lstat is used, not stat, so a target path that became a link, folder or device is left in
    // place rather than renamed over. A missing target passes.
    if (::lstat(targetPath_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        LogMessage("The output became %s while saving and is left alone: %s\n", KindOf(status.st_mode),
                   targetPath_.c_str());
        return E_INVALIDARG;
    }
    if (unnamed_) {
        // The unnamed file gets a hidden name of its own, then the target's.
        // Linking the descriptor's /proc entry needs no privilege, unlike AT_EMPTY_PATH.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        const std::string stem = HiddenStem();
        // The loop stops at the first link that works, and EEXIST draws another suffix.
        // AT_SYMLINK_FOLLOW makes linkat link the file the /proc entry points to, not the entry
        // itself.
        for (int attempt = 0; attempt < kNameAttempts && temporaryPath_.empty(); ++attempt) {
            const std::string candidate = stem + RandomSuffix();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporaryPath_ = candidate;
            } else if (errno != EEXIST) {
                return ErrnoFailure(errno, "Naming the finished file", candidate);
            }
        }
        GUARD_CONDITION(!temporaryPath_.empty(), HResultFromErrno(EEXIST));
        if (Interrupted()) {
            return Abandon("before the finished file replaced the old one");
        }
    }
    // rename replaces the target in one step within one file system, so readers see the old file
    // or the new one, never a mix.
    if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        return ErrnoFailure(errno, "Renaming the finished file", targetPath_);
    }
    // From here the destructor no longer unlinks temporaryPath_, since that name is now gone and
    // the file lives under the target's name.
    committed_ = true;
    if (const CommitHook hook = g_commitHook.load()) {
        hook(CommitStep::Renamed);
    }
    // The rename itself on disk too, or a power cut could bring the old file back.
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0) {
        // The new file is in place; only its durability is in question.
        LogMessage("Flushing the folder %s failed: %s\n", folder_.c_str(), std::strerror(errno));
    }
    if (folder >= 0) {
        ::close(folder);
    }
    return S_OK;
}
