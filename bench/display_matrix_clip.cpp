// Copies a movie with a display matrix on its video, as phones write them
// (the ffmpeg command-line tool of this FFmpeg version writes none), with the
// tests' own writer:
//   display_matrix_clip SOURCE OUTPUT CLOCKWISE_DEGREES
// make_phone_clips.sh uses it for the clips the preview is measured on.

#include "tests/support/DisplayMatrixMovie.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT CLOCKWISE_DEGREES\n", argv[0]);
        return 2;
    }
    const std::filesystem::path output = std::filesystem::absolute(argv[2]);
    // The writer makes its fixtures in PIVORA_FIXTURE_DIR: the output's folder.
    setenv("PIVORA_FIXTURE_DIR", output.parent_path().c_str(), 1);
    testsupport::DisplayMatrixRecipe recipe;
    recipe.clockwiseDegrees = std::atoi(argv[3]);
    std::filesystem::remove(output);
    const std::string made =
        testsupport::DisplayMatrixFixture(output.filename().string(), std::filesystem::absolute(argv[1]).string(), recipe);
    if (made.empty()) {
        std::fprintf(stderr, "cannot copy %s with a display matrix\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", made.c_str());
    return 0;
}
