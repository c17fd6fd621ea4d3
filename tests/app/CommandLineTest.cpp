#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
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

TEST(CommandLine, ArgvSkipsTheProgramName)
{
    const char* argv[] = {"/usr/bin/pivora", "/clips/movie.mp4", nullptr};
    const CommandLine commandLine = CommandLine::Parse(2, argv);
    EXPECT_EQ(commandLine.GetAction(), Action::Run);
    EXPECT_EQ(commandLine.MoviePath(), "/clips/movie.mp4");
}

// What each answer prints where, and the exit code it gives.
TEST(CommandLine, AnswersGoToTheirStreamWithTheirExitCode)
{
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string outStart;
        std::string errors;
    } cases[] = {
        {{"--version"}, 0, "pivora 9.8.7\n", ""},
        {{"--help"}, 0, "Usage: pivora [--help | --version] [MOVIE]\n\n", ""},
        {{"-x"}, 2, "", "pivora: unknown option '-x'\nUsage: pivora [--help | --version] [MOVIE]\n"},
    };
    for (const auto& c : cases) {
        std::FILE* out = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        ASSERT_TRUE(out != nullptr && errors != nullptr);
        EXPECT_EQ(CommandLine::Parse(c.arguments).Answer("9.8.7", out, errors), c.exitCode);
        const auto contents = [](std::FILE* file) {
            std::string text(static_cast<size_t>(std::ftell(file)), '\0');
            std::rewind(file);
            text.resize(std::fread(text.data(), 1, text.size(), file));
            std::fclose(file);
            return text;
        };
        const std::string printed = contents(out);
        EXPECT_EQ(printed.substr(0, c.outStart.size()), c.outStart) << c.arguments.front();
        EXPECT_EQ(printed.empty(), c.outStart.empty()) << c.arguments.front();
        EXPECT_EQ(contents(errors), c.errors) << c.arguments.front();
    }
}

} // namespace
