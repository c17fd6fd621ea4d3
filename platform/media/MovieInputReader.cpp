#include "platform/media/MovieInputReader.h"

#include "platform/media/AVUtils.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// One read of the thread: large enough that the contexts' 64 KiB reads rarely
// wait for it, small enough that a jump elsewhere in the file costs little.
constexpr int64_t kChunkBytes = 512 * 1024;
// The chunk being read, the one read ahead, and two that a demuxer going back
// and forth between streams stored apart may still want.
constexpr size_t kChunks = 4;
// How long a wait for the thread may keep an interrupt waiting.
constexpr auto kInterruptPoll = std::chrono::milliseconds(50);
// How long the owner waits for an idle thread to close the descriptor.
constexpr auto kEndWait = std::chrono::milliseconds(100);

struct Chunk {
    int64_t offset = -1;                // -1: holds nothing
    int64_t length = 0;                 // bytes read; 0 with no error at the end of the file
    int error = 0;                      // errno of a failed read
    uint64_t lastUse = 0;               // for replacing the least recently used
    std::unique_ptr<uint8_t[]> bytes;   // kChunkBytes, made on first use
};

} // namespace

struct MovieInputReader::Shared {
    Shared(int descriptor, int64_t bytes, std::shared_ptr<InterruptFlag> flag)
        : fd(descriptor), interrupt(std::move(flag)), size(bytes)
    {
    }

    const int fd; // closed by the reading thread as it ends
    const std::shared_ptr<InterruptFlag> interrupt;
    std::mutex mutex;
    std::condition_variable work;  // the thread waits here for a chunk to read
    std::condition_variable ready; // readers and the owner wait here for the thread
    bool stopping = false;         // guarded by mutex
    bool ended = false;            // guarded by mutex: the descriptor is closed
    std::optional<int64_t> wanted; // guarded by mutex: the chunk to read next
    std::optional<int64_t> reading; // guarded by mutex: the chunk being read now
    std::array<Chunk, kChunks> chunks; // guarded by mutex, except the one being read
    uint64_t uses = 0;             // guarded by mutex
    int64_t size;                  // guarded by mutex

    // The chunk that answers a read at `offset`, or null. Caller holds mutex.
    Chunk* FindLocked(int64_t offset)
    {
        for (Chunk& chunk : chunks) {
            const bool inside = offset >= chunk.offset && offset < chunk.offset + chunk.length;
            const bool endOrError = chunk.length == 0 && offset == chunk.offset;
            if (chunk.offset >= 0 && (inside || endOrError)) {
                return &chunk;
            }
        }
        return nullptr;
    }
    // Asks the thread for the chunk at `offset` unless it has it or reads it. Caller holds mutex.
    void WantLocked(int64_t offset)
    {
        if (reading != offset && wanted != offset && FindLocked(offset) == nullptr) {
            wanted = offset;
            work.notify_one();
        }
    }
};

HRESULT MovieInputReader::Start(int fd, int64_t size, std::shared_ptr<InterruptFlag> interrupt,
                                std::unique_ptr<MovieInputReader>* reader)
{
    if (reader == nullptr || interrupt == nullptr) {
        ::close(fd);
        GUARD_HR(E_POINTER);
    }
    auto shared = std::make_shared<Shared>(fd, size, std::move(interrupt));
    // std::thread reports a thread it cannot create only by throwing.
    try {
        std::thread(&MovieInputReader::Run, shared).detach();
    } catch (const std::system_error& error) {
        LogMessage("Cannot start the thread that reads the movie: %s\n", error.what());
        ::close(fd);
        GUARD_HR(error.code().value() == EAGAIN ? E_OUTOFMEMORY : E_FAIL);
    }
    reader->reset(new MovieInputReader(std::move(shared)));
    return S_OK;
}

MovieInputReader::~MovieInputReader()
{
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->work.notify_one();
    // A file its owner closed is closed (a removable disk can be taken out):
    // an idle thread closes it at once. A read under way may never return, so
    // the thread is left to close it after that read.
    if (!shared_->reading.has_value()) {
        shared_->ready.wait_for(lock, kEndWait, [this] { return shared_->ended; });
    }
}

void MovieInputReader::Run(const std::shared_ptr<Shared>& shared)
{
    Shared& state = *shared;
    std::unique_lock lock(state.mutex);
    for (;;) {
        state.work.wait(lock, [&state] { return state.stopping || state.wanted.has_value(); });
        if (state.stopping) {
            break;
        }
        const int64_t offset = *state.wanted;
        state.wanted.reset();
        state.reading = offset;
        // The least recently used chunk takes the new one; no reader looks at
        // it while it is marked empty, so it is filled without the lock.
        Chunk& chunk = *std::min_element(state.chunks.begin(), state.chunks.end(),
                                         [](const Chunk& a, const Chunk& b) { return a.lastUse < b.lastUse; });
        chunk.offset = -1;
        lock.unlock();

        if (chunk.bytes == nullptr) {
            chunk.bytes.reset(new (std::nothrow) uint8_t[kChunkBytes]);
        }
        ssize_t got = -1;
        int error = ENOMEM;
        if (chunk.bytes != nullptr) {
            do {
                got = ::pread(state.fd, chunk.bytes.get(), kChunkBytes, offset);
            } while (got < 0 && errno == EINTR);
            error = got < 0 ? errno : 0;
        }
        // At the end: the file may have grown since it was last measured.
        struct stat status {};
        const bool measured = got == 0 && ::fstat(state.fd, &status) == 0;

        lock.lock();
        state.reading.reset();
        chunk.offset = offset;
        chunk.length = std::max<ssize_t>(got, 0);
        chunk.error = error;
        chunk.lastUse = ++state.uses;
        state.size = std::max(state.size, offset + chunk.length);
        if (measured) {
            state.size = status.st_size;
        }
        state.ready.notify_all();
    }
    lock.unlock();
    ::close(state.fd);
    lock.lock();
    state.ended = true;
    state.ready.notify_all();
}

int MovieInputReader::Read(int64_t offset, uint8_t* buffer, int size)
{
    Shared& state = *shared_;
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (state.interrupt->Raised()) {
            return AVERROR_EXIT;
        }
        Chunk* chunk = state.FindLocked(offset);
        if (chunk != nullptr && chunk->length == 0) {
            // Forgotten, so that a later read tries again (a file that grows,
            // a mount that recovers).
            const int error = chunk->error;
            chunk->offset = -1;
            chunk->lastUse = 0;
            return error != 0 ? AVERROR(error) : AVERROR_EOF;
        }
        if (chunk != nullptr) {
            const int64_t end = chunk->offset + chunk->length;
            const int count = static_cast<int>(std::min<int64_t>(size, end - offset));
            std::memcpy(buffer, chunk->bytes.get() + (offset - chunk->offset), static_cast<size_t>(count));
            chunk->lastUse = ++state.uses;
            // Half-way through a full chunk: the next one is read meanwhile.
            if (chunk->length == kChunkBytes && offset + count - chunk->offset > kChunkBytes / 2 &&
                !state.wanted.has_value()) {
                state.WantLocked(end);
            }
            return count;
        }
        state.WantLocked(offset);
        state.ready.wait_for(lock, kInterruptPoll);
    }
}

int64_t MovieInputReader::Size() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->size;
}
