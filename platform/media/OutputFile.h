#pragma once
// The file a save writes into. It is created exclusively, under a hidden
// temporary name, in the folder of the file it will replace, so a failed or
// abandoned save leaves no partial file and never touches an existing one;
// Commit flushes it to disk and renames it over the output.
//
// What may be replaced: nothing, or a regular file, or a symbolic link to one.
// Anything else that exists at the output (a device, a FIFO, a socket, a
// folder, a link to one of those or to nothing) is refused before a byte is
// written. A link is written through: the new file is made in its target's
// folder and takes the target's name, so the link stays a link. A replaced
// file keeps its permission bits; a new one gets 0666 less the umask.

#include "util/Utils.h"

#include <memory>
#include <string>
#include <sys/types.h>

class OutputFile {
public:
    static HRESULT Create(const std::string& outputPath, std::unique_ptr<OutputFile>* file);
    // Removes the temporary file unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where the data goes until Commit; closed, ready to be opened for writing.
    const std::string& TemporaryPath() const { return temporaryPath_; }
    // The file Commit replaces: the output, or the final target of a link there.
    const std::string& TargetPath() const { return targetPath_; }

    // fsync, then rename over the target (checked again, so a special file
    // that appeared meanwhile is not replaced either).
    HRESULT Commit();

private:
    OutputFile() = default;
    // Fills targetPath_ and mode_ for `outputPath`, or refuses it.
    HRESULT ResolveTarget(const std::string& outputPath);
    HRESULT CreateTemporary();

    std::string targetPath_;
    std::string temporaryPath_;
    bool keepMode_ = false; // an existing target's permissions go to the new file
    mode_t mode_ = 0;
    bool committed_ = false;
};
