#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

TEST(CommandLine, AtMostOnePathAndTwoOptions)
{
    const std::string here = std::filesystem::current_path().string();
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::string moviePath;
        std::string problem;
    } cases[] = {
        {{}, Action::Run, "", ""},
        {{"/clips/movie.mp4"}, Action::Run, "/clips/movie.mp4", ""},
        // Relative to the working folder, as a file manager's drop would name it.
        {{"movie.mp4"}, Action::Run, here + "/movie.mp4", ""},
        {{"/clips/no such file.mov"}, Action::Run, "/clips/no such file.mov", ""},
        {{"--", "-dash.mp4"}, Action::Run, here + "/-dash.mp4", ""},
        {{"-"}, Action::Run, here + "/-", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"/clips/movie.mp4", "--help"}, Action::Help, "", ""},
        {{"--version", "--help"}, Action::Help, "", ""},
        {{"a.mp4", "b.mp4"}, Action::Refuse, "", "only one movie can be opened, 2 were given"},
        {{"--help", "a.mp4", "b.mp4"}, Action::Refuse, "", "only one movie can be opened, 2 were given"},
        {{"--fullscreen"}, Action::Refuse, "", "unknown option '--fullscreen'"},
        {{"-h"}, Action::Refuse, "", "unknown option '-h'"},
        {{"a.mp4", "-platform", "offscreen"}, Action::Refuse, "", "unknown option '-platform'"},
        {{"--", "--help", "x.mp4"}, Action::Refuse, "", "only one movie can be opened, 2 were given"},
        {{""}, Action::Refuse, "", "the movie's path is empty"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += "[" + argument + "]";
        }
        const CommandLine commandLine = CommandLine::Parse(c.arguments);
        EXPECT_EQ(commandLine.GetAction(), c.action) << shown;
        EXPECT_EQ(commandLine.MoviePath(), c.moviePath) << shown;
        EXPECT_EQ(commandLine.Problem(), c.problem) << shown;
    }
}

} // namespace
