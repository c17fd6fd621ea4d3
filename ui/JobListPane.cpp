/*
 * Draws the job pane: a grey panel with one card for each job that fits, starting at
 * firstVisibleJob, or a heading and text when there are no jobs. Each card shows an output line, a
 * status line, a progress bar while running, a failure reason when failed, and a round button.
 * Buttons are made once for each row slot the pane's height allows and are rebuilt whenever the
 * bounds change. Window messages go first to the buttons of visible rows, then a left press on a
 * card counts toward a double-click. The free functions at the end build the card, tooltip and
 * button texts from a job.
 */
#include "ui/JobListPane.h"

#include "platform/media/AVUtils.h"
#include "platform/window/WindowApi.h"
#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobList.h"
#include "ui/D2DManager.h"
#include "ui/ErrnoPhrase.h"
#include "ui/RoundButton.h"
#include "util/Utils.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

const QColor kPaneBackground(169, 169, 169);
const QColor kRowBackground(245, 245, 245);
const QColor kText(0, 0, 0);
const QColor kFailureText(160, 0, 0);
const QColor kBarTrack(210, 210, 210);
const QColor kBarFill(46, 139, 87);
constexpr uint16_t kRemovePicture = 156;
constexpr uint32_t kRowInsetDips = 3;
constexpr uint32_t kRowHeightDips = 48;
constexpr uint32_t kRowButtonDips = 18;
constexpr uint32_t kRowButtonPictureDips = 14;
constexpr uint32_t kBarHeightDips = 8;
constexpr uint32_t kBarGapDips = 6;
// The reason of a failed save is the card's third line, smaller than the two above it.
constexpr qreal kReasonFontShare = 0.85;

// Progress is in tenths of a percent, 0 to 1000, so pending (0) and complete (1000) jobs are not
// running.
bool IsRunning(const TranscodeJob& job)
{
    return !job.failed && job.progress > 0 && job.progress < 1000;
}

// For example, "movie.mp4" gives ".", "/movie.mp4" gives "/", and "/a/b.mp4" gives "/a".
std::string FolderOf(const std::string& path)
{
    const size_t separator = path.find_last_of('/');
    if (separator == std::string::npos) {
        return ".";
    }
    return separator == 0 ? "/" : path.substr(0, separator);
}

// A text in the user's language.
QString Tr(const char* text)
{
    return QCoreApplication::translate("Pivora", text);
}

// The default folder opener; when no program opens the folder, it only logs.
void OpenFolderOnDesktop(const std::string& folder)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(folder))))) {
        LogMessage("JobListPane: no program opened the folder %s\n", folder.c_str());
    }
}

} // namespace

JobListPane::JobListPane(HWND parentWindow, float x, float y, float width, float height, TranscodeJobList* jobList)
    : parentWindow(parentWindow), x(x), y(y), width(width), height(height), jobList(jobList),
      folderOpener(OpenFolderOnDesktop)
{
    MakeRowButtons();
}

JobListPane::~JobListPane() = default;

void JobListPane::MakeRowButtons()
{
    // The capacity is how many inset-plus-row pitches fit below the top inset, and it is never
    // less than 1. At a 1:1 scale, a 200-pixel pane has a pitch of 51 and (200 − 3) / 51 = 3.86,
    // so 3 slots.
    const float rowPitch = ToPixelsY(kRowInsetDips) + ToPixelsX(kRowHeightDips);
    const auto capacity =
        std::max<uint32_t>(1, static_cast<uint32_t>((height - ToPixelsY(kRowInsetDips)) / rowPitch));
    // Each button captures a slot index, not a job; OnRowButton adds firstVisibleJob when it is
    // pressed, so scrolling needs no rebuild.
    rowButtons.clear();
    rowButtons.reserve(capacity);
    for (uint32_t row = 0; row < capacity; ++row) {
        const QRectF rowRect = RowRect(row);
        const float buttonWidth = ToPixelsX(kRowButtonDips);
        rowButtons.push_back(std::make_unique<RoundButton>(
            parentWindow, static_cast<float>(rowRect.right()) - buttonWidth - ToPixelsX(kRowInsetDips),
            static_cast<float>(rowRect.top()) + ToPixelsX(kRowInsetDips), buttonWidth, ToPixelsY(kRowButtonDips),
            [this, row] { OnRowButton(row); }, ToPixelsY(kRowButtonPictureDips), true, kRemovePicture));
    }
}

void JobListPane::SetBounds(const QRectF& bounds)
{
    x = static_cast<float>(bounds.x());
    y = static_cast<float>(bounds.y());
    width = static_cast<float>(bounds.width());
    height = static_cast<float>(bounds.height());
    // The slot count and the button places both depend on the size, so the buttons are made again.
    MakeRowButtons();
}

void JobListPane::SetFolderOpener(std::function<void(const std::string& folder)> opener)
{
    folderOpener = std::move(opener);
}

QRectF JobListPane::RowRect(uint32_t row) const
{
    const float mX = ToPixelsX(kRowInsetDips);
    const float mY = ToPixelsY(kRowInsetDips);
    const float rowHeight = ToPixelsX(kRowHeightDips);
    const float left = x + mX;
    const float right = left + width - 2 * mY;
    // Each row sits one inset below the one above it. Row 0 starts at y + inset, and row 1 at y +
    // 2 × inset + rowHeight.
    const float top = y + static_cast<float>(row + 1) * mY + static_cast<float>(row) * rowHeight;
    return QRectF(QPointF(left, top), QPointF(right, top + rowHeight));
}

QRectF JobListPane::TextRect(uint32_t row) const
{
    const float mX = ToPixelsX(kRowInsetDips);
    const float mY = ToPixelsY(kRowInsetDips);
    const QRectF rowRect = RowRect(row);
    // The text area is inset twice the margin inside the card, and the right side leaves room for
    // the button.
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
    // Jobs can be removed while the pane is scrolled, so a first job past the end shows nothing.
    if (firstVisibleJob >= count) {
        return 0;
    }
    // With 10 jobs, first 8 and 3 slots, this gives min(11, 10) − 8 = 2.
    return std::min(firstVisibleJob + RowCapacity(), count) - firstVisibleJob;
}

// Returns a slot index relative to firstVisibleJob, or -1 outside every visible card, including
// the gaps between cards.
int JobListPane::RowAt(float pointX, float pointY) const
{
    const uint32_t visible = VisibleRowCount();
    for (uint32_t row = 0; row < visible; ++row) {
        if (RowRect(row).contains(QPointF(pointX, pointY))) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

bool JobListPane::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const uint32_t visible = VisibleRowCount();
    // Buttons are asked first, so a press on a card's button is not also taken as a press on the
    // card. Slots past the last job get no messages.
    for (uint32_t row = 0; row < visible; ++row) {
        if (rowButtons[row]->HandleMessage(hwnd, msg, wParam, lParam)) {
            return true;
        }
    }
    if (msg == WM_LBUTTONDOWN) {
        const int row = RowAt(static_cast<float>(GetXLParam(lParam)), static_cast<float>(GetYLParam(lParam)));
        if (row >= 0) {
            OnRowPressed(row);
            return true;
        }
    }
    return false;
}

void JobListPane::OnRowPressed(int row)
{
    // Two presses on one card within the desktop's double-click time make a double-click.
    const auto now = std::chrono::steady_clock::now();
    // A second press on the same slot within the interval is a double-click. Resetting to -1 makes
    // a third press start a new pair. With a 400 ms interval, presses at 0, 300 and 600 ms give
    // one double-click, at 300.
    const bool doubleClick = row == lastPressedRow &&
                             now - lastPressTime <= std::chrono::milliseconds(QApplication::doubleClickInterval());
    lastPressedRow = doubleClick ? -1 : row;
    lastPressTime = now;
    if (!doubleClick) {
        return;
    }
    const TranscodeJob* job = nullptr;
    // The job is looked up from the slot and the scroll position at the time of the second press.
    if (FAILED(jobList->GetJob(firstVisibleJob + static_cast<uint32_t>(row), &job)) || job == nullptr) {
        return;
    }
    // Only a finished job that did not fail opens its folder, and only when an opener is set.
    if (job->progress == 1000 && !job->failed && folderOpener) {
        folderOpener(FolderOf(job->outputPath));
    }
}

void JobListPane::OnRowButton(uint32_t row)
{
    // A job gone in the meantime is reported by the job list itself.
    jobList->RemoveOrCancelJob(firstVisibleJob + row);
}

std::string JobListPane::ToolTipAt(float pointX, float pointY) const
{
    const int row = RowAt(pointX, pointY);
    const TranscodeJob* job = nullptr;
    if (row < 0 || FAILED(jobList->GetJob(firstVisibleJob + static_cast<uint32_t>(row), &job)) || job == nullptr) {
        return {};
    }
    // Over the card's button, the tooltip is the button's action. Elsewhere it is both paths, then
    // the failure reason or, for a finished job, the double-click hint.
    if (rowButtons[static_cast<size_t>(row)]->Rect().contains(QPointF(pointX, pointY))) {
        return JobButtonText(*job);
    }
    std::string text = job->inputPath + "\n→ " + job->outputPath;
    const std::string reason = JobFailureText(*job);
    if (!reason.empty()) {
        text += "\n" + reason;
    } else if (job->progress == 1000) {
        text += "\n" + QCoreApplication::translate("Pivora", "Double-click to open its folder").toStdString();
    }
    return text;
}

void JobListPane::Paint(QPainter& renderTarget)
{
    renderTarget.fillRect(Bounds(), kPaneBackground);
    const uint32_t count = JobCount();
    if (count == 0) {
        const QRectF textRect = Bounds().adjusted(ToPixelsX(12), ToPixelsY(12), -ToPixelsX(12), -ToPixelsY(12));
        renderTarget.save();
        QFont heading = GetTextFormat();
        heading.setBold(true);
        renderTarget.setFont(heading);
        renderTarget.setPen(kText);
        const QFontMetricsF metrics(heading, renderTarget.device());
        renderTarget.drawText(QPointF(textRect.left(), textRect.top() + metrics.ascent()), Tr(kEmptyHeading));
        renderTarget.setFont(GetTextFormat());
        // The body text starts one and a half heading lines below the top and wraps inside the
        // inset area.
        renderTarget.drawText(textRect.adjusted(0, metrics.lineSpacing() * 1.5, 0, 0),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Tr(kEmptyText));
        renderTarget.restore();
        return;
    }
    const uint32_t end = std::min(firstVisibleJob + RowCapacity(), count);
    for (uint32_t row = 0; firstVisibleJob + row < end; ++row) {
        const TranscodeJob* job = nullptr;
        const HRESULT hr = jobList->GetJob(firstVisibleJob + row, &job);
        // The first job the list will not hand out stops the loop, and later cards stay unpainted.
        if (FAILED(hr)) {
            LOG_HR_FAILED(hr);
            break;
        }
        PaintCard(renderTarget, row, *job);
    }
}

void JobListPane::PaintCard(QPainter& renderTarget, uint32_t row, const TranscodeJob& job)
{
    renderTarget.fillRect(RowRect(row), kRowBackground);
    const QRectF text = TextRect(row);
    const QFont& font = GetTextFormat();
    const QFontMetricsF metrics(font, renderTarget.device());
    QFont reasonFont = font;
    // The reason font is 85% of the card font's pixel size and never below 1.
    reasonFont.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * kReasonFontShare)));
    const QFontMetricsF reasonMetrics(reasonFont, renderTarget.device());

    const std::string reason = JobFailureText(job);
    // The two lines, plus the reason line when there is one, form a block that is centred
    // vertically in the text area.
    const qreal blockHeight = metrics.lineSpacing() * 2 + (reason.empty() ? 0.0 : reasonMetrics.lineSpacing());
    const qreal top = text.top() + (text.height() - blockHeight) / 2.0;

    renderTarget.save();
    renderTarget.setFont(font);
    renderTarget.setPen(kText);
    // Long names lose their middle: the start and the extension both say which movie it is.
    const QString fileLine =
        metrics.elidedText(QString::fromStdString(JobOutputLine(job)), Qt::ElideMiddle, text.width());
    renderTarget.drawText(QPointF(text.left(), top + metrics.ascent()), fileLine);
    const QString status =
        metrics.elidedText(QString::fromStdString(JobStatusLine(job)), Qt::ElideRight, text.width());
    const qreal statusBaseline = top + metrics.lineSpacing() + metrics.ascent();
    renderTarget.drawText(QPointF(text.left(), statusBaseline), status);

    if (IsRunning(job)) {
        // The bar starts after the drawn status text plus a gap and is centred on the status line.
        // It is drawn only when more than its own height of width is left.
        const qreal barLeft = text.left() + metrics.horizontalAdvance(status) + ToPixelsX(kBarGapDips);
        const qreal barHeight = ToPixelsY(kBarHeightDips);
        const qreal barTop = top + metrics.lineSpacing() + (metrics.lineSpacing() - barHeight) / 2.0;
        if (text.right() - barLeft > barHeight) {
            const QRectF track(barLeft, barTop, text.right() - barLeft, barHeight);
            renderTarget.fillRect(track, kBarTrack);
            // The fill is the share of progress: 250 fills a quarter of the track.
            renderTarget.fillRect(QRectF(track.left(), track.top(), track.width() * job.progress / 1000.0, barHeight),
                                  kBarFill);
        }
    }
    if (!reason.empty()) {
        renderTarget.setFont(reasonFont);
        renderTarget.setPen(kFailureText);
        const QString shown =
            reasonMetrics.elidedText(QString::fromStdString(reason), Qt::ElideRight, text.width());
        renderTarget.drawText(QPointF(text.left(), top + metrics.lineSpacing() * 2 + reasonMetrics.ascent()), shown);
    }
    renderTarget.restore();

    RoundButton& button = *rowButtons[row];
    // The button shows a stop square exactly when the job is running, matching JobButtonText.
    button.SetStopSquare(IsRunning(job));
    button.Paint(renderTarget);
}

std::string JobFileLine(const std::string& path)
{
    // An empty path gives an empty line, and a path with no slash is returned as it is, with no
    // "File:" prefix.
    if (path.empty()) {
        return std::string();
    }
    const size_t separator = path.find_last_of('/');
    if (separator == std::string::npos) {
        return path;
    }
    return QCoreApplication::translate("Pivora", "File: %1")
        .arg(QString::fromStdString(path.substr(separator + 1)))
        .toStdString();
}

std::string JobOutputLine(const TranscodeJob& job)
{
    const auto name = [](const std::string& path) {
        const size_t separator = path.find_last_of('/');
        return separator == std::string::npos ? path : path.substr(separator + 1);
    };
    // The turn names are only marked for translation here; they are translated when looked up
    // below.
    const char* turns[] = {
        QT_TRANSLATE_NOOP("Pivora", "as shown"),
        QT_TRANSLATE_NOOP("Pivora", "90° clockwise"),
        QT_TRANSLATE_NOOP("Pivora", "180°"),
        QT_TRANSLATE_NOOP("Pivora", "90° anti-clockwise"),
    };
    // The rotation is folded into 0–3 even when negative: −1 gives ((−1 % 4) + 4) % 4 = 3, "90°
    // anti-clockwise".
    const QString turn = QCoreApplication::translate("Pivora", turns[((job.rotation % 4) + 4) % 4]);
    return QCoreApplication::translate("Pivora", "%1 → %2, %3")
        .arg(QFile::decodeName(QByteArray::fromStdString(name(job.inputPath))),
             QFile::decodeName(QByteArray::fromStdString(name(job.outputPath))), turn)
        .toStdString();
}

std::string JobStatusLine(const TranscodeJob& job)
{
    // Failure is checked before progress, so a failed job reads "Failed" at any progress. 425
    // reads "Status: 42.5%".
    if (job.failed) {
        return QCoreApplication::translate("Pivora", "Status: Failed").toStdString();
    }
    if (job.progress == 0) {
        return QCoreApplication::translate("Pivora", "Status: Pending").toStdString();
    }
    if (job.progress == 1000) {
        return Tr(job.withoutSound ? QT_TRANSLATE_NOOP("Pivora", "Status: Complete (without sound)")
                                   : QT_TRANSLATE_NOOP("Pivora", "Status: Complete"))
            .toStdString();
    }
    return QCoreApplication::translate("Pivora", "Status: %1")
        .arg(QString::fromStdString(FormatProgress(job.progress)))
        .toStdString();
}

std::string JobButtonText(const TranscodeJob& job)
{
    return Tr(IsRunning(job) ? QT_TRANSLATE_NOOP("Pivora", "Stop this save")
                             : QT_TRANSLATE_NOOP("Pivora", "Remove from the list"))
        .toStdString();
}

std::string JobFailureText(const TranscodeJob& job)
{
    // A job that has not failed has no reason, which is what PaintCard and ToolTipAt test for.
    if (!job.failed) {
        return {};
    }
    const std::string folder = FolderOf(job.outputPath);
    const int error = ErrnoFromHResult(job.failure);
    // A full disk or quota is named as such without naming a file.
    if (error == ENOSPC || error == EDQUOT) {
        return QCoreApplication::translate("Pivora", "The disk is full").toStdString();
    }
    if (error != 0) {
        // The worker's code does not say which file it was about; a movie that
        // can still be read points at the copy.
        if (::access(job.inputPath.c_str(), R_OK) != 0) {
            // errno is read right after access, before another call can change it.
            const std::string why = ErrnoPhrase(errno);
            return QCoreApplication::translate("Pivora", "The movie could not be read: %1")
                .arg(QString::fromStdString(why))
                .toStdString();
        }
        return QCoreApplication::translate("Pivora", "Cannot write to %1: %2")
            .arg(QString::fromStdString(folder), QString::fromStdString(ErrnoPhrase(error)))
            .toStdString();
    }
    // Codes that are not errno codes are tried as media library errors; E_FAIL and unknown errors
    // fall through to the raw code.
    const int averror = AVErrorFromHResult(job.failure);
    if (job.failure != E_FAIL && averror != AVERROR_UNKNOWN) {
        return QCoreApplication::translate("Pivora", "The movie could not be read: %1")
            .arg(QString::fromStdString(AVErrorText(averror)))
            .toStdString();
    }
    char code[16];
    // "0x" plus 8 hex digits plus the terminator fits in 16 bytes.
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(job.failure));
    return QCoreApplication::translate("Pivora", "The copy could not be made (error %1)").arg(code).toStdString();
}

std::string FormatProgress(uint32_t progress)
{
    char text[16];
    // For example, 1000 gives "100.0%" and 7 gives "0.7%". The longest value, 429496729.5%, still
    // fits in 16 bytes.
    std::snprintf(text, sizeof text, "%u.%u%s", progress / 10, progress % 10, "%");
    return text;
}
