// What `cmake --install` puts on the machine.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::ShellQuote;

TEST(Install, ProgramDesktopEntryAndIconGoToTheStandardPlaces)
{
    testsupport::TempDir prefix;
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("cmake --install " + ShellQuote(PIVORA_BUILD_DIR) + " --prefix " +
                                          ShellQuote(prefix.path().string()) + " 2>&1",
                                      &output),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix.File("bin/pivora")));
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix.File("share/icons/hicolor/48x48/apps/pivora.png")));
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix.File("share/icons/hicolor/256x256/apps/pivora.png")));

    const std::string entry = testsupport::ReadFile(prefix.File("share/applications/pivora.desktop"));
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Pivora\n", "\nExec=pivora\n",
                             "\nIcon=pivora\n", "\nStartupWMClass=pivora\n", "\nCategories=AudioVideo;Video;\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }
    const size_t mime = entry.find("\nMimeType=");
    ASSERT_NE(mime, std::string::npos);
    const std::string types = entry.substr(mime, entry.find('\n', mime + 1) - mime);
    for (const char* type : {"video/mp4;", "video/quicktime;", "video/x-msvideo;", "video/x-ms-wmv;", "video/3gpp;",
                             "video/x-matroska;", "video/webm;"}) {
        EXPECT_NE(types.find(type), std::string::npos) << type;
    }
}

} // namespace
