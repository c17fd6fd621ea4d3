#pragma once
// A local movie file opened for demuxing, and nothing else: only a regular
// file (checked on the opened descriptor, so nothing can swap it between the
// check and the open), only through FFmpeg's file protocol and only with the
// demuxers of DemuxerAllowList. Every blocking FFmpeg call on a context it
// makes can be interrupted from another thread: the contexts read the
// descriptor themselves, waiting in poll() with a short timeout rather than in
// read(), because FFmpeg's interrupt callback cannot break a read that blocks
// in the kernel.

#include "platform/media/AVUtils.h"
#include "platform/media/InterruptFlag.h"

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
    MovieInput(std::string path, int fd, std::shared_ptr<InterruptFlag> interrupt)
        : path_(std::move(path)), fd_(fd), interrupt_(std::move(interrupt))
    {
    }
    static int InterruptCallback(void* opaque);
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekPacket(void* opaque, int64_t offset, int whence);

    std::string path_;
    int fd_ = -1; // the checked file, non-blocking; every context reads it at its own offset
    std::shared_ptr<InterruptFlag> interrupt_; // never null
};

// The HRESULT of an FFmpeg failure on an input, E_ABORT when it was interrupted.
HRESULT InputFailure(const MovieInput& input, int averror, const char* what);
