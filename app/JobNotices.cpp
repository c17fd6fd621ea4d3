/*
 * Watches the window messages for a finished save and, while no window of the program is active,
 * sends one desktop notice through the notifier. Observe finds the finished job by comparing the
 * message's lParam with the address of each record in the list, so it has to see the message
 * before the list handles it and may drop that record. A message naming no record of this list is
 * ignored.
 */
#include "app/JobNotices.h"

#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobList.h"
#include "ui/JobListPane.h"

#include <QCoreApplication>
#include <QFile>

JobNotices::JobNotices(const TranscodeJobList* jobs, std::function<bool()> isProgramActive)
    : jobs(jobs), isProgramActive(std::move(isProgramActive))
{
}

void JobNotices::Observe(const WindowMessage& message)
{
    if (message.msg != MSG_TRANSCODE_COMPLETE) {
        return;
    }
    // lParam names the record; only this list's records are looked at.
    const TranscodeJob* job = nullptr;
    // Stops at the first match; a record that GetJob fails to give is skipped.
    for (uint32_t i = 0; i < jobs->GetJobCount() && job == nullptr; ++i) {
        const TranscodeJob* candidate = nullptr;
        if (SUCCEEDED(jobs->GetJob(i, &candidate)) && reinterpret_cast<LPARAM>(candidate) == message.lParam) {
            job = candidate;
        }
    }
    // A job that ends neither failed nor at 1000 per mille was cancelled.
    if (job == nullptr || (!job->failed && job->progress != 1000) || isProgramActive()) {
        return;
    }
    const QString summary = job->failed ? QCoreApplication::translate("Pivora", "Rotated movie not saved")
                                         : QCoreApplication::translate("Pivora", "Rotated movie saved");
    // The output file's line and then the status line, decoded from the local file-name encoding
    // into a QString.
    const QString body = QFile::decodeName(QByteArray::fromStdString(JobFileLine(job->outputPath) + "\n" +
                                                                     JobStatusLine(*job)));
    notifier.Notify(summary, body);
}
