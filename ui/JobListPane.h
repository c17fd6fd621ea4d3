#pragma once
// The list of save jobs at the right of the main window: as many rows as its
// height holds (seven at the smallest), each a card with the names of the
// movie and its copy and the turn, the job's status with a progress bar while
// it runs, and the reason when it failed. The card's button stops a running job (a square) or removes the job
// (an X). A double-click on a completed card opens the saved copy's folder.
// Empty, the pane says what it is for. It keeps no copy of the jobs: every
// paint reads the job list afresh. Window thread only.

#include "platform/window/EventHandler.h"
#include "platform/window/Paintable.h"

#include <QtGlobal>

#include <QRectF>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RoundButton;
class TranscodeJobList;
struct TranscodeJob;

class JobListPane : public EventHandler, public Paintable {
public:
    // Rows at the smallest height.
    static constexpr uint32_t kRowCount = 7;
    // The pane's text while it has no job.
    static constexpr char kEmptyHeading[] = QT_TRANSLATE_NOOP("Pivora", "Saved copies");
    static constexpr char kEmptyText[] =
        QT_TRANSLATE_NOOP("Pivora", "Turn a movie, then save it (Ctrl+S):\nits copy is made here.");

    // Geometry in pixels; `jobList` is not owned and outlives the pane.
    JobListPane(HWND parentWindow, float x, float y, float width, float height, TranscodeJobList* jobList);
    ~JobListPane() override;
    JobListPane(const JobListPane&) = delete;
    JobListPane& operator=(const JobListPane&) = delete;

    // Offers the message to the buttons of the rows that show a job, top row first.
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Paint(QPainter& renderTarget) override;

    // Removes, or cancels, the job shown in `row`.
    void OnRowButton(uint32_t row);

    // Moves and sizes the pane; the rows it holds follow its height.
    void SetBounds(const QRectF& bounds);
    // How many rows the pane's height holds, at least one.
    uint32_t RowCapacity() const { return static_cast<uint32_t>(rowButtons.size()); }

    // The text for the pointer resting at (pointX, pointY): a card's full
    // file path and, when it failed, the whole reason; empty elsewhere.
    std::string ToolTipAt(float pointX, float pointY) const;
    // Opens a folder for a double-click on a completed card; the desktop's file
    // manager unless replaced (tests).
    void SetFolderOpener(std::function<void(const std::string& folder)> opener);

    uint32_t JobCount() const;
    uint32_t VisibleRowCount() const;
    // Index of the job in the top row; set by the scroll bar alone.
    uint32_t FirstVisibleJob() const { return firstVisibleJob; }
    void SetFirstVisibleJob(uint32_t index) { firstVisibleJob = index; }

    // Edges included.
    bool Contains(float pointX, float pointY) const;
    QRectF Bounds() const { return QRectF(x, y, width, height); }
    QRectF RowRect(uint32_t row) const;
    QRectF TextRect(uint32_t row) const;
    const RoundButton& RowButton(uint32_t row) const { return *rowButtons.at(row); }

private:
    void MakeRowButtons();
    void PaintCard(QPainter& renderTarget, uint32_t row, const TranscodeJob& job);
    // The row under the point that shows a job, or -1.
    int RowAt(float pointX, float pointY) const;
    void OnRowPressed(int row);

    HWND parentWindow;
    float x;
    float y;
    float width;
    float height;
    TranscodeJobList* jobList;
    uint32_t firstVisibleJob = 0;
    std::vector<std::unique_ptr<RoundButton>> rowButtons;
    std::function<void(const std::string&)> folderOpener;
    // The last press on a card, to tell a double-click.
    int lastPressedRow = -1;
    std::chrono::steady_clock::time_point lastPressTime;
};

// "File: " and the file name, or the whole path when it has no folder; empty
// for an empty path.
std::string JobFileLine(const std::string& path);
// The first line of a row: what the job makes, "a.mp4 → a.rotated.mp4, 90°
// clockwise", so that two saves of one movie can be told apart.
std::string JobOutputLine(const TranscodeJob& job);
// The second line of a row: "Status: " and Failed, Pending, Complete or the percentage.
std::string JobStatusLine(const TranscodeJob& job);
// What the card's button does to the job: stop it while it runs, else remove it.
std::string JobButtonText(const TranscodeJob& job);
// Why a failed job failed, in plain words ("Cannot write to /x: permission
// denied", "The disk is full", "The movie could not be read: ..."); empty
// for a job that did not fail.
std::string JobFailureText(const TranscodeJob& job);
// Per mille as a percentage with one decimal: 457 gives "45.7%".
std::string FormatProgress(uint32_t progress);
