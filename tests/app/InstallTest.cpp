// What `cmake --install` puts on the machine.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::ShellQuote;

// Installs the build into an empty temporary prefix and checks the program, manual page, icons,
// desktop entry and metainfo there, running the system's own validators on the last two.
TEST(Install, ProgramDesktopEntryMetainfoAndIconGoToTheStandardPlaces)
{
    testsupport::TempDir prefix;
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("cmake --install " + ShellQuote(PIVORA_BUILD_DIR) + " --prefix " +
                                          ShellQuote(prefix.path().string()) + " 2>&1",
                                      &output),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix.File("bin/pivora")));
    // The manual page shows the usage that --help gives.
    std::string help;
    ASSERT_EQ(testsupport::RunCommand(ShellQuote(prefix.File("bin/pivora")) + " --help", &help), 0);
    // The first line of --help without "Usage: ", for example "pivora [--help | --version]
    // [MOVIE...]". The manual is rendered in the C locale at width 200 so that this line is not
    // wrapped or translated.
    const std::string usage = help.substr(0, help.find('\n')).substr(std::string("Usage: ").size());
    std::string manual;
    ASSERT_EQ(testsupport::RunCommand("LC_ALL=C MANWIDTH=200 man -l " +
                                          ShellQuote(prefix.File("share/man/man1/pivora.1.gz")) + " 2>&1",
                                      &manual),
              0)
        << manual;
    EXPECT_NE(manual.find("pivora - turn movies by quarter turns"), std::string::npos) << manual;
    EXPECT_NE(manual.find(usage), std::string::npos) << usage << "\n" << manual;
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix.File("share/icons/hicolor/48x48/apps/app.pivora.pivora.png")));
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix.File("share/icons/hicolor/256x256/apps/app.pivora.pivora.png")));
    EXPECT_TRUE(
        std::filesystem::is_regular_file(prefix.File("share/icons/hicolor/scalable/apps/app.pivora.pivora.svg")));

    const std::string entry = testsupport::ReadFile(prefix.File("share/applications/app.pivora.pivora.desktop"));
    // All but the first are searched with a newline on each side, so each key must fill a whole
    // line.
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Pivora\n", "\nExec=pivora %F\n",
                             "\nIcon=app.pivora.pivora\n", "\nStartupWMClass=pivora\n", "\nCategories=AudioVideo;Video;\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }
    const size_t mime = entry.find("\nMimeType=");
    ASSERT_NE(mime, std::string::npos);
    // From "\nMimeType=" up to the next newline, so the text keeps its leading newline and
    // "MimeType=" prefix.
    const std::string types = entry.substr(mime, entry.find('\n', mime + 1) - mime);
    // Every container the reader opens, so that file managers offer the program for it.
    for (const char* type : {"video/mp4;", "video/quicktime;", "video/x-msvideo;", "video/x-ms-wmv;", "video/3gpp;",
                             "video/x-matroska;", "video/webm;", "video/x-ms-asf;", "video/mp2t;", "video/mpeg;",
                             "video/x-flv;", "video/ogg;"}) {
        // Each type is searched with its ';' so that it must end there.
        EXPECT_NE(types.find(type), std::string::npos) << type;
    }
    std::string report;
    EXPECT_EQ(testsupport::RunCommand("desktop-file-validate " +
                                          ShellQuote(prefix.File("share/applications/app.pivora.pivora.desktop")) + " 2>&1",
                                      &report),
              0)
        << report;
    // Besides the exit status, any output at all, hints included, fails the check.
    EXPECT_EQ(report, "") << "hints count too";

    // Software centres find the program by the desktop entry's id.
    const std::string metainfo = prefix.File("share/metainfo/app.pivora.pivora.metainfo.xml");
    const std::string component = testsupport::ReadFile(metainfo);
    for (const char* element : {"<id>app.pivora.pivora</id>",
                                "<launchable type=\"desktop-id\">app.pivora.pivora.desktop</launchable>",
                                "<binary>pivora</binary>", "<metadata_license>", "<project_license>",
                                "<description>"}) {
        EXPECT_NE(component.find(element), std::string::npos) << element;
    }
    // The same types as the desktop entry offers itself for.
    std::string listed = types.substr(types.find('=') + 1);
    for (size_t end = listed.find(';'); end != std::string::npos; listed.erase(0, end + 1), end = listed.find(';')) {
        const std::string type = listed.substr(0, end);
        EXPECT_NE(component.find("<mediatype>" + type + "</mediatype>"), std::string::npos) << type;
    }
    // The id is a reverse domain name, as software centres and Wayland's app_id want it;
    // even the pedantic hints are counted.
    EXPECT_EQ(testsupport::RunCommand("appstreamcli validate --no-net --pedantic " + ShellQuote(metainfo) + " 2>&1",
                                      &report),
              0)
        << report;
    // Any report line with an error, warning, info or pedantic prefix fails the check.
    for (const char* level : {"E: ", "W: ", "I: ", "P: "}) {
        EXPECT_EQ(report.find(level), std::string::npos) << report;
    }
}

} // namespace
