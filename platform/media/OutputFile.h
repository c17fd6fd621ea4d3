#pragma once
// The file a save writes into. It is made in the folder of the file it will
// replace as an unnamed file (O_TMPFILE), so a save that fails, is cancelled
// or is killed leaves nothing behind and never touches an existing file;
// Commit flushes it to disk, gives it a name and renames it over the output.
// Where the file system cannot make unnamed files, a hidden name beside the
// output is used instead, removed unless committed.
//
// One descriptor serves from creation to rename: the data goes through
// Io(), an AVIOContext on it, never through a second open by name. The file
// is 0600 while written and takes its final mode just before the rename: a
// replaced file's permission bits, else 0666 less the umask.
//
// What may be replaced: nothing, or a writable regular file, or a symbolic
// link to one. Anything else that exists at the output (a device, a FIFO, a
// socket, a folder, a link to one of those or to nothing) is refused before a
// byte is written, and so is a read-only file and a name the file system
// cannot hold. A link is written through: the new file is made in its
// target's folder and takes the target's name, so the link stays a link.

#include "platform/media/InterruptFlag.h"
#include "util/Utils.h"

#include <memory>
#include <string>
#include <sys/types.h>

struct AVIOContext;

class OutputFile {
public:
    // `interrupt`, when given, is a cancel: once raised, writes fail and
    // Commit abandons the file instead of replacing the output.
    static HRESULT Create(const std::string& outputPath, std::shared_ptr<InterruptFlag> interrupt,
                          std::unique_ptr<OutputFile>* file);
    static HRESULT Create(const std::string& outputPath, std::unique_ptr<OutputFile>* file)
    {
        return Create(outputPath, nullptr, file);
    }
    // Why a save to `outputPath` would be refused before any work, as a
    // sentence for the user ("movie.mp4 is read-only: choose another name");
    // empty when it may go ahead. Special files are left to Create.
    static std::string Refusal(const std::string& outputPath);
    // The same in the user's language, for the window (the log keeps English).
    static std::string TranslatedRefusal(const std::string& outputPath);

    // Removes the file unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes go here until Commit: seekable, buffered, on the file's descriptor.
    // Owned by the file; a format context using it must not close it.
    AVIOContext* Io() const { return io_; }
    // The file Commit replaces: the output, or the final target of a link there.
    const std::string& TargetPath() const { return targetPath_; }
    // True when the file system refused an unnamed file and a hidden name is used.
    bool HasTemporaryName() const { return !temporaryPath_.empty(); }

    // Flushes and fsyncs, gives the file its mode, names it and renames it over
    // the target (checked again, so a special file that appeared meanwhile is
    // not replaced either), then fsyncs the folder. A raised interrupt up to
    // the rename abandons it: E_ABORT, and the target is untouched.
    HRESULT Commit();

    // Tests only: called in Commit after the fsync, before the last check of
    // the interrupt (Flushed), and just after the rename (Renamed), so a test
    // can hold a save there. Null removes it.
    enum class CommitStep { Flushed, Renamed };
    using CommitHook = void (*)(CommitStep step);
    static void SetCommitHookForTesting(CommitHook hook);

private:
    OutputFile() = default;
    // Fills targetPath_ and mode_ for `outputPath`, or refuses it.
    HRESULT ResolveTarget(const std::string& outputPath);
    HRESULT CreateFile();
    HRESULT CreateNamed();
    // The hidden name's start, to which a random suffix is added.
    std::string HiddenStem() const;
    HRESULT OpenIo();
    bool Interrupted() const { return interrupt_ && interrupt_->Raised(); }
    HRESULT Abandon(const char* when);

    static int WritePacket(void* opaque, uint8_t* data, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    std::shared_ptr<InterruptFlag> interrupt_;
    std::string targetPath_;
    std::string folder_;
    std::string temporaryPath_; // set once the file has a name of its own
    int fd_ = -1;
    AVIOContext* io_ = nullptr;
    bool unnamed_ = false; // made with O_TMPFILE
    mode_t mode_ = 0;      // given just before the rename
    bool committed_ = false;
    bool writeFailed_ = false; // the first failed write is logged, not each retry
};
