#include "platform/media/MovieInput.h"

#include "platform/media/DemuxerAllowList.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kAllowedProtocols = "file";
// As FFmpeg's own file reading buffers.
constexpr int kReadBufferBytes = 64 * 1024;
// How long one wait for data may keep an interrupt waiting.
constexpr int kPollMilliseconds = 50;

std::atomic<bool> g_acceptPipes {false};

// One context's reading state. FFmpeg owns and frees it (av_malloc'd, as the
// input context's deleter expects), so it holds nothing that needs a destructor.
struct ContextReader {
    const MovieInput* input;
    MovieInputReader* file; // a regular file's reading thread; null for a pipe
    int fd;                 // the pipe
    int64_t position;       // where this context reads next; contexts share the file
};

const char* FileKind(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

bool Acceptable(mode_t mode)
{
    return S_ISREG(mode) || (S_ISFIFO(mode) && g_acceptPipes.load());
}

} // namespace

HRESULT MovieInput::Open(const std::string& path, std::unique_ptr<MovieInput>* input,
                         std::shared_ptr<InterruptFlag> interrupt)
{
    GUARD_CONDITION(!path.empty(), E_INVALIDARG);
    GUARD_CONDITION(input != nullptr, E_POINTER);
    // Refused by name first, so that a device is not even opened (opening one
    // can rewind a tape or raise a modem's lines); the descriptor is checked
    // again below, as the name may have been swapped in between.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !Acceptable(status.st_mode)) {
        LogMessage("Cannot open movie %s: it is %s, not a movie file\n", path.c_str(), FileKind(status.st_mode));
        GUARD_HR(HResultFromAVError(AVERROR_INVALIDDATA));
    }
    // Non-blocking, so that opening a FIFO with no writer returns at once; a
    // terminal swapped in never becomes the program's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        LogMessage("Cannot open movie %s\n", path.c_str());
        GUARD_HR(AVFailure(AVERROR(error), "open"));
    }
    if (interrupt == nullptr) {
        interrupt = std::make_shared<InterruptFlag>();
    }
    std::unique_ptr<MovieInput> opened(new MovieInput(path, std::move(interrupt)));
    opened->fd_ = fd;
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        LogMessage("Cannot open movie %s\n", path.c_str());
        GUARD_HR(AVFailure(AVERROR(error), "fstat"));
    }
    if (!Acceptable(status.st_mode)) {
        LogMessage("Cannot open movie %s: it is %s, not a movie file\n", path.c_str(), FileKind(status.st_mode));
        GUARD_HR(HResultFromAVError(AVERROR_INVALIDDATA));
    }
    if (S_ISREG(status.st_mode)) {
        const HRESULT started = MovieInputReader::Start(fd, status.st_size, opened->interrupt_, &opened->reader_);
        if (FAILED(started)) {
            opened->fd_ = -1; // closed by Start
            GUARD_HR(started);
        }
    }
    *input = std::move(opened);
    return S_OK;
}

MovieInput::~MovieInput()
{
    // A regular file's descriptor is closed by its reading thread.
    if (reader_ == nullptr && fd_ >= 0) {
        ::close(fd_);
    }
}

void MovieInput::AcceptPipesForTesting(bool accept)
{
    g_acceptPipes.store(accept);
}

int MovieInput::InterruptCallback(void* opaque)
{
    return static_cast<const MovieInput*>(opaque)->Interrupted() ? 1 : 0;
}

int MovieInput::ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<ContextReader*>(opaque);
    if (reader->file != nullptr) {
        const int got = reader->file->Read(reader->position, buffer, size);
        if (got > 0) {
            reader->position += got;
        }
        return got;
    }
    for (;;) {
        if (reader->input->Interrupted()) {
            return AVERROR_EXIT;
        }
        const ssize_t got = ::read(reader->fd, buffer, static_cast<size_t>(size));
        if (got > 0) {
            reader->position += got;
            return static_cast<int>(got);
        }
        if (got == 0) {
            return AVERROR_EOF;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error != EAGAIN) {
            return AVERROR(error);
        }
        // The descriptor is non-blocking: wait for data a little at a time,
        // so an interrupt is seen while the source stalls.
        pollfd waiting {reader->fd, POLLIN, 0};
        ::poll(&waiting, 1, kPollMilliseconds);
    }
}

int64_t MovieInput::SeekPacket(void* opaque, int64_t offset, int whence)
{
    // Only a regular file seeks; its size is asked of the reading thread,
    // since even fstat can stall on a network mount.
    auto* reader = static_cast<ContextReader*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) {
        return reader->file->Size();
    }
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: target += reader->position; break;
    case SEEK_END: target += reader->file->Size(); break;
    default: return AVERROR(EINVAL);
    }
    if (target < 0) {
        return AVERROR(EINVAL);
    }
    reader->position = target;
    return target;
}

HRESULT MovieInput::OpenContext(AVFormatInputPtr* context)
{
    GUARD_CONDITION(!Interrupted(), E_ABORT);
    AVFormatInputPtr created(avformat_alloc_context());
    GUARD_CONDITION(created != nullptr, E_OUTOFMEMORY);
    created->protocol_whitelist = av_strdup(kAllowedProtocols);
    created->format_whitelist = av_strdup(AllowedDemuxers().c_str());
    GUARD_CONDITION(created->protocol_whitelist != nullptr && created->format_whitelist != nullptr,
                    E_OUTOFMEMORY);
    created->interrupt_callback = AVIOInterruptCB {&MovieInput::InterruptCallback, this};
    // The demuxer reads exactly the checked descriptor; the file protocol stays
    // the only one allowed, so a name inside the movie cannot become a URL.
    const bool seekable = reader_ != nullptr;
    auto* state = static_cast<ContextReader*>(av_malloc(sizeof(ContextReader)));
    auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferBytes));
    CustomInputPtr io(avio_alloc_context(buffer, kReadBufferBytes, 0, state, &MovieInput::ReadPacket, nullptr,
                                         seekable ? &MovieInput::SeekPacket : nullptr));
    if (io == nullptr) {
        av_free(state);
        av_free(buffer);
    }
    GUARD_CONDITION(io != nullptr && state != nullptr && buffer != nullptr, E_OUTOFMEMORY);
    *state = ContextReader {this, reader_.get(), fd_, 0};
    created->pb = io.get();
    // Named as before: no extension, so the probe goes by content alone.
    const std::string url = "/proc/self/fd/" + std::to_string(fd_);
    // avformat_open_input frees the context (not its custom reading) when it
    // fails, so it gets it released and hands back what is left.
    AVFormatContext* raw = created.release();
    const int result = avformat_open_input(&raw, url.c_str(), nullptr, nullptr);
    created.reset(raw);
    if (result >= 0) {
        io.release(); // the context's deleter frees it from now on
    }
    if (result < 0) {
        LogMessage("Cannot open movie %s\n", path_.c_str());
        GUARD_HR(InputFailure(*this, result, "avformat_open_input"));
    }
    const int found = avformat_find_stream_info(created.get(), nullptr);
    if (found < 0) {
        GUARD_HR(InputFailure(*this, found, "avformat_find_stream_info"));
    }
    // The door is wide (every single-file demuxer), so a text file may read as
    // subtitles or a data stream: without picture or sound it is no movie.
    bool pictureOrSound = false;
    for (unsigned i = 0; i < created->nb_streams; ++i) {
        const AVMediaType kind = created->streams[i]->codecpar->codec_type;
        pictureOrSound = pictureOrSound || kind == AVMEDIA_TYPE_VIDEO || kind == AVMEDIA_TYPE_AUDIO;
    }
    if (!pictureOrSound) {
        LogMessage("Cannot open movie %s: it has no picture or sound (read as %s)\n", path_.c_str(),
                   created->iformat->name);
        GUARD_HR(MF_E_UNSUPPORTED_BYTESTREAM_TYPE);
    }
    *context = std::move(created);
    return S_OK;
}

HRESULT InputFailure(const MovieInput& input, int averror, const char* what)
{
    if (input.Interrupted() || averror == AVERROR_EXIT) {
        LogMessage("FFmpeg %s interrupted: reading %s was stopped\n", what, input.Path().c_str());
        return E_ABORT;
    }
    return AVFailure(averror, what);
}
