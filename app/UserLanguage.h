#pragma once
// The user's language for every text the program shows: its own translation
// and Qt's (the dialogs' and standard buttons' texts, key names), chosen from
// the system locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and installed on the
// application object for as long as this lives. English is the source and
// needs neither. Create after the application object, on its thread.

#include <QString>

#include <memory>

class QTranslator;

class UserLanguage {
public:
    UserLanguage();
    ~UserLanguage();
    UserLanguage(const UserLanguage&) = delete;
    UserLanguage& operator=(const UserLanguage&) = delete;

    // The language of the program's translation in use ("de", "pt_BR"), empty for English.
    const QString& Language() const { return language; }
    // Writes the language in use, and a Qt translation not found, to the log.
    // Left to the caller: a --help answer writes no log.
    void Log() const;

private:
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
    QString language;
};
