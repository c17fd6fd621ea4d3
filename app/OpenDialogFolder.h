#pragma once
// Where the open dialog starts: the folder of the movie opened last in this
// run, else the user's Videos folder, else the home folder; never the folder
// the program was started from. Kept in memory only: the program stores no
// settings. Window thread only.

#include <QString>

#include <string>

class OpenDialogFolder {
public:
    // The folder to start in; one that has gone away since is passed over.
    QString StartFolder() const;
    // The movie's folder becomes the start folder.
    void Remember(const std::string& moviePath);

private:
    QString lastFolder; // empty until a movie is opened
};
