/*
 * Keeps the folder of the last opened movie and checks, each time the dialog opens, which of that
 * folder, the Videos location and the home folder still exists.
 */
#include "app/OpenDialogFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString OpenDialogFolder::StartFolder() const
{
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) {
        return lastFolder;
    }
    // The XDG Videos folder; Qt names it even when it was never made.
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir()) {
        return videos;
    }
    return QDir::homePath();
}

void OpenDialogFolder::Remember(const std::string& moviePath)
{
    if (moviePath.empty()) {
        return;
    }
    // "/v/clips/a.mp4" gives "/v/clips"; a relative path is made absolute against the current
    // folder.
    lastFolder = QFileInfo(QFile::decodeName(QByteArray::fromStdString(moviePath))).absolutePath();
}
