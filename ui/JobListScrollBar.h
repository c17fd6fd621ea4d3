#pragma once
// The vertical scroll bar beside the job list pane: chooses which job shows in
// the pane's top row. The pane's rows make a page; it greys out when every job
// fits and is hidden while there is no job. Window thread only.

#include "platform/window/EventHandler.h"

#include <QPointer>
#include <QRectF>
#include <QScrollBar>

class JobListPane;

// Scroll actions carried in WM_VSCROLL's low word.
constexpr uint16_t SB_LINEUP = 0;
constexpr uint16_t SB_LINEDOWN = 1;
constexpr uint16_t SB_PAGEUP = 2;
constexpr uint16_t SB_PAGEDOWN = 3;
constexpr uint16_t SB_THUMBPOSITION = 4;
constexpr uint16_t SB_THUMBTRACK = 5;
constexpr uint16_t SB_TOP = 6;
constexpr uint16_t SB_BOTTOM = 7;
constexpr uint16_t SB_ENDSCROLL = 8;

class JobListScrollBar : public EventHandler {
public:
    // Makes the scroll bar control, a child of the main window, at the rectangle
    // in pixels. The control reports its actions to the main window as WM_VSCROLL.
    JobListScrollBar(HWND parentWindow, JobListPane* pane, float x, float y, float width, float height);
    ~JobListScrollBar() override;
    JobListScrollBar(const JobListScrollBar&) = delete;
    JobListScrollBar& operator=(const JobListScrollBar&) = delete;

    // WM_SIZE and MSG_JOB_LIST_CHANGED re-read the job count, WM_VSCROLL scrolls,
    // WM_MOUSEWHEEL over the pane scrolls one row.
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    void UpdateRange();
    // Moves and sizes the control (pixels) and fits the range to the pane's rows.
    void SetGeometry(const QRectF& rect);
    void OnScroll(WPARAM wParam);
    bool OnMouseWheel(WPARAM wParam, LPARAM lParam);

    // Scrolls the least that brings the job at `index` into the pane.
    void ShowJob(uint32_t index);
    uint32_t JobPanePos() const;
    QScrollBar* Control() const { return control; }

private:
    // Reports an action of the control the way the control of the platform does.
    void OnControlAction(int action);
    // Stores the control's position in the pane and shows the change.
    void FollowControl(int position);

    HWND parentWindow;
    QPointer<QScrollBar> control;   // owned by the main window's widget as its child
    JobListPane* pane;
    float x;
    float y;
    float width;
    float height;
};
