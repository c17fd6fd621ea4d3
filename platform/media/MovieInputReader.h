#pragma once
// Reads a regular movie file on a thread of its own, so that a read stalled in
// the kernel (a network mount that stopped answering) can be walked away from:
// poll() says a regular file is always ready, and neither FFmpeg's interrupt
// callback nor a signal safely breaks a read() that blocks there. The thread
// reads large chunks, and the next one ahead while the current one is used, so
// most reads are a copy from memory rather than a wait for the thread.
//
// Ownership: the MovieInput owns this handle; the reading thread and the handle
// share the state (descriptor, chunks). The thread closes the descriptor when
// it ends, which after a stalled read may be long after the handle is gone, so
// nothing the thread touches belongs to the handle or to a caller.

#include "platform/media/InterruptFlag.h"
#include "util/Utils.h"

#include <cstdint>
#include <memory>

class MovieInputReader {
public:
    // Takes `fd` (a regular file of `size` bytes), closing it on failure too.
    // Reads stop once `interrupt` is raised.
    static HRESULT Start(int fd, int64_t size, std::shared_ptr<InterruptFlag> interrupt,
                         std::unique_ptr<MovieInputReader>* reader);

    // Ends the thread: at once when it is idle (waiting for that, so the
    // descriptor is closed on return), else after its read, however long that
    // takes (not waiting: the read may have stalled).
    ~MovieInputReader();
    MovieInputReader(const MovieInputReader&) = delete;
    MovieInputReader& operator=(const MovieInputReader&) = delete;

    // Any thread using the input's contexts: up to `size` bytes from `offset`
    // into `buffer`. Returns the count, AVERROR_EOF at the end, AVERROR_EXIT
    // once interrupted (within a fraction of a second, even while the read
    // stalls), or the read's error.
    int Read(int64_t offset, uint8_t* buffer, int size);
    // The file's size in bytes, as the reading thread last saw it (a file that
    // grows is seen to when a read reaches its old end).
    int64_t Size() const;

private:
    struct Shared;
    explicit MovieInputReader(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
};
