/*
 * Holds the sitting's paths and the index of the one on show. `current` is 0 while the list is
 * empty, and every change keeps it below Count() otherwise. Callers move by index with MoveTo and
 * Remove, and read the queue back through Current, Waiting and WindowTitle.
 */
#include "app/MovieQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

void MovieQueue::Replace(std::vector<std::string> newMovies)
{
    movies = std::move(newMovies);
    current = 0;
}

void MovieQueue::KeepOnlyCurrent()
{
    if (movies.empty()) {
        return;
    }
    movies = {movies[current]};
    current = 0;
}

void MovieQueue::Remove(size_t index)
{
    if (index >= movies.size()) {
        return;
    }
    movies.erase(movies.begin() + static_cast<std::ptrdiff_t>(index));
    // Example: with [a, b, c] and c on show (2), removing c makes current equal the new size 2, so
    // it drops to 1 and b is on show. With b on show, removing a takes current from 1 to 0, still
    // b. Removing b itself leaves current at 1, where c has slid in.
    if (index < current || (current == movies.size() && current > 0)) {
        --current;
    }
}

void MovieQueue::MoveTo(size_t index)
{
    if (index < movies.size()) {
        current = index;
    }
}

std::string MovieQueue::Current() const
{
    return current < movies.size() ? movies[current] : std::string();
}

std::vector<std::string> MovieQueue::Waiting() const
{
    // This also covers an empty queue and the last movie being on show.
    if (current + 1 >= movies.size()) {
        return {};
    }
    return std::vector<std::string>(movies.begin() + static_cast<std::ptrdiff_t>(current) + 1, movies.end());
}

QString MovieQueue::WindowTitle() const
{
    if (movies.empty()) {
        return QCoreApplication::translate("Pivora", "Pivora");
    }
    // Only the file name goes in the title, decoded from the local file-name encoding.
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(movies[current]))).fileName();
    if (movies.size() == 1) {
        return QCoreApplication::translate("Pivora", "%1 — Pivora").arg(name);
    }
    return QCoreApplication::translate("Pivora", "%1 (%2 of %3) — Pivora")
        .arg(name)
        .arg(current + 1)
        .arg(movies.size());
}
