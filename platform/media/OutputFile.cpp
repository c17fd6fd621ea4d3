#include "platform/media/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t kNewFileMode = 0666; // less the umask, as for any new file
constexpr mode_t kPermissionBits = 07777;
constexpr int kNameAttempts = 100;
constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kSuffixLength = 6;

HRESULT ErrnoFailure(int error, const char* what, const std::string& path)
{
    LogMessage("%s failed for %s: %s\n", what, path.c_str(), std::strerror(error));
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
    std::uniform_int_distribution<size_t> pick(0, sizeof(kNameLetters) - 2);
    std::string suffix(kSuffixLength, 'x');
    for (char& c : suffix) {
        c = kNameLetters[pick(random)];
    }
    return suffix;
}
} // namespace

HRESULT OutputFile::Create(const std::string& outputPath, std::unique_ptr<OutputFile>* file)
{
    GUARD_CONDITION(file != nullptr, E_POINTER);
    GUARD_CONDITION(!outputPath.empty(), E_INVALIDARG);
    std::unique_ptr<OutputFile> created(new OutputFile());
    GUARD_HR(created->ResolveTarget(outputPath));
    GUARD_HR(created->CreateTemporary());
    *file = std::move(created);
    return S_OK;
}

OutputFile::~OutputFile()
{
    if (!committed_ && !temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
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
        return S_OK;
    }
    std::string target = outputPath;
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
    keepMode_ = true;
    mode_ = status.st_mode & kPermissionBits;
    return S_OK;
}

HRESULT OutputFile::CreateTemporary()
{
    const std::filesystem::path target(targetPath_);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // Hidden, in the target's folder so the final rename stays on one filesystem.
    const std::string stem = (folder / ("." + target.filename().string() + ".")).string();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = stem + RandomSuffix();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return ErrnoFailure(errno, "Creating the temporary file", candidate);
        }
        temporaryPath_ = candidate;
        const int changed = keepMode_ ? ::fchmod(fd, mode_) : 0;
        const int error = errno;
        ::close(fd);
        if (changed != 0) {
            return ErrnoFailure(error, "Keeping the output's permissions on", temporaryPath_);
        }
        return S_OK;
    }
    return ErrnoFailure(EEXIST, "Creating the temporary file", stem + "*");
}

HRESULT OutputFile::Commit()
{
    GUARD_CONDITION(!committed_ && !temporaryPath_.empty(), MF_E_INVALIDREQUEST);
    // On disk before it takes the output's name, so a crash cannot leave an
    // empty file where the old one was.
    const int fd = ::open(temporaryPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return ErrnoFailure(error, "Flushing the finished file", temporaryPath_);
    }
    ::close(fd);
    struct stat status {};
    if (::lstat(targetPath_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        LogMessage("The output became %s while saving and is left alone: %s\n", KindOf(status.st_mode),
                   targetPath_.c_str());
        return E_INVALIDARG;
    }
    if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        return ErrnoFailure(errno, "Renaming the finished file", targetPath_);
    }
    committed_ = true;
    return S_OK;
}
