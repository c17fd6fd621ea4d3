#include "app/CommandLine.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr char kUsage[] = "Usage: pivora [--help | --version] [MOVIE]\n";
constexpr char kHelp[] =
    "Turn movies by quarter turns and save rotated MP4 copies.\n"
    "\n"
    "MOVIE is opened at start, as if it had been dropped on the window.\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --verbose   copy every log line to standard error (also PIVORA_VERBOSE=1)\n"
    "  --          end of options: a MOVIE may begin with '-' after it\n";

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

} // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments)
{
    CommandLine result;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--help") {
            help = true;
        } else if (!optionsEnded && argument == "--version") {
            version = true;
        } else if (!optionsEnded && argument == "--verbose") {
            result.verbose = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            result.action = Action::Refuse;
            result.problem = "unknown option '" + argument + "'";
            return result;
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.size() > 1) {
        result.action = Action::Refuse;
        result.problem = "only one movie can be opened, " + std::to_string(paths.size()) + " were given";
        return result;
    }
    if (help || version) {
        result.action = help ? Action::Help : Action::Version;
        return result;
    }
    if (!paths.empty()) {
        if (paths.front().empty()) {
            result.action = Action::Refuse;
            result.problem = "the movie's path is empty";
            return result;
        }
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(paths.front(), error);
        // Not normalised: "link/.." need not be the folder the link is in. Without a
        // working folder a relative path stays as given; opening it then fails and says so.
        result.moviePath = error ? paths.front() : absolute.string();
    }
    return result;
}

CommandLine CommandLine::Parse(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return Parse(arguments);
}

int CommandLine::Answer(const std::string& version, std::FILE* out, std::FILE* errors) const
{
    switch (action) {
    case Action::Help:
        std::fprintf(out, "%s\n%s", kUsage, kHelp);
        return kExitOk;
    case Action::Version:
        std::fprintf(out, "pivora %s\n", version.c_str());
        return kExitOk;
    case Action::Refuse:
        std::fprintf(errors, "pivora: %s\n%s", problem.c_str(), kUsage);
        return kExitUsage;
    case Action::Run:
        break;
    }
    return kExitOk;
}
