#pragma once
// The rules a save's output name must follow.

#include "util/Utils.h"

#include <string>

// The movie's path with the extension of its file name replaced by
// ".rotated.mp4"; E_FAIL for an empty path or a file name without extension
// (the save dialog then starts empty). Never shortened, whatever its length.
HRESULT BuildDefaultOutputName(const std::string& moviePath, std::string* suggestion);

// The text after the last "." of the path's file name; empty when there is none.
std::string FileExtension(const std::string& path);

// Only MP4 can be written, and the extension must say so exactly ("MP4" is refused).
bool IsMp4Extension(const std::string& extension);
