/*
 * Table-driven checks of CommandLine::Parse: each case lists the arguments and the action, paths,
 * settings and problem text expected for them. The first table covers the window run, where
 * relative movie paths are made absolute against the current folder. The second covers --turn
 * batches, where paths and the output folder are kept as given. Shown brackets every argument so
 * that an empty one still shows in a failure message.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// The arguments as a failure message shows them, each in brackets.
std::string Shown(const std::vector<std::string>& arguments)
{
    // For example {"a.mp4", ""} gives "[a.mp4][]".
    std::string shown;
    for (const std::string& argument : arguments) {
        shown += "[" + argument + "]";
    }
    return shown;
}

// Paths are kept in the given order, and a path that does not exist is still accepted. "--" ends
// the options, so "-dash.mp4" and even "--help" after it are paths, and a lone "-" is a path too.
// --help wins anywhere, even after movies or over --version. "-h" and "-platform" are unknown
// options, and an empty path is refused.
TEST(CommandLine, WindowRunTakesMoviesMadeAbsolute)
{
    const std::string here = std::filesystem::current_path().string();
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::vector<std::string> movies;
        std::string problem;
    } cases[] = {
        {{}, Action::Run, {}, ""},
        {{"/clips/movie.mp4"}, Action::Run, {"/clips/movie.mp4"}, ""},
        // Relative to the working folder, as a file manager's drop would name it.
        {{"movie.mp4"}, Action::Run, {here + "/movie.mp4"}, ""},
        {{"/clips/no such file.mov"}, Action::Run, {"/clips/no such file.mov"}, ""},
        {{"b.mp4", "/clips/a.mp4", "c.mp4"}, Action::Run, {here + "/b.mp4", "/clips/a.mp4", here + "/c.mp4"}, ""},
        {{"--", "-dash.mp4"}, Action::Run, {here + "/-dash.mp4"}, ""},
        {{"-"}, Action::Run, {here + "/-"}, ""},
        {{"--", "--help", "x.mp4"}, Action::Run, {here + "/--help", here + "/x.mp4"}, ""},
        {{"--help"}, Action::Help, {}, ""},
        {{"--version"}, Action::Version, {}, ""},
        {{"/clips/movie.mp4", "--help"}, Action::Help, {}, ""},
        {{"--help", "a.mp4", "b.mp4"}, Action::Help, {}, ""},
        {{"--version", "--help"}, Action::Help, {}, ""},
        {{"--fullscreen"}, Action::Refuse, {}, "unknown option '--fullscreen'"},
        {{"-h"}, Action::Refuse, {}, "unknown option '-h'"},
        {{"a.mp4", "-platform", "offscreen"}, Action::Refuse, {}, "unknown option '-platform'"},
        {{""}, Action::Refuse, {}, "a movie's path is empty"},
        {{"a.mp4", ""}, Action::Refuse, {}, "a movie's path is empty"},
    };
    // Every case checks the action, the paths and the problem together; a refused line has no
    // paths.
    for (const auto& c : cases) {
        const std::string shown = Shown(c.arguments);
        const CommandLine commandLine = CommandLine::Parse(c.arguments);
        EXPECT_EQ(commandLine.GetAction(), c.action) << shown;
        EXPECT_EQ(commandLine.MoviePaths(), c.movies) << shown;
        EXPECT_EQ(commandLine.Problem(), c.problem) << shown;
    }
}

// The degrees map to clockwise quarter turns: 90 to 1, 180 to 2, 270 to 3, -90 to 3 and 0 to 0,
// and "+90" is refused. Options may follow the movies, and both "--turn 90" and "--turn=180" forms
// are read. --help still overrides a batch. The refusals cover a missing value, no movie, --turn
// given twice, 0 with --lossless, --lossless or --output-dir without --turn, an empty folder or
// path, and a prefix-like "--turnip".
TEST(CommandLine, TurnStartsABatchOfEveryMovie)
{
    const struct {
        std::vector<std::string> arguments;
        Action action;
        int quarterTurns;
        bool lossless;
        std::string folder;
        std::vector<std::string> movies;
        std::string problem;
    } cases[] = {
        {{"--turn", "90", "a.mp4", "b.mov"}, Action::Batch, 1, false, "", {"a.mp4", "b.mov"}, ""},
        {{"--turn=180", "a.mp4"}, Action::Batch, 2, false, "", {"a.mp4"}, ""},
        {{"a.mp4", "--turn", "270", "--lossless"}, Action::Batch, 3, true, "", {"a.mp4"}, ""},
        {{"--turn", "-90", "--output-dir", "out", "a.mp4"}, Action::Batch, 3, false, "out", {"a.mp4"}, ""},
        {{"--output-dir=/o", "--turn", "0", "--", "-a.mp4"}, Action::Batch, 0, false, "/o", {"-a.mp4"}, ""},
        {{"--turn", "90", "--help", "a.mp4", "b.mp4"}, Action::Help, 0, false, "", {}, ""},
        {{"--turn", "45", "a.mp4"}, Action::Refuse, 0, false, "", {},
         "--turn takes 90, 180, 270, -90 or 0 degrees, not '45'"},
        {{"--turn", "+90", "a.mp4"}, Action::Refuse, 0, false, "", {},
         "--turn takes 90, 180, 270, -90 or 0 degrees, not '+90'"},
        {{"a.mp4", "--turn"}, Action::Refuse, 0, false, "", {}, "--turn needs a value"},
        {{"--turn", "90"}, Action::Refuse, 0, false, "", {}, "--turn needs at least one movie"},
        {{"--turn", "90", "--turn", "180", "a.mp4"}, Action::Refuse, 0, false, "", {}, "--turn is given twice"},
        {{"--turn", "0", "--lossless", "a.mp4"}, Action::Refuse, 0, false, "", {},
         "--turn 0 re-encodes the pictures, which --lossless does not"},
        {{"--lossless", "a.mp4"}, Action::Refuse, 0, false, "", {}, "--lossless needs --turn"},
        {{"--output-dir", "o", "a.mp4"}, Action::Refuse, 0, false, "", {}, "--output-dir needs --turn"},
        {{"--turn", "90", "--output-dir=", "a.mp4"}, Action::Refuse, 0, false, "", {},
         "the output folder's path is empty"},
        {{"--turn", "90", "a.mp4", ""}, Action::Refuse, 0, false, "", {}, "a movie's path is empty"},
        {{"--turnip", "90", "a.mp4"}, Action::Refuse, 0, false, "", {}, "unknown option '--turnip'"},
    };
    for (const auto& c : cases) {
        const std::string shown = Shown(c.arguments);
        const CommandLine commandLine = CommandLine::Parse(c.arguments);
        EXPECT_EQ(commandLine.GetAction(), c.action) << shown;
        EXPECT_EQ(commandLine.Problem(), c.problem) << shown;
        // The turns, lossless flag, folder and paths are compared only for a batch; for other
        // actions they are not checked.
        if (c.action == Action::Batch) {
            EXPECT_EQ(commandLine.QuarterTurns(), c.quarterTurns) << shown;
            EXPECT_EQ(commandLine.Lossless(), c.lossless) << shown;
            EXPECT_EQ(commandLine.OutputFolder(), c.folder) << shown;
            EXPECT_EQ(commandLine.MoviePaths(), c.movies) << shown;
        }
    }
}

} // namespace
