/*
 * Builds output names from a movie's path by string work on its last "/" and last ".", and asks
 * the file system with lstat which names are taken. QuickSaveOutputPath chains the others: the
 * suggested name, moved into a folder if one is given, then made free by counting up.
 */
#include "app/OutputPathRules.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

HRESULT BuildDefaultOutputName(const std::string& moviePath, std::string* suggestion)
{
    GUARD_CONDITION(suggestion != nullptr, E_POINTER);
    GUARD_CONDITION(!moviePath.empty(), E_FAIL);
    // Only a dot in the file name counts: a dot in a folder name must not move
    // the suggestion into another folder.
    const size_t slash = moviePath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = moviePath.find_last_of('.');
    // Example: "/x/clip.mov" gives "/x/clip.rotated.mp4"; "/x.d/clip" has its only dot before the
    // name's start and fails; so does "/x/.mp4", whose dot is the name's first character.
    GUARD_CONDITION(dot != std::string::npos && dot > nameStart, E_FAIL);
    *suggestion = moviePath.substr(0, dot) + ".rotated.mp4";
    LogMessage("outputfilename= %s\n", suggestion->c_str());
    return S_OK;
}

std::string FileExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // Unlike BuildDefaultOutputName, a dot at the name's very start counts here: "/x/.mp4" gives
    // "mp4", and "/x.d/clip" gives an empty text.
    if (dot == std::string::npos || dot < nameStart) {
        return {};
    }
    return path.substr(dot + 1);
}

bool IsMp4Extension(const std::string& extension)
{
    return extension == "mp4";
}

namespace {

constexpr int kMaxCopyNumber = 9999;

// S_OK when `path` names something (a link, also dangling), S_FALSE when it
// names nothing, else why it could not be told.
HRESULT PathTaken(const std::string& path)
{
    struct stat info {};
    // lstat does not follow a link, so a link whose target is gone still counts as taken.
    if (::lstat(path.c_str(), &info) == 0) {
        return S_OK;
    }
    const int error = errno;
    if (error == ENOENT) {
        return S_FALSE;
    }
    LogMessage("Cannot look for %s: %s\n", path.c_str(), std::strerror(error));
    // Any other error (no permission to search the folder, a name too long) stops the search
    // rather than guessing the name is free.
    return HResultFromErrno(error);
}

} // namespace

HRESULT QuickSaveOutputPath(const std::string& moviePath, const std::string& folder, std::string* outputPath)
{
    GUARD_CONDITION(outputPath != nullptr, E_POINTER);
    GUARD_CONDITION(!moviePath.empty() && moviePath.back() != '/', E_INVALIDARG);
    std::string suggestion;
    if (FAILED(BuildDefaultOutputName(moviePath, &suggestion))) {
        // A file name without extension keeps its whole name: "/x/README" gives
        // "/x/README.rotated.mp4".
        suggestion = moviePath + ".rotated.mp4";
    }
    if (!folder.empty()) {
        const size_t slash = suggestion.find_last_of('/');
        const std::string name = slash == std::string::npos ? suggestion : suggestion.substr(slash + 1);
        // Only the file name moves; "/out" and "/out/" both give "/out/clip.rotated.mp4".
        suggestion = folder.back() == '/' ? folder + name : folder + "/" + name;
    }
    GUARD_HR(UniqueOutputPath(suggestion, outputPath));
    return S_OK;
}

HRESULT UniqueOutputPath(const std::string& path, std::string* uniquePath)
{
    GUARD_CONDITION(uniquePath != nullptr, E_POINTER);
    GUARD_CONDITION(!path.empty(), E_INVALIDARG);
    HRESULT taken = PathTaken(path);
    GUARD_HR(taken);
    if (taken == S_FALSE) {
        *uniquePath = path;
        return S_OK;
    }
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    // A name that is only an extension (".mp4") has none: the number goes at its end.
    if (dot == std::string::npos || dot <= nameStart) {
        dot = path.size();
    }
    const std::string stem = path.substr(0, dot);
    const std::string extension = path.substr(dot);
    // Example: "/x/a.rotated.mp4" taken, the next tries are "/x/a.rotated (2).mp4", then "(3)",
    // and so on; the last dot is the split, so ".rotated" stays in the stem.
    for (int number = 2; number <= kMaxCopyNumber; ++number) {
        const std::string candidate = stem + " (" + std::to_string(number) + ")" + extension;
        taken = PathTaken(candidate);
        GUARD_HR(taken);
        if (taken == S_FALSE) {
            *uniquePath = candidate;
            return S_OK;
        }
    }
    LogMessage("No free name like %s up to (%d)\n", path.c_str(), kMaxCopyNumber);
    // All 9998 numbered names are taken, so the result is EEXIST as an HRESULT.
    return HResultFromErrno(EEXIST);
}
