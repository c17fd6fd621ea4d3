// The program in the user's language: the real binary started with each
// shipped locale, its command-line answers, and Qt's own texts beside ours.

#include "app/MainFrame.h"
#include "app/UserLanguage.h"

#include "tests/app/DesktopDriver.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using testsupport::ShellQuote;

struct Language {
    const char* locale;     // as in LANG
    const char* openTitle;  // "Select movie to rotate"
    const char* fileMenu;   // "&File"
    const char* leftKey;    // Qt's name of the Left key, from Qt's own translation
};

const Language kLanguages[] = {
    {"de_DE", "Video zum Drehen auswählen", "&Datei", "Links"},
    {"fr_FR", "Choisir la vidéo à tourner", "&Fichier", "Gauche"},
    {"es_ES", "Seleccione el vídeo que desea girar", "&Archivo", "Izquierda"},
    {"pt_BR", "Selecione o vídeo a girar", "&Arquivo", "Esquerda"},
    {"it_IT", "Seleziona il video da ruotare", "&File", "Sinistra"},
    {"ja_JP", "回転する動画を選択", "ファイル(&F)", "←"},
    {"zh_CN", "选择要旋转的视频", "文件(&F)", "左方向"},
};

// The program with `environment` (shell assignments) and `arguments`; its
// exit status, standard output and standard error. No display is needed.
struct Answer {
    int exitCode = -1;
    std::string output;
    std::string errors;
};
Answer RunProgram(const std::string& environment, const std::string& arguments)
{
    testsupport::TempDir dir;
    Answer answer;
    std::string status;
    // The locale is only what `environment` says, whatever the test's own.
    testsupport::RunCommand("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES XDG_STATE_HOME=" +
                                ShellQuote(dir.path().string()) + " " + environment + " " + ShellQuote(PIVORA_BINARY) +
                                " " + arguments + " >" + ShellQuote(dir.File("out")) + " 2>" +
                                ShellQuote(dir.File("err")) + "; echo $?",
                            &status);
    answer.exitCode = std::stoi(status);
    answer.output = testsupport::ReadFile(dir.File("out"));
    answer.errors = testsupport::ReadFile(dir.File("err"));
    return answer;
}

TEST(Translation, EachShippedLanguageTitlesTheOpenDialogInIt)
{
    testsupport::Application();
    if (!desktopdriver::OnRealDisplay()) {
        GTEST_SKIP() << "xdotool needs the X display";
    }
    for (const Language& language : kLanguages) {
        testsupport::TempDir state;
        // Ctrl+O opens the dialog; a window of the program with the translated
        // title is the check. Read with xprop: xdotool's name search matches
        // only ASCII titles.
        const std::string title = "_NET_WM_NAME(UTF8_STRING) = \"" + std::string(language.openTitle) + "\"";
        const std::string script =
            "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=" + std::string(language.locale) + ".UTF-8 XDG_STATE_HOME=" +
            ShellQuote(state.path().string()) + " " + ShellQuote(PIVORA_BINARY) + " >/dev/null 2>&1 & p=$!; " +
            desktopdriver::FocusCommand("Pivora") + " && xdotool key ctrl+o && for i in $(seq 100); do " +
            "for w in $(xdotool search --onlyvisible --pid $p); do xprop -id $w _NET_WM_NAME; done | grep -qxF " +
            ShellQuote(title) + " && echo found && break; sleep 0.1; done; kill $p; wait $p";
        std::string output;
        testsupport::RunCommand("timeout 30 sh -c " + ShellQuote(script) + " 2>/dev/null", &output);
        EXPECT_NE(output.find("found"), std::string::npos) << language.locale << ": no window titled "
                                                            << language.openTitle;
    }
}

TEST(Translation, HelpAndCommandLineProblemsSpeakTheUsersLanguage)
{
    const struct {
        const char* environment;
        const char* arguments;
        int exitCode;
        const char* expected; // on standard output for --help, else on standard error
    } cases[] = {
        {"LANG=fr_FR.UTF-8", "--help", 0, "Tourner des vidéos par quarts de tour"},
        {"LANG=fr_FR.UTF-8", "--help", 0, "Usage : pivora [--help | --version] [VIDÉO...]"},
        {"LANG=de_DE.UTF-8", "--bogus", 2, "pivora: unbekannte Option '--bogus'\nAufruf: pivora"},
        {"LANG=ja_JP.UTF-8", "--turn 45 a.mp4", 2, "'45' は不可"},
        // LANGUAGE names the languages for messages, first choice first.
        {"LANG=en_US.UTF-8 LANGUAGE=pt_BR:en", "--turn 90", 2, "--turn precisa de pelo menos um vídeo"},
        {"LANG=de_DE.UTF-8 LANGUAGE=en:de", "--turn 90", 2, "pivora: --turn needs at least one movie\nUsage:"},
        // English, and a language not shipped, keep the program's own texts.
        {"LANG=C.UTF-8", "--help", 0, "Usage: pivora [--help | --version] [MOVIE...]\n"},
        {"LANG=ru_RU.UTF-8", "--bogus", 2, "pivora: unknown option '--bogus'\nUsage: pivora"},
    };
    for (const auto& c : cases) {
        const Answer answer = RunProgram(c.environment, c.arguments);
        const std::string shown = std::string(c.environment) + " pivora " + c.arguments;
        EXPECT_EQ(answer.exitCode, c.exitCode) << shown << "\n" << answer.errors;
        EXPECT_NE((c.exitCode == 0 ? answer.output : answer.errors).find(c.expected), std::string::npos)
            << shown << "\nout: " << answer.output << "\nerr: " << answer.errors;
    }
}

// A menu's entries are picked by their & letters: two alike in one menu
// (or among the menu titles) leave one out of reach of the keyboard.
std::set<QChar> Duplicates(const QStringList& texts)
{
    std::set<QChar> seen;
    std::set<QChar> twice;
    for (const QString& text : texts) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at >= 0 && at + 1 < text.size() && !seen.insert(text.at(at + 1).toLower()).second) {
            twice.insert(text.at(at + 1).toLower());
        }
    }
    return twice;
}

TEST(Translation, MenusAndQtsOwnTextsFollowTheLanguage)
{
    testsupport::Application();
    for (const Language& language : kLanguages) {
        QLocale::setDefault(QLocale(language.locale));
        {
            const UserLanguage userLanguage;
            EXPECT_FALSE(userLanguage.Language().isEmpty()) << language.locale;
            auto* client = new QWidget;
            MainFrame frame(client, QSize(100, 100), QSize(200, 200), {});
            ASSERT_NE(frame.FindMenu("&File"), nullptr) << language.locale;
            EXPECT_EQ(frame.FindMenu("&File")->title(), QString::fromUtf8(language.fileMenu));
            EXPECT_EQ(QKeySequence(Qt::Key_Left).toString(QKeySequence::NativeText),
                      QString::fromUtf8(language.leftKey))
                << language.locale;

            QStringList titles;
            for (QAction* entry : frame.menuBar()->actions()) {
                titles << entry->text();
                QStringList entries;
                for (QAction* action : entry->menu()->actions()) {
                    entries << action->text();
                    EXPECT_EQ(action->text().count(QLatin1Char('&')), action->isSeparator() ? 0 : 1)
                        << language.locale << ": " << action->text().toStdString();
                }
                EXPECT_TRUE(Duplicates(entries).empty()) << language.locale << ": " << entry->text().toStdString();
            }
            EXPECT_TRUE(Duplicates(titles).empty()) << language.locale;
        }
        // Without the translators again, the texts are English.
        EXPECT_EQ(QKeySequence(Qt::Key_Left).toString(QKeySequence::NativeText), "Left");
    }
    QLocale::setDefault(QLocale::c());
}

} // namespace
