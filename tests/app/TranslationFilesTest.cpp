// The committed translations against the sources: every text the program can
// show has a finished translation in every language, with the same
// placeholders. A text added without one fails here until it is translated
// (scripts/update-translations.sh brings it into the .ts files).

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuote;

// One translation as read from a .ts file; finished is true only when its translation element has
// no type attribute.
struct Message {
    QString translation;
    bool finished = false;
};
// By context and source text.
using Messages = std::map<std::pair<QString, QString>, Message>;

// Walks the XML as a flat stream of start elements: each name sets the current context and each
// source the current text, so a translation is filed under the latest pair seen before it. The TS
// element's language attribute is written through language unless it is null; a file that cannot
// be opened records a failure and yields an empty map.
Messages ReadTs(const std::string& path, QString* language)
{
    Messages messages;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path;
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"TS" && language != nullptr) {
            *language = xml.attributes().value("language").toString();
        } else if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // Unfinished, vanished or obsolete entries carry a type; finished ones none.
            const bool typed = xml.attributes().hasAttribute("type");
            // A repeated context and source pair overwrites the earlier entry, so the last
            // translation wins.
            Message& message = messages[{context, source}];
            message.translation = xml.readElementText();
            message.finished = !typed;
        }
    }
    // A parse error fails the test, yet what was read before it is still returned.
    EXPECT_FALSE(xml.hasError()) << path << ": " << xml.errorString().toStdString();
    return messages;
}

// The %1-style placeholders of a text, each once.
std::set<QString> Placeholders(const QString& text)
{
    std::set<QString> found;
    // Matches %1 to %99; a third digit is not part of the match, so %123 yields %12.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9][0-9]?"));
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
        found.insert(match.captured());
    }
    return found;
}

TEST(TranslationFiles, EverySourceTextIsTranslatedInEveryLanguage)
{
    testsupport::TempDir dir;
    const std::string gathered = dir.File("pivora_en.ts");
    std::string output;
    // The script gathers every text found in the sources into a fresh .ts file in the temporary
    // folder; a non-zero exit stops the test and shows the script's output.
    ASSERT_EQ(testsupport::RunCommand("bash " + ShellQuote(PIVORA_SOURCE_DIR "/scripts/update-translations.sh") +
                                          " " + ShellQuote(gathered) + " 2>&1",
                                      &output),
              0)
        << output;
    const Messages sources = ReadTs(gathered, nullptr);
    // A floor on the number of texts catches a gathering run that found almost nothing, which
    // would otherwise let every language pass.
    ASSERT_GT(sources.size(), 50u) << "lupdate found too few texts: " << output;

    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(PIVORA_SOURCE_DIR "/translations")) {
        if (entry.path().extension() == ".ts") {
            files.push_back(entry.path());
        }
    }
    std::set<QString> languages;
    for (const fs::path& file : files) {
        QString language;
        const Messages translated = ReadTs(file.string(), &language);
        languages.insert(language);
        EXPECT_EQ("pivora_" + language.toStdString() + ".ts", file.filename().string());
        // Each source text must be present, finished, non-empty and use the same placeholders;
        // placeholders are compared as sets, so their order and repeats do not matter.
        for (const auto& [key, unused] : sources) {
            const std::string shown = file.filename().string() + ": \"" + key.second.toStdString() + "\"";
            const auto found = translated.find(key);
            if (found == translated.end()) {
                ADD_FAILURE() << shown << " is missing (run scripts/update-translations.sh)";
                continue;
            }
            EXPECT_TRUE(found->second.finished && !found->second.translation.isEmpty()) << shown << " is untranslated";
            EXPECT_EQ(Placeholders(found->second.translation), Placeholders(key.second))
                << shown << " as \"" << found->second.translation.toStdString() << "\"";
        }
        // Nothing is kept that the program no longer shows, nor left unfinished.
        for (const auto& [key, message] : translated) {
            // The reverse direction: an entry with no source text, or one still carrying a type,
            // fails, so stale entries must be removed rather than kept as obsolete.
            EXPECT_TRUE(sources.count(key) == 1 && message.finished)
                << file.filename().string() << ": \"" << key.second.toStdString() << "\" is stale or unfinished";
        }
    }
    // Each shipped language needs a file named after its language attribute, and a file for any
    // other language makes the sets differ.
    const std::set<QString> shipped = {"de", "fr", "es", "pt_BR", "it", "ja", "zh_CN"};
    EXPECT_EQ(languages, shipped);
}

} // namespace
