#include "app/OutputPathRules.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(BuildDefaultOutputName, ReplacesTheFileNamesExtension)
{
    const struct {
        std::string movie;
        HRESULT hr;
        std::string suggestion;
    } cases[] = {
        {"/clips/holiday.mov", S_OK, "/clips/holiday.rotated.mp4"},
        {"/clips/a.b.mp4", S_OK, "/clips/a.b.rotated.mp4"},
        {"holiday.3gp", S_OK, "holiday.rotated.mp4"},
        // A dot in a folder name is not the movie's extension.
        {"/my.clips/movie", E_FAIL, ""},
        {"/clips/movie", E_FAIL, ""},
        {"/clips/.hidden", E_FAIL, ""},
        {"", E_FAIL, ""},
    };
    for (const auto& c : cases) {
        std::string suggestion;
        EXPECT_EQ(BuildDefaultOutputName(c.movie, &suggestion), c.hr) << c.movie;
        EXPECT_EQ(suggestion, c.suggestion) << c.movie;
    }
    EXPECT_EQ(BuildDefaultOutputName("/a.mov", nullptr), E_POINTER);
}

TEST(BuildDefaultOutputName, LongPathIsNeverCutAndIsLogged)
{
    testsupport::TempDir dir;
    setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    const std::string folder = "/" + std::string(300, 'd');
    std::string suggestion;
    ASSERT_EQ(BuildDefaultOutputName(folder + "/movie.avi", &suggestion), S_OK);
    EXPECT_EQ(suggestion, folder + "/movie.rotated.mp4");

    ASSERT_EQ(BuildDefaultOutputName("/clips/holiday.mov", &suggestion), S_OK);
    const std::string log = testsupport::ReadFile(dir.File("Pivora/log.txt"));
    EXPECT_NE(log.find("outputfilename= /clips/holiday.rotated.mp4\n"), std::string::npos) << log;
}

TEST(OutputExtension, OnlyLowerCaseMp4IsAccepted)
{
    const struct {
        std::string path;
        std::string extension;
        bool accepted;
    } cases[] = {
        {"/t/out.mp4", "mp4", true},
        {"/t/out.MP4", "MP4", false},
        {"/t/out.mov", "mov", false},
        {"/t/out.rotated.mp4", "mp4", true},
        {"/t/out", "", false},
        {"/t.d/out", "", false},
        {"/t/out.", "", false},
        {"/t/out.mp4 ", "mp4 ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(IsMp4Extension(FileExtension(c.path)), c.accepted) << c.path;
    }
}

} // namespace
