#include "app/MovieProblem.h"

#include "platform/media/AVUtils.h"
#include "platform/media/SourceReader.h"
#include "ui/ErrnoPhrase.h"
#include "util/Utils.h"

std::string MovieProblem(const std::string& path)
{
    std::shared_ptr<SourceReader> reader;
    const HRESULT hr = SourceReader::CreateFromURL(path, nullptr, &reader);
    if (FAILED(hr)) {
        LogMessage("MovieProblem: %s does not open (0x%08x)\n", path.c_str(), static_cast<unsigned>(hr));
        if (const int error = ErrnoFromHResult(hr); error != 0) {
            return path + " cannot be read: " + ErrnoPhrase(error);
        }
        const int averror = AVErrorFromHResult(hr);
        if (averror == AVERROR_INVALIDDATA || averror == AVERROR_DEMUXER_NOT_FOUND) {
            return path + " is not a movie: unknown format";
        }
        if (hr != E_FAIL && averror != AVERROR_UNKNOWN) {
            return path + " cannot be opened: " + AVErrorText(averror);
        }
        return path + " cannot be opened";
    }
    std::shared_ptr<MediaType> video;
    if (FAILED(reader->GetNativeMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, &video)) || video == nullptr) {
        return path + " is not a movie: no picture";
    }
    return {};
}
