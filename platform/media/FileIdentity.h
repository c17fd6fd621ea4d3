#pragma once
// Whether two paths name one file: the one rule for "the output is the input",
// used by the save dialog and again by the save itself.

#include <string>

// True when both paths are spelled the same, or both name one existing file
// (same device and inode: another spelling, a symbolic or hard link, "./").
bool IsSameFile(const std::string& first, const std::string& second);
