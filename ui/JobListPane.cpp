#include "ui/JobListPane.h"

#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobList.h"
#include "ui/D2DManager.h"
#include "ui/RoundButton.h"
#include "util/Utils.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

const QColor kPaneBackground(169, 169, 169);
const QColor kRowBackground(245, 245, 245);
const QColor kText(0, 0, 0);
constexpr uint16_t kRemovePicture = 156;
constexpr uint32_t kRowInsetDips = 3;
constexpr uint32_t kRowHeightDips = 48;
constexpr uint32_t kRowButtonDips = 18;
constexpr uint32_t kRowButtonPictureDips = 14;

} // namespace

JobListPane::JobListPane(HWND parentWindow, float x, float y, float width, float height, TranscodeJobList* jobList)
    : parentWindow(parentWindow), x(x), y(y), width(width), height(height), jobList(jobList)
{
    rowButtons.reserve(kRowCount);
    for (uint32_t row = 0; row < kRowCount; ++row) {
        const QRectF rowRect = RowRect(row);
        const float buttonWidth = ToPixelsX(kRowButtonDips);
        rowButtons.push_back(std::make_unique<RoundButton>(
            parentWindow, static_cast<float>(rowRect.right()) - buttonWidth - ToPixelsX(kRowInsetDips),
            static_cast<float>(rowRect.top()) + ToPixelsX(kRowInsetDips), buttonWidth, ToPixelsY(kRowButtonDips),
            [this, row] { OnRowButton(row); }, ToPixelsY(kRowButtonPictureDips), true, kRemovePicture));
    }
}

JobListPane::~JobListPane() = default;

QRectF JobListPane::RowRect(uint32_t row) const
{
    const float mX = ToPixelsX(kRowInsetDips);
    const float mY = ToPixelsY(kRowInsetDips);
    const float rowHeight = ToPixelsX(kRowHeightDips);
    const float left = x + mX;
    const float right = left + width - 2 * mY;
    const float top = y + static_cast<float>(row + 1) * mY + static_cast<float>(row) * rowHeight;
    return QRectF(QPointF(left, top), QPointF(right, top + rowHeight));
}

QRectF JobListPane::TextRect(uint32_t row) const
{
    const float mX = ToPixelsX(kRowInsetDips);
    const float mY = ToPixelsY(kRowInsetDips);
    const QRectF rowRect = RowRect(row);
    return QRectF(QPointF(rowRect.left() + 2 * mX, rowRect.top() + 2 * mY),
                  QPointF(rowRect.right() - 2 * mX - ToPixelsX(kRowButtonDips), rowRect.bottom() - 2 * mY));
}

bool JobListPane::Contains(float pointX, float pointY) const
{
    return pointX >= x && pointX <= x + width && pointY >= y && pointY <= y + height;
}

uint32_t JobListPane::JobCount() const { return jobList->GetJobCount(); }

uint32_t JobListPane::VisibleRowCount() const
{
    const uint32_t count = JobCount();
    if (firstVisibleJob >= count) {
        return 0;
    }
    return std::min(firstVisibleJob + kRowCount, count) - firstVisibleJob;
}

bool JobListPane::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const uint32_t visible = VisibleRowCount();
    for (uint32_t row = 0; row < visible; ++row) {
        if (rowButtons[row]->HandleMessage(hwnd, msg, wParam, lParam)) {
            return true;
        }
    }
    return false;
}

void JobListPane::OnRowButton(uint32_t row)
{
    // A job gone in the meantime is reported by the job list itself.
    jobList->RemoveOrCancelJob(firstVisibleJob + row);
}

void JobListPane::Paint(QPainter& renderTarget)
{
    renderTarget.fillRect(Bounds(), kPaneBackground);
    const uint32_t count = JobCount();
    if (count == 0) {
        return;
    }
    const uint32_t end = std::min(firstVisibleJob + kRowCount, count);
    for (uint32_t row = 0; firstVisibleJob + row < end; ++row) {
        const TranscodeJob* job = nullptr;
        const HRESULT hr = jobList->GetJob(firstVisibleJob + row, &job);
        if (FAILED(hr)) {
            LOG_HR_FAILED(hr);
            break;
        }
        renderTarget.fillRect(RowRect(row), kRowBackground);
        DrawFormattedText(renderTarget, JobFileLine(job->inputPath) + "\r\n" + JobStatusLine(*job), TextRect(row),
                          kText);
        rowButtons[row]->Paint(renderTarget);
    }
}

std::string JobFileLine(const std::string& path)
{
    if (path.empty()) {
        return std::string();
    }
    const size_t separator = path.find_last_of('/');
    if (separator == std::string::npos) {
        return path;
    }
    return "File: " + path.substr(separator + 1);
}

std::string JobStatusLine(const TranscodeJob& job)
{
    if (job.failed) {
        return "Status: Failed";
    }
    if (job.progress == 0) {
        return "Status: Pending";
    }
    if (job.progress == 1000) {
        return job.withoutSound ? "Status: Complete (without sound)" : "Status: Complete";
    }
    return "Status: " + FormatProgress(job.progress);
}

std::string FormatProgress(uint32_t progress)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u%s", progress / 10, progress % 10, "%");
    return text;
}
