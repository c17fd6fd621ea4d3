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

// A quick save's output, which never replaces a file: the suggested name of
// BuildDefaultOutputName (".rotated.mp4" appended when the file name has no
// extension) in `folder`, or beside the movie when `folder` is empty, made
// free by UniqueOutputPath. Called again when the job starts, as a file of
// that name may have appeared meanwhile.
HRESULT QuickSaveOutputPath(const std::string& moviePath, const std::string& folder, std::string* outputPath);

// `path` when nothing of that name exists (a dangling link counts as taken);
// else the first free of "stem (2).ext", "stem (3).ext", ... where ".ext" is
// the file name's last extension. A failure when the folder cannot be looked
// into (the errno as an HRESULT) or no number up to 9999 is free.
HRESULT UniqueOutputPath(const std::string& path, std::string* uniquePath);
