/*
 * Opens the movie with a SourceReader, finds its video stream and reads the orientation from that
 * stream's first native media type. Any failure along the way, or a movie without video, answers
 * false.
 */
#include "app/UprightMovie.h"

#include "platform/media/DisplayOrientation.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/SourceReader.h"

#include <memory>

bool IsAlreadyUpright(const std::string& moviePath)
{
    std::shared_ptr<SourceReader> reader;
    if (FAILED(SourceReader::CreateFromURL(moviePath, nullptr, &reader))) {
        return false;
    }
    int32_t audioStream = -1;
    int32_t videoStream = -1;
    if (FAILED(FindStreams(reader.get(), &audioStream, &videoStream)) || videoStream < 0) {
        return false;
    }
    std::shared_ptr<MediaType> native;
    if (FAILED(reader->GetNativeMediaType(static_cast<uint32_t>(videoStream), 0, &native))) {
        return false;
    }
    const DisplayOrientation orientation = OrientationOfType(*native);
    return orientation.turns == 0 && !orientation.mirror;
}
