#pragma once
// A local movie file opened for demuxing, and nothing else: only a regular
// file (checked on the opened descriptor, so nothing can swap it between the
// check and the open), only through FFmpeg's file protocol and only with the
// demuxers of DemuxerAllowList. Every blocking FFmpeg call on a context it
// makes can be interrupted from another thread, because FFmpeg's interrupt
// callback cannot break a read that blocks in the kernel: a regular file is
// read on a thread of its own (MovieInputReader) that a stalled read is left
// to, and a pipe (tests only) is waited for in poll() with a short timeout.

#include "platform/media/AVUtils.h"
#include "platform/media/InterruptFlag.h"
#include "platform/media/MovieInputReader.h"

#include <atomic>
#include <memory>
#include <string>

class MovieInput {
public:
    // Opens `path`; FIFOs, devices, sockets and folders are refused like an
    // unreadable movie (AVERROR_INVALIDDATA), with a log line saying why.
    // `interrupt`, when given, is the flag Interrupt raises: its owner may
    // raise it before or while the contexts are opened.
    static HRESULT Open(const std::string& path, std::unique_ptr<MovieInput>* input,
                        std::shared_ptr<InterruptFlag> interrupt = nullptr);

    ~MovieInput();
    MovieInput(const MovieInput&) = delete;
    MovieInput& operator=(const MovieInput&) = delete;

    // A new demuxing context over the opened file, its streams found. The
    // input must outlive the context (its interrupt callback points here).
    HRESULT OpenContext(AVFormatInputPtr* context);

    // Any thread: makes blocking FFmpeg calls on the contexts return
    // (AVERROR_EXIT) and every later call fail with E_ABORT.
    void Interrupt() { interrupt_->Raise(); }
    bool Interrupted() const { return interrupt_->Raised(); }

    const std::string& Path() const { return path_; }

    // Tests only: lets Open take a named pipe (never a folder, device or
    // socket), so a source that stalls in the kernel can be made. Off by default.
    static void AcceptPipesForTesting(bool accept);

private:
    MovieInput(std::string path, std::shared_ptr<InterruptFlag> interrupt)
        : path_(std::move(path)), interrupt_(std::move(interrupt))
    {
    }
    static int InterruptCallback(void* opaque);
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekPacket(void* opaque, int64_t offset, int whence);

    std::string path_;
    std::shared_ptr<InterruptFlag> interrupt_; // never null
    // The checked descriptor; every context reads it at its own offset. A
    // regular file belongs to reader_ (which closes it), a pipe to this object.
    int fd_ = -1;
    std::unique_ptr<MovieInputReader> reader_; // null for a pipe
};

// The HRESULT of an FFmpeg failure on an input, E_ABORT when it was interrupted.
HRESULT InputFailure(const MovieInput& input, int averror, const char* what);
