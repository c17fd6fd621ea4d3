#pragma once
// Looks at a file before the preview drops the movie on show for it: a file
// that cannot be read or holds no picture is reported at once, in words the
// user can act on, and the movie on show stays.

#include <string>

// Empty when `path` opens as a movie with a picture; otherwise what is wrong,
// naming the file ("/x/notes.txt is not a movie: unknown format",
// "/x/song.m4a is not a movie: no picture", "/x/a.mp4 cannot be read:
// permission denied").
std::string MovieProblem(const std::string& path);
