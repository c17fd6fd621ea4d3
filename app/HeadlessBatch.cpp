#include "app/HeadlessBatch.h"

#include "app/OutputPathRules.h"
#include "app/UprightMovie.h"
#include "platform/media/AVUtils.h"
#include "transcode/TranscodeJobRunner.h"

#include <QCoreApplication>

#include <cinttypes>
#include <sys/stat.h>

namespace {

constexpr uint32_t kProgressComplete = 1000;
constexpr int kExitSignalBase = 128;
// The progress line on a terminal, rewritten in place: the movie, its copy, the percentage.
constexpr char kSavingProgress[] = QT_TRANSLATE_NOOP("Pivora", "Saving %1 as %2: %3%");
// A save that did not start or failed: the movie and why.
constexpr char kCannotSave[] = QT_TRANSLATE_NOOP("Pivora", "cannot save %1: %2");

// A line for the user in their language, the details put in at once (a path
// may hold a "%2" of its own).
std::string Said(const char* text)
{
    return QCoreApplication::translate("Pivora", text).toStdString();
}
template <typename... Details>
std::string Said(const char* text, const Details&... details)
{
    return QCoreApplication::translate("Pivora", text).arg(QString::fromStdString(details)...).toStdString();
}

// The failure in plain words, for the line that names the movie.
std::string FailureReason(HRESULT hr)
{
    const struct {
        HRESULT hr;
        const char* text;
    } known[] = {
        {MF_E_UNSUPPORTED_BYTESTREAM_TYPE, QT_TRANSLATE_NOOP("Pivora", "not a movie that can be read")},
        {MF_E_INVALIDMEDIATYPE, QT_TRANSLATE_NOOP("Pivora", "its video cannot be decoded")},
        {MF_E_TOPO_CODEC_NOT_FOUND, QT_TRANSLATE_NOOP("Pivora", "no decoder or encoder for its streams")},
        {MF_E_INVALIDSTREAMNUMBER, QT_TRANSLATE_NOOP("Pivora", "it has no picture")},
    };
    for (const auto& entry : known) {
        if (entry.hr == hr) {
            return Said(entry.text);
        }
    }
    const int averror = AVErrorFromHResult(hr);
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08" PRIX32, static_cast<uint32_t>(hr));
    if (averror != AVERROR_UNKNOWN) {
        return AVErrorText(averror) + " (" + code + ")";
    }
    return Said(QT_TRANSLATE_NOOP("Pivora", "error %1, see the log"), std::string(code));
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

HeadlessBatch::HeadlessBatch(Options options, std::FILE* progress, bool terminal)
    : options_(std::move(options)), progress_(progress), terminal_(terminal)
{
}

HeadlessBatch::~HeadlessBatch()
{
    // Cancels and joins before the record and the receiver go.
    runner_.reset();
}

int HeadlessBatch::Run()
{
    if (!options_.outputFolder.empty() && !IsFolder(options_.outputFolder)) {
        std::fprintf(progress_, "pivora: %s\n",
                     Said(QT_TRANSLATE_NOOP("Pivora", "the output folder %1 is not a folder"), options_.outputFolder)
                         .c_str());
        return kExitUsage;
    }
    // Without the signals handled a Ctrl+C would still end the run, but leave
    // the running save's temporary file behind.
    signals_.Install([this](int signalNumber) { OnSignal(signalNumber); });
    QMetaObject::invokeMethod(&receiver_, [this] { StartNext(); }, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

void HeadlessBatch::StartNext()
{
    while (endingSignal_ == 0 && next_ < options_.movies.size()) {
        const std::string& movie = options_.movies[next_++];
        if (options_.quarterTurns == 0 && IsAlreadyUpright(movie)) {
            LogMessage("Skipped %s: already upright\n", movie.c_str());
            std::fprintf(progress_, "%s\n",
                         Said(QT_TRANSLATE_NOOP("Pivora", "Skipped %1: already upright"), movie).c_str());
            continue;
        }
        // Named now, not when the batch began: an earlier save, or anyone
        // else, may have taken the name meanwhile.
        std::string output;
        const HRESULT named = QuickSaveOutputPath(movie, options_.outputFolder, &output);
        if (FAILED(named)) {
            anyFailed_ = true;
            std::fprintf(progress_, "pivora: %s\n",
                         Said(QT_TRANSLATE_NOOP("Pivora", "cannot save %1: no free output name: %2"), movie,
                              FailureReason(named))
                             .c_str());
            continue;
        }
        job_ = std::make_unique<TranscodeJob>(movie, output, options_.quarterTurns,
                                              options_.lossless ? TranscodeKind::LosslessTurn : TranscodeKind::Reencode);
        progressPerMille_ = 0;
        failure_ = S_OK;
        // The worker posts to this thread; the receiver lives until the runner is joined.
        runner_ = std::make_unique<TranscodeJobRunner>(job_.get(), [this](UINT msg, WPARAM wParam, LPARAM) {
            QMetaObject::invokeMethod(&receiver_, [this, msg, wParam] { OnRunnerMessage(msg, wParam); },
                                      Qt::QueuedConnection);
        });
        const HRESULT started = runner_->Start();
        if (FAILED(started)) {
            runner_.reset();
            job_.reset();
            anyFailed_ = true;
            std::fprintf(progress_, "pivora: %s\n",
                         Said(kCannotSave, movie, FailureReason(started)).c_str());
            continue;
        }
        if (terminal_) {
            std::fprintf(progress_, "\r\033[K%s", Said(kSavingProgress, movie, output, std::string("0")).c_str());
        } else {
            std::fprintf(progress_, "%s\n",
                         Said(QT_TRANSLATE_NOOP("Pivora", "Saving %1 as %2"), movie, output).c_str());
        }
        std::fflush(progress_);
        return;
    }
    QCoreApplication::exit(endingSignal_ != 0 ? kExitSignalBase + endingSignal_
                                              : (anyFailed_ ? kExitFailed : kExitDone));
}

void HeadlessBatch::OnRunnerMessage(UINT msg, WPARAM wParam)
{
    if (!job_) {
        return;
    }
    switch (msg) {
    case MSG_TRANSCODE_PROGRESS:
        progressPerMille_ = static_cast<uint32_t>(wParam);
        if (terminal_) {
            std::fprintf(progress_, "\r\033[K%s",
                         Said(kSavingProgress, job_->inputPath, job_->outputPath,
                              std::to_string(progressPerMille_ / 10))
                             .c_str());
            std::fflush(progress_);
        }
        return;
    case MSG_TRANSCODE_FAILED:
        failure_ = static_cast<HRESULT>(static_cast<uint32_t>(wParam));
        return;
    case MSG_TRANSCODE_COMPLETE:
        EndJob((wParam & kSaveLeftOutSound) != 0);
        StartNext();
        return;
    default:
        return;
    }
}

void HeadlessBatch::EndJob(bool withoutSound)
{
    runner_.reset(); // joins the worker, which is past its last message
    const TranscodeJob& job = *job_;
    if (terminal_) {
        std::fputs("\r\033[K", progress_);
    }
    if (FAILED(failure_)) {
        anyFailed_ = true;
        std::fprintf(progress_, "pivora: %s\n",
                     Said(kCannotSave, job.inputPath, FailureReason(failure_)).c_str());
    } else if (progressPerMille_ == kProgressComplete) {
        std::fprintf(progress_, "%s\n",
                     Said(withoutSound ? QT_TRANSLATE_NOOP("Pivora", "Saved %1 as %2 (without sound)")
                                       : QT_TRANSLATE_NOOP("Pivora", "Saved %1 as %2"),
                          job.inputPath, job.outputPath)
                         .c_str());
    } else {
        // Only a cancel ends a save neither failed nor complete.
        std::fprintf(progress_, "%s\n",
                     Said(QT_TRANSLATE_NOOP("Pivora", "Cancelled %1 (%2): nothing was written"), job.inputPath,
                          TerminationSignals::Name(endingSignal_))
                         .c_str());
    }
    std::fflush(progress_);
    job_.reset();
}

void HeadlessBatch::OnSignal(int signalNumber)
{
    LogMessage("Received %s: cancelling the save and ending\n", TerminationSignals::Name(signalNumber).c_str());
    if (endingSignal_ == 0) {
        endingSignal_ = signalNumber;
    }
    if (runner_) {
        runner_->RequestCancel(); // the end of the job then ends the run
    } else {
        StartNext();
    }
}
