#include "app/OpenDialogFolder.h"

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A home of the test's own, with its XDG configuration inside; the old one
// comes back afterwards.
class OpenDialogFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldHome = qgetenv("HOME");
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.File(".config")));
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    QString Home() const { return QString::fromStdString(home.path().string()); }
    QString Path(const std::string& name) const { return QString::fromStdString(home.File(name)); }

    testsupport::TempDir home;
    QByteArray oldHome;
    QByteArray oldConfig;
};

TEST_F(OpenDialogFolderTest, VideosFolderWhenItExistsElseHome)
{
    OpenDialogFolder folder;
    EXPECT_EQ(folder.StartFolder(), Home()) << "no Videos folder: home";
    std::filesystem::create_directory(home.File("Videos"));
    EXPECT_EQ(folder.StartFolder(), Path("Videos"));

    // The folder the user's XDG settings name, in the user's language.
    std::filesystem::create_directories(home.File(".config"));
    std::ofstream(home.File(".config/user-dirs.dirs")) << "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    EXPECT_EQ(folder.StartFolder(), Home()) << "named but never made: home";
    std::filesystem::create_directory(home.File("Filme"));
    EXPECT_EQ(folder.StartFolder(), Path("Filme"));
}

TEST_F(OpenDialogFolderTest, LastOpenedMoviesFolderWhileItExists)
{
    std::filesystem::create_directory(home.File("Videos"));
    std::filesystem::create_directories(home.File("clips/old"));
    OpenDialogFolder folder;
    folder.Remember(home.File("clips/old/movie.mp4"));
    EXPECT_EQ(folder.StartFolder(), Path("clips/old"));
    // The movie need not exist (a drop that failed); its folder is where the user was.
    folder.Remember(home.File("clips/gone.mp4"));
    EXPECT_EQ(folder.StartFolder(), Path("clips"));
    folder.Remember("");
    EXPECT_EQ(folder.StartFolder(), Path("clips"));

    // A folder removed since is passed over.
    folder.Remember(home.File("clips/old/movie.mp4"));
    std::filesystem::remove(home.File("clips/old"));
    EXPECT_EQ(folder.StartFolder(), Path("Videos"));
}

} // namespace
