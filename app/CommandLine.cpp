/*
 * Turns the arguments after the program name into one CommandLine. A single pass sorts options
 * from movie paths and stops at the first malformed option. The checks after the loop then choose
 * the action: Help or Version win over anything those checks would refuse, --turn makes a Batch,
 * and anything else is a Run with absolute paths. A refusal keeps the untranslated text and its
 * detail, so Problem and Answer translate only when printing, once the application object exists.
 * Answer prints and gives the exit code only for Help, Version and Refuse.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// Translated where printed: the answers are made after the application
// object, and the user's language, are there.
constexpr char kUsage[] = QT_TRANSLATE_NOOP("Pivora",
                                            "Usage: pivora [--help | --version] [MOVIE...]\n"
                                            "       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...\n");
// Printed after the usage lines; translated as a whole.
constexpr char kHelp[] = QT_TRANSLATE_NOOP(
    "Pivora",
    "Turn movies by quarter turns and save rotated MP4 copies.\n"
    "\n"
    "Without --turn the window opens with the movies as if they had been dropped\n"
    "on it: the first is on show, the others wait in order (Page Down opens the\n"
    "next, Page Up the previous one).\n"
    "\n"
    "With --turn no window opens (no display is needed): every MOVIE is saved\n"
    "turned, one after another, with progress on standard error. Nothing is\n"
    "replaced: the copy of a.mp4 is a.rotated.mp4, or a.rotated (2).mp4 when\n"
    "that name is taken, and so on.\n"
    "  --turn DEGREES     clockwise from the movie as players show it: 90, 180,\n"
    "                     270 or -90; 0 writes a phone's rotation tag into the\n"
    "                     pictures (a movie without one is skipped: already upright)\n"
    "  --lossless         copy the streams as they are and turn only the rotation\n"
    "                     tag: instant, for current players\n"
    "  --output-dir DIR   write the copies into DIR, not beside each movie\n"
    "Exit status: 0 when every movie was saved or skipped, 1 when any failed\n"
    "(the others are still saved), 2 for a wrong command line; Ctrl+C or a\n"
    "termination signal cancels the running save, which leaves nothing, and\n"
    "exits with 128 plus the signal's number.\n"
    "Example: pivora --turn 90 --output-dir turned ~/Videos/trip/*.mp4\n"
    "\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --verbose   copy every log line to standard error (also PIVORA_VERBOSE=1)\n"
    "  --          end of options: a MOVIE may begin with '-' after it\n");

// Exit codes of Answer: 0 after help or version, 2 for a refused command line, as the help text
// states.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

// Only exact texts match: "-90" and "270" both give 3, while "+90", "90.0" or "450" give nullopt.
std::optional<int> QuarterTurnsOf(const std::string& degrees)
{
    const struct {
        const char* degrees;
        int quarterTurns;
    } accepted[] = {{"0", 0}, {"90", 1}, {"180", 2}, {"270", 3}, {"-90", 3}};
    for (const auto& entry : accepted) {
        if (degrees == entry.degrees) {
            return entry.quarterTurns;
        }
    }
    return std::nullopt;
}

} // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments)
{
    CommandLine result;
    // `problem` is a text for QCoreApplication::translate, with %1 for `detail` when it has one.
    const auto refuse = [&result](const char* problem, std::optional<std::string> detail = std::nullopt) {
        result.action = Action::Refuse;
        result.problem = problem;
        result.problemDetail = std::move(detail);
        return result;
    };
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    std::optional<std::string> turn;
    std::optional<std::string> outputFolder;
    std::vector<std::string> paths;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The options that take a value, as "--turn 90" or "--turn=90".
        const auto value = [&](const std::string& name, std::optional<std::string>* field) -> const char* {
            if (field->has_value()) {
                return QT_TRANSLATE_NOOP("Pivora", "%1 is given twice");
            }
            if (argument == name) {
                // The option is the last argument, so there is no value to take.
                if (i + 1 == arguments.size()) {
                    return QT_TRANSLATE_NOOP("Pivora", "%1 needs a value");
                }
                *field = arguments[++i];
            } else {
                *field = argument.substr(name.size() + 1);
            }
            return nullptr;
        };
        const auto is = [&argument](const std::string& name) {
            // rfind at position 0 is a prefix test, so "--turnx" matches neither form and is
            // refused as an unknown option.
            return argument == name || argument.rfind(name + "=", 0) == 0;
        };
        // After "--" every argument, even "--help", is taken as a movie path.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--help") {
            help = true;
        } else if (!optionsEnded && argument == "--version") {
            version = true;
        } else if (!optionsEnded && argument == "--lossless") {
            result.lossless = true;
        } else if (!optionsEnded && is("--turn")) {
            if (const char* problem = value("--turn", &turn)) {
                return refuse(problem, "--turn");
            }
        } else if (!optionsEnded && is("--output-dir")) {
            if (const char* problem = value("--output-dir", &outputFolder)) {
                return refuse(problem, "--output-dir");
            }
        } else if (!optionsEnded && argument == "--verbose") {
            result.verbose = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            return refuse(QT_TRANSLATE_NOOP("Pivora", "unknown option '%1'"), argument);
        } else {
            paths.push_back(argument);
        }
    }
    // Decided after the loop, so "--help --turn 45" prints help rather than a refusal; an unknown
    // option returned during the loop still wins. Help beats version when both are given.
    if (help || version) {
        result.action = help ? Action::Help : Action::Version;
        return result;
    }
    // Batch checks, in order: the degrees, the clash with --lossless, at least one movie, no empty
    // path, and a non-empty output folder.
    if (turn) {
        const std::optional<int> quarterTurns = QuarterTurnsOf(*turn);
        if (!quarterTurns) {
            return refuse(QT_TRANSLATE_NOOP("Pivora", "--turn takes 90, 180, 270, -90 or 0 degrees, not '%1'"), *turn);
        }
        // A zero turn has to re-encode the pictures, which a stream copy cannot do.
        if (*quarterTurns == 0 && result.lossless) {
            return refuse(QT_TRANSLATE_NOOP("Pivora", "--turn 0 re-encodes the pictures, which --lossless does not"));
        }
        if (paths.empty()) {
            return refuse(QT_TRANSLATE_NOOP("Pivora", "--turn needs at least one movie"));
        }
        for (const std::string& path : paths) {
            if (path.empty()) {
                return refuse(QT_TRANSLATE_NOOP("Pivora", "a movie's path is empty"));
            }
        }
        // An empty folder would read as beside each movie, so an explicitly empty value is
        // refused.
        if (outputFolder && outputFolder->empty()) {
            return refuse(QT_TRANSLATE_NOOP("Pivora", "the output folder's path is empty"));
        }
        result.action = Action::Batch;
        result.quarterTurns = *quarterTurns;
        // Batch keeps the paths exactly as given, not made absolute.
        result.moviePaths = paths;
        result.outputFolder = outputFolder.value_or("");
        return result;
    }
    // Without --turn these options have no use; --lossless is named when both are given.
    if (result.lossless || outputFolder) {
        return refuse(QT_TRANSLATE_NOOP("Pivora", "%1 needs --turn"), result.lossless ? "--lossless" : "--output-dir");
    }
    // Run refuses an empty path as Batch does.
    if (std::find(paths.begin(), paths.end(), std::string()) != paths.end()) {
        return refuse(QT_TRANSLATE_NOOP("Pivora", "a movie's path is empty"));
    }
    for (const std::string& path : paths) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        // Not normalised: "link/.." need not be the folder the link is in. Without a
        // working folder a relative path stays as given; opening it then fails and says so.
        result.moviePaths.push_back(error ? path : absolute.string());
    }
    return result;
}

// argv[0], the program name, is skipped; with argc of 1 or less the result is a Run with no
// movies.
CommandLine CommandLine::Parse(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return Parse(arguments);
}

std::string CommandLine::Problem() const
{
    // Only refuse sets problem, so every action but Refuse gives an empty string.
    if (problem == nullptr) {
        return {};
    }
    const QString text = QCoreApplication::translate("Pivora", problem);
    // The detail goes in after translation, so a user's argument is shown as typed; without a
    // detail the text is printed as translated.
    return (problemDetail ? text.arg(QString::fromStdString(*problemDetail)) : text).toStdString();
}

int CommandLine::Answer(const std::string& version, std::FILE* out, std::FILE* errors) const
{
    // Run and Batch print nothing and give 0; the caller has to carry them out itself.
    switch (action) {
    case Action::Help:
        std::fprintf(out, "%s\n%s", QCoreApplication::translate("Pivora", kUsage).toUtf8().constData(),
                     QCoreApplication::translate("Pivora", kHelp).toUtf8().constData());
        return kExitOk;
    case Action::Version:
        std::fprintf(out, "pivora %s\n", version.c_str());
        return kExitOk;
    case Action::Refuse:
        std::fprintf(errors, "pivora: %s\n%s", Problem().c_str(),
                     QCoreApplication::translate("Pivora", kUsage).toUtf8().constData());
        return kExitUsage;
    case Action::Run:
    case Action::Batch:
        break;
    }
    return kExitOk;
}
