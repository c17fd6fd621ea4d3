#pragma once
// The movies of one sitting: those opened together (a choice of several in
// the open dialog, a drop, the command line), in order, one of them on show.
// Kept in memory only. Window thread only.

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

class MovieQueue {
public:
    // The movies opened together; the first is on show. Empty: none.
    void Replace(std::vector<std::string> movies);
    // Leaves only the movie on show: the batch is over.
    void KeepOnlyCurrent();
    // Takes the movie at `index` out, as one that cannot be opened; the one on
    // show keeps its place when it is after it.
    void Remove(size_t index);
    // Shows the movie at `index` (less than Count()).
    void MoveTo(size_t index);

    size_t Count() const { return movies.size(); }
    bool IsEmpty() const { return movies.empty(); }
    size_t CurrentIndex() const { return current; }
    // The movie on show; empty when there is none.
    std::string Current() const;
    const std::string& At(size_t index) const { return movies.at(index); }
    bool HasNext() const { return current + 1 < movies.size(); }
    bool HasPrevious() const { return current > 0 && current < movies.size(); }
    // The movies after the one on show, in order.
    std::vector<std::string> Waiting() const;

    // "a.mp4 (2 of 30) — Pivora", "a.mp4 — Pivora" for one movie, "Pivora" for none.
    QString WindowTitle() const;

private:
    std::vector<std::string> movies;
    size_t current = 0;
};
