/*
 * Tries to open the path with SourceReader and to read the native type of its first video stream,
 * and turns the first failure into a translated sentence naming the file. A failure to open is
 * sorted from most to least specific: a system error with its errno phrase, then data no demuxer
 * knows, then any other FFmpeg error with its text, and last a bare "cannot be opened".
 */
#include "app/MovieProblem.h"

#include "platform/media/AVUtils.h"
#include "platform/media/SourceReader.h"
#include "ui/ErrnoPhrase.h"
#include "util/Utils.h"

#include <QCoreApplication>
#include <QString>

namespace {

// `text` in the user's language with the path and the detail put in.
std::string Said(const char* text, const std::string& path, const std::string& detail = {})
{
    // The lookup key is the untranslated English text, so each caller marks its text with
    // QT_TRANSLATE_NOOP in this same "Pivora" context.
    const QString said = QCoreApplication::translate("Pivora", text);
    // In one pass: a path may hold a "%2" of its own.
    return (detail.empty() ? said.arg(QString::fromStdString(path))
                           : said.arg(QString::fromStdString(path), QString::fromStdString(detail)))
        .toStdString();
}

} // namespace

std::string MovieProblem(const std::string& path)
{
    std::shared_ptr<SourceReader> reader;
    const HRESULT hr = SourceReader::CreateFromURL(path, nullptr, &reader);
    if (FAILED(hr)) {
        LogMessage("MovieProblem: %s does not open (0x%08x)\n", path.c_str(), static_cast<unsigned>(hr));
        // An errno carried in the HRESULT is checked first, so a missing or unreadable file says
        // why (for example permission denied) rather than that it is no movie.
        if (const int error = ErrnoFromHResult(hr); error != 0) {
            return Said(QT_TRANSLATE_NOOP("Pivora", "%1 cannot be read: %2"), path, ErrnoPhrase(error));
        }
        const int averror = AVErrorFromHResult(hr);
        if (averror == AVERROR_INVALIDDATA || averror == AVERROR_DEMUXER_NOT_FOUND) {
            return Said(QT_TRANSLATE_NOOP("Pivora", "%1 is not a movie: unknown format"), path);
        }
        // E_FAIL and AVERROR_UNKNOWN carry no text worth showing, so they end in the plain
        // sentence.
        if (hr != E_FAIL && averror != AVERROR_UNKNOWN) {
            return Said(QT_TRANSLATE_NOOP("Pivora", "%1 cannot be opened: %2"), path, AVErrorText(averror));
        }
        return Said(QT_TRANSLATE_NOOP("Pivora", "%1 cannot be opened"), path);
    }
    std::shared_ptr<MediaType> video;
    // A file that opens but has no first video stream, such as a song, is caught here; a null type
    // counts the same as a failed call.
    if (FAILED(reader->GetNativeMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, &video)) || video == nullptr) {
        return Said(QT_TRANSLATE_NOOP("Pivora", "%1 is not a movie: no picture"), path);
    }
    return {};
}
