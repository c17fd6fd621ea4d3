#pragma once
// A local movie file opened for demuxing, and nothing else: only a regular
// file (checked on the opened descriptor, so nothing can swap it between the
// check and the open), only through FFmpeg's file protocol and only with the
// demuxers of DemuxerAllowList. Every blocking FFmpeg call on a context it
// makes can be interrupted from another thread.

#include "platform/media/AVUtils.h"

#include <atomic>
#include <memory>
#include <string>

class MovieInput {
public:
    // Opens `path`; FIFOs, devices, sockets and folders are refused like an
    // unreadable movie (AVERROR_INVALIDDATA), with a log line saying why.
    static HRESULT Open(const std::string& path, std::unique_ptr<MovieInput>* input);

    ~MovieInput();
    MovieInput(const MovieInput&) = delete;
    MovieInput& operator=(const MovieInput&) = delete;

    // A new demuxing context over the opened file, its streams found. The
    // input must outlive the context (its interrupt callback points here).
    HRESULT OpenContext(AVFormatInputPtr* context);

    // Any thread: makes blocking FFmpeg calls on the contexts return
    // (AVERROR_EXIT) and every later call fail with E_ABORT.
    void Interrupt() { interrupted_.store(true, std::memory_order_relaxed); }
    bool Interrupted() const { return interrupted_.load(std::memory_order_relaxed); }

    const std::string& Path() const { return path_; }

private:
    MovieInput(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    static int InterruptCallback(void* opaque);

    std::string path_;
    int fd_ = -1; // keeps the checked file itself reachable as /proc/self/fd/N
    std::atomic<bool> interrupted_ {false};
};

// The HRESULT of an FFmpeg failure on an input, E_ABORT when it was interrupted.
HRESULT InputFailure(const MovieInput& input, int averror, const char* what);
