#pragma once
// The list of save jobs at the right of the main window: seven rows at a time,
// each with the movie's file name, the job's status and an X button that
// removes the job or cancels it while it runs. It keeps no copy of the jobs:
// every paint reads the job list afresh. Window thread only.

#include "ui/EventHandler.h"
#include "ui/Paintable.h"

#include <QRectF>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RoundButton;
class TranscodeJobList;
struct TranscodeJob;

class JobListPane : public EventHandler, public Paintable {
public:
    static constexpr uint32_t kRowCount = 7;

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
    HWND parentWindow;
    float x;
    float y;
    float width;
    float height;
    TranscodeJobList* jobList;
    uint32_t firstVisibleJob = 0;
    std::vector<std::unique_ptr<RoundButton>> rowButtons;
};

// The first line of a row: "File: " and the file name, or the whole path when
// it has no folder; empty for an empty path.
std::string JobFileLine(const std::string& path);
// The second line of a row: "Status: " and Failed, Pending, Complete or the percentage.
std::string JobStatusLine(const TranscodeJob& job);
// Per mille as a percentage with one decimal: 457 gives "45.7%".
std::string FormatProgress(uint32_t progress);
