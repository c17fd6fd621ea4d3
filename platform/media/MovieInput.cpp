#include "platform/media/MovieInput.h"

#include "platform/media/DemuxerAllowList.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kAllowedProtocols = "file";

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

} // namespace

HRESULT MovieInput::Open(const std::string& path, std::unique_ptr<MovieInput>* input)
{
    GUARD_CONDITION(!path.empty(), E_INVALIDARG);
    GUARD_CONDITION(input != nullptr, E_POINTER);
    // Non-blocking, so that opening a FIFO with no writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all; it is refused like the rest.
        if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            LogMessage("Cannot open movie %s: it is %s, not a movie file\n", path.c_str(),
                       FileKind(status.st_mode));
            GUARD_HR(HResultFromAVError(AVERROR_INVALIDDATA));
        }
        LogMessage("Cannot open movie %s\n", path.c_str());
        GUARD_HR(AVFailure(AVERROR(error), "open"));
    }
    std::unique_ptr<MovieInput> opened(new MovieInput(path, fd));
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        LogMessage("Cannot open movie %s\n", path.c_str());
        GUARD_HR(AVFailure(AVERROR(error), "fstat"));
    }
    if (!S_ISREG(status.st_mode)) {
        LogMessage("Cannot open movie %s: it is %s, not a movie file\n", path.c_str(),
                   FileKind(status.st_mode));
        GUARD_HR(HResultFromAVError(AVERROR_INVALIDDATA));
    }
    *input = std::move(opened);
    return S_OK;
}

MovieInput::~MovieInput()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int MovieInput::InterruptCallback(void* opaque)
{
    return static_cast<const MovieInput*>(opaque)->Interrupted() ? 1 : 0;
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
    // The checked descriptor by name, through the file protocol: the demuxer
    // reads exactly the file that was checked, and a name inside the movie
    // cannot become a URL.
    const std::string url = "file:/proc/self/fd/" + std::to_string(fd_);
    // avformat_open_input frees the context when it fails, so it gets it
    // released and hands back what is left.
    AVFormatContext* raw = created.release();
    const int result = avformat_open_input(&raw, url.c_str(), nullptr, nullptr);
    created.reset(raw);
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
