#include "app/UserLanguage.h"

#include "util/Utils.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace {

// Installed beside the binary's prefix; a build tree holds them in its own
// share/ (found from app/ the same way), and the tests' programs, elsewhere in
// the build tree, use the folder named at build time.
QStringList TranslationFolders()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/../" PIVORA_TRANSLATIONS_DIR),
            QStringLiteral(PIVORA_BUILT_TRANSLATIONS_DIR)};
}

} // namespace

UserLanguage::UserLanguage() : program(std::make_unique<QTranslator>()), qt(std::make_unique<QTranslator>())
{
    const QLocale locale;
    // English first (LANGUAGE=en:de) means the source texts, not the next language.
    const QString first = locale.uiLanguages().value(0);
    if (first == QStringLiteral("en") || first.startsWith(QStringLiteral("en-"))) {
        return;
    }
    bool found = false;
    for (const QString& folder : TranslationFolders()) {
        if (program->load(locale, QStringLiteral("pivora"), QStringLiteral("_"), folder)) {
            found = true;
            break;
        }
    }
    if (!found) {
        // English, or a language not shipped: the source texts, and Qt's in English to match.
        return;
    }
    language = program->language();
    QCoreApplication::installTranslator(program.get());
    // Qt's in the same language as the program's, so that a dialog speaks one language.
    if (qt->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
    }
}

void UserLanguage::Log() const
{
    if (language.isEmpty()) {
        return;
    }
    LogMessage("Language: %s (%s)\n", language.toUtf8().constData(), program->filePath().toUtf8().constData());
    if (qt->isEmpty()) {
        LogMessage("No Qt translation for %s in %s: Qt's own texts stay English\n", language.toUtf8().constData(),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath).toUtf8().constData());
    }
}

UserLanguage::~UserLanguage()
{
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(qt.get());
        QCoreApplication::removeTranslator(program.get());
    }
}
