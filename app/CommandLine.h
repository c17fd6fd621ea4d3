#pragma once
// What the program was asked for on its command line. Desktops hand movies
// over as paths (the desktop entry's %F); scripts ask for turned copies
// with --turn (no window); besides that only --help and --version are
// understood. Read before the application object exists, so that these
// answers need no display; their texts are translated when they are given.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class CommandLine {
public:
    enum class Action {
        Run,     // start the window with MoviePaths(), the first on show, the others waiting
        Batch,   // save every one of MoviePaths() turned, without a window
        Help,    // print the help text, exit 0
        Version, // print the version, exit 0
        Refuse,  // print Problem() and the usage line on stderr, exit 2
    };

    // `arguments` are those after the program name.
    static CommandLine Parse(const std::vector<std::string>& arguments);
    static CommandLine Parse(int argc, const char* const* argv);

    Action GetAction() const { return action; }
    // What was wrong with the command line (Refuse only), in the user's language.
    std::string Problem() const;
    // --verbose: every log line on standard error too.
    bool Verbose() const { return verbose; }

    // The movies in the order given: for Batch as given, for Run made
    // absolute against the working folder as a drop's paths are.
    const std::vector<std::string>& MoviePaths() const { return moviePaths; }
    // Batch only: clockwise quarter turns, 0..3, from the movie as players show it.
    int QuarterTurns() const { return quarterTurns; }
    bool Lossless() const { return lossless; }
    // Batch only: where the copies go; empty for beside each movie.
    const std::string& OutputFolder() const { return outputFolder; }

    // For every action but Run and Batch: prints the answer (help and version
    // on `out`, a refusal on `errors`) and gives the exit code.
    int Answer(const std::string& version, std::FILE* out, std::FILE* errors) const;

private:
    Action action = Action::Run;
    const char* problem = nullptr;            // the text before translation
    std::optional<std::string> problemDetail; // what its %1 stands for
    std::vector<std::string> moviePaths;
    int quarterTurns = 0;
    bool lossless = false;
    std::string outputFolder;
    bool verbose = false;
};
