/*
 * Gives the common errors translated phrases and falls back to the system's message, lowercased at
 * its start, for every other code.
 */
#include "ui/ErrnoPhrase.h"

#include <QCoreApplication>

#include <cctype>
#include <cerrno>
#include <cstring>

std::string ErrnoPhrase(int error)
{
    switch (error) {
    case ENOENT: return QCoreApplication::translate("Pivora", "no such file").toStdString();
    case EACCES:
    case EPERM: return QCoreApplication::translate("Pivora", "permission denied").toStdString();
    default: break;
    }
    char buffer[256];
    // The result is taken as a string, so the returned pointer is used, which need not point into
    // buffer.
    std::string text = strerror_r(error, buffer, sizeof buffer);
    if (!text.empty()) {
        // The first letter alone is lowered, so "Read-only file system" becomes "read-only file
        // system".
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}
