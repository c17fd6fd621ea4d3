#pragma once
// A system error as words that read after a colon in a sentence the user sees.

#include <string>

// "permission denied", "no such file", "read-only file system", ...
std::string ErrnoPhrase(int error);
