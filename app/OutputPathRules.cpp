#include "app/OutputPathRules.h"

HRESULT BuildDefaultOutputName(const std::string& moviePath, std::string* suggestion)
{
    GUARD_CONDITION(suggestion != nullptr, E_POINTER);
    GUARD_CONDITION(!moviePath.empty(), E_FAIL);
    // Only a dot in the file name counts: a dot in a folder name must not move
    // the suggestion into another folder.
    const size_t slash = moviePath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = moviePath.find_last_of('.');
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
    if (dot == std::string::npos || dot < nameStart) {
        return {};
    }
    return path.substr(dot + 1);
}

bool IsMp4Extension(const std::string& extension)
{
    return extension == "mp4";
}
