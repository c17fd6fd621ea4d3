/*
 * Tests the output path rules: a default name that replaces the movie's extension with
 * ".rotated.mp4" and fails when the last path part has none; extension extraction and the strict
 * lowercase "mp4" check; quick-save paths that add " (n)" until the name is free, in the movie's
 * folder or a given one; and unique paths numbered before the last extension, with their errors.
 */
#include "app/OutputPathRules.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(BuildDefaultOutputName, ReplacesTheFileNamesExtension)
{
    // A leading dot, as in ".hidden", does not start an extension, and an empty path fails too;
    // failures leave the suggestion empty.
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
    // A null output pointer gives E_POINTER.
    EXPECT_EQ(BuildDefaultOutputName("/a.mov", nullptr), E_POINTER);
}

TEST(BuildDefaultOutputName, LongPathIsNeverCutAndIsLogged)
{
    testsupport::TempDir dir;
    // Sends the log into the temporary folder, read back below as Pivora/log.txt; setenv changes
    // the process environment for later tests too.
    setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    // A folder name of 300 characters makes the whole path longer than 300; the suggestion must
    // keep it whole.
    const std::string folder = "/" + std::string(300, 'd');
    std::string suggestion;
    ASSERT_EQ(BuildDefaultOutputName(folder + "/movie.avi", &suggestion), S_OK);
    EXPECT_EQ(suggestion, folder + "/movie.rotated.mp4");

    ASSERT_EQ(BuildDefaultOutputName("/clips/holiday.mov", &suggestion), S_OK);
    const std::string log = testsupport::ReadFile(dir.File("Pivora/log.txt"));
    // The log line has a space after "=" and ends with a newline.
    EXPECT_NE(log.find("outputfilename= /clips/holiday.rotated.mp4\n"), std::string::npos) << log;
}

TEST(OutputExtension, OnlyLowerCaseMp4IsAccepted)
{
    // No trimming and no case folding: "mp4 " keeps its space and, like "MP4", is refused;
    // "/t/out." has an empty extension.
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

namespace {

TEST(QuickSaveOutputPath, NeverNamesAFileThatExists)
{
    testsupport::TempDir dir;
    const std::string movies = dir.File("movies");
    const std::string out = dir.File("out");
    std::filesystem::create_directories(movies);
    std::filesystem::create_directories(out);
    // Both "b.rotated.mp4" and "b.rotated (2).mp4" are taken, so b's quick save must reach (3).
    for (const char* taken : {"movies/a.rotated.mp4", "movies/b.rotated.mp4", "movies/b.rotated (2).mp4",
                              "out/a.rotated.mp4", "movies/c.rotated.mp4"}) {
        std::ofstream(dir.File(taken)) << "taken";
    }
    // A link to nothing is a name taken all the same.
    std::filesystem::remove(dir.File("movies/c.rotated.mp4"));
    // A dangling link: a check that follows links would find nothing there, yet the expected
    // answer for c is "(2)".
    std::filesystem::create_symlink(dir.File("nowhere"), dir.File("movies/c.rotated.mp4"));
    // An empty folder means the movie's own folder; a trailing slash on the folder is not doubled.
    // In out only a is taken, so b keeps its plain name there.
    const struct {
        std::string movie;
        std::string folder;
        std::string output;
    } cases[] = {
        {movies + "/a.mov", "", movies + "/a.rotated (2).mp4"},
        {movies + "/b.mp4", "", movies + "/b.rotated (3).mp4"},
        {movies + "/c.mp4", "", movies + "/c.rotated (2).mp4"},
        {movies + "/d.mp4", "", movies + "/d.rotated.mp4"},
        {movies + "/a.mov", out, out + "/a.rotated (2).mp4"},
        {movies + "/b.mp4", out + "/", out + "/b.rotated.mp4"},
        // No extension to replace: the suggestion is added.
        {movies + "/clip", "", movies + "/clip.rotated.mp4"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(QuickSaveOutputPath(c.movie, c.folder, &output), S_OK) << c.movie;
        EXPECT_EQ(output, c.output) << c.movie << " into " << c.folder;
    }
}

TEST(UniqueOutputPath, NumbersGoBeforeTheLastExtension)
{
    testsupport::TempDir dir;
    for (const char* taken : {"x.tar.gz", "noext", ".mp4"}) {
        std::ofstream(dir.File(taken)) << "taken";
    }
    const struct {
        std::string name;
        std::string unique;
    } cases[] = {{"x.tar.gz", "x.tar (2).gz"}, {"noext", "noext (2)"}, {".mp4", ".mp4 (2)"}, {"free.mp4", "free.mp4"}};
    for (const auto& c : cases) {
        std::string unique;
        EXPECT_EQ(UniqueOutputPath(dir.File(c.name), &unique), S_OK) << c.name;
        EXPECT_EQ(unique, dir.File(c.unique)) << c.name;
    }
    // A folder that cannot be looked into gives its reason, not a name.
    std::string unique;
    // "noext" is a file, so looking inside it fails with ENOTDIR, returned as an HRESULT instead
    // of a name.
    EXPECT_EQ(UniqueOutputPath(dir.File("noext/inside.mp4"), &unique), HResultFromErrno(ENOTDIR));
    // An empty path gives E_INVALIDARG.
    EXPECT_EQ(UniqueOutputPath("", &unique), E_INVALIDARG);
}

} // namespace
