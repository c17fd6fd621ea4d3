/*
 * Keeps a Qt vertical scroll bar and the pane's first visible job in step. The control's own
 * actions are sent to the main window as WM_VSCROLL and come back through HandleMessage to
 * OnScroll, which works out the new position, lets the control clamp it, and hands it to
 * FollowControl to store in the pane and invalidate the pane's rectangle. UpdateRange refits the
 * range to the job count and the pane's rows on WM_SIZE, on a job-list change and from
 * SetGeometry. A wheel turn over the pane becomes one line step.
 */
#include "ui/JobListScrollBar.h"

#include "platform/window/MessageWindow.h"
#include "platform/window/WindowApi.h"
#include "ui/JobListPane.h"
#include "util/Utils.h"

#include <QAbstractSlider>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

JobListScrollBar::JobListScrollBar(HWND parentWindow, JobListPane* pane, float x, float y, float width, float height)
    : parentWindow(parentWindow), pane(pane), x(x), y(y), width(width), height(height)
{
    // Starts empty and disabled; the real range and enabled state come only with the first
    // UpdateRange.
    control = new QScrollBar(Qt::Vertical, parentWindow);
    control->setGeometry(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                         static_cast<int>(height));
    control->setSingleStep(1);
    control->setPageStep(static_cast<int>(pane->RowCapacity()));
    control->setRange(0, 0);
    control->setEnabled(false);
    control->setTracking(true);
    QObject::connect(control, &QAbstractSlider::actionTriggered, control,
                     [this](int action) { OnControlAction(action); });
    // Ends a drag in the platform's order; OnScroll changes nothing for either code, since the
    // thumb position was already taken while tracking.
    QObject::connect(control, &QAbstractSlider::sliderReleased, control, [this] {
        SendMessage(this->parentWindow, WM_VSCROLL, SB_THUMBPOSITION, 0);
        SendMessage(this->parentWindow, WM_VSCROLL, SB_ENDSCROLL, 0);
    });
    control->setVisible(pane->JobCount() > 0);
}

// The QPointer is null once the parent widget has deleted the control, and deleting null does
// nothing.
JobListScrollBar::~JobListScrollBar()
{
    // The main window's widget deletes its children when it goes first.
    delete control.data();
}

uint32_t JobListScrollBar::JobPanePos() const { return pane->FirstVisibleJob(); }

bool JobListScrollBar::HandleMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
    case MSG_JOB_LIST_CHANGED:
        UpdateRange();
        return true;
    case WM_VSCROLL:
        OnScroll(wParam);
        return true;
    case WM_MOUSEWHEEL:
        // False when the pointer is not over the pane, so the wheel is left to other handlers.
        return OnMouseWheel(wParam, lParam);
    default:
        return false;
    }
}

void JobListScrollBar::OnControlAction(int action)
{
    uint16_t code = SB_ENDSCROLL;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    // Actions with no scroll code (such as SliderNoAction) send nothing.
    default: return;
    }
    // The control has already moved its slider for the action; the position
    // OnScroll settles on is the one that stays.
    SendMessage(parentWindow, WM_VSCROLL, code, 0);
    // The control applies its own step after this signal; pinning the slider to the value OnScroll
    // settled on keeps the step from being applied twice.
    control->setSliderPosition(control->value());
}

void JobListScrollBar::FollowControl(int position)
{
    // A negative position counts as 0, and an unchanged one returns early so no needless repaint
    // is asked for.
    const auto newPosition = static_cast<uint32_t>(std::max(0, position));
    if (newPosition == pane->FirstVisibleJob()) {
        return;
    }
    pane->SetFirstVisibleJob(newPosition);
    const QRectF bounds = pane->Bounds();
    // Floor and ceil widen the rectangle to whole pixels: left 10.5 becomes 10, right 200.2
    // becomes 201.
    const RECT paneRect{static_cast<int32_t>(std::floor(bounds.left())), static_cast<int32_t>(std::floor(bounds.top())),
                        static_cast<int32_t>(std::ceil(bounds.right())),
                        static_cast<int32_t>(std::ceil(bounds.bottom()))};
    InvalidateRect(parentWindow, &paneRect);
}

void JobListScrollBar::ShowJob(uint32_t index)
{
    const uint32_t first = pane->FirstVisibleJob();
    const uint32_t rows = pane->RowCapacity();
    // With first 3 and 7 rows (jobs 3 to 9 shown), index 12 gives 12 − 7 + 1 = 6 (jobs 6 to 12);
    // index 1 gives 1; index 5 keeps 3.
    uint32_t wanted = first;
    if (index < first) {
        wanted = index;
    } else if (index >= first + rows) {
        wanted = index - rows + 1;
    }
    if (wanted == first) {
        return;
    }
    control->setValue(static_cast<int>(std::min<uint32_t>(wanted, INT32_MAX)));
    // setValue clamps to the range, so the value is read back rather than `wanted` being used.
    FollowControl(control->value());
    control->repaint();
}

void JobListScrollBar::SetGeometry(const QRectF& rect)
{
    x = static_cast<float>(rect.x());
    y = static_cast<float>(rect.y());
    width = static_cast<float>(rect.width());
    height = static_cast<float>(rect.height());
    control->setGeometry(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                         static_cast<int>(height));
    UpdateRange();
}

void JobListScrollBar::UpdateRange()
{
    const int count = static_cast<int>(std::min<uint32_t>(pane->JobCount(), INT32_MAX));
    const int page = static_cast<int>(pane->RowCapacity());
    control->setPageStep(page);
    // With 10 jobs and 7 rows the range is 0 to 3; with 7 or fewer it is 0 to 0.
    control->setRange(0, std::max(0, count - page));
    // Re-clamps the pane's top row after jobs are removed: were it 3 and the range drops to 0 to
    // 1, the value becomes 1 and FollowControl moves the pane.
    control->setValue(static_cast<int>(std::min<uint32_t>(pane->FirstVisibleJob(), INT32_MAX)));
    control->setEnabled(count > page);
    control->setVisible(count > 0);
    FollowControl(control->value());
    control->repaint();
}

void JobListScrollBar::OnScroll(WPARAM wParam)
{
    const int action = LoWord(wParam);
    if (action == SB_ENDSCROLL) {
        return;
    }
    const int oldPosition = control->value();
    LogMessage("OnScroll before action=%d pos=%d JobPanePos()=%d\n", action, oldPosition,
               static_cast<int>(JobPanePos()));

    int newPosition = oldPosition;
    switch (action) {
    case SB_LINEUP: newPosition = oldPosition - 1; break;
    case SB_LINEDOWN: newPosition = oldPosition + 1; break;
    case SB_PAGEUP: newPosition = oldPosition - control->pageStep(); break;
    case SB_PAGEDOWN: newPosition = oldPosition + control->pageStep(); break;
    // The control has already moved its slider for the drag; the value follows it here.
    case SB_THUMBTRACK: newPosition = control->sliderPosition(); break;
    case SB_TOP: newPosition = control->minimum(); break;
    case SB_BOTTOM: newPosition = control->maximum(); break;
    // SB_THUMBPOSITION lands here and leaves the position unchanged.
    default: break;
    }

    if (newPosition != oldPosition) {
        control->setValue(newPosition);
        // The clamped value: LINEUP at 0 asks for −1 and stays at 0, and FollowControl then
        // returns early.
        newPosition = control->value();
        FollowControl(newPosition);
        control->repaint();
    }
    LogMessage("OnScroll after  action=%d delta=%d pos=%d si.nPos=%d JobPanePos()=%d\n", action,
               newPosition - oldPosition, oldPosition, newPosition, static_cast<int>(JobPanePos()));
}

bool JobListScrollBar::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // The wheel message's point is in screen coordinates; it is turned to client ones before
    // testing against the pane.
    POINT point{GetXLParam(lParam), GetYLParam(lParam)};
    if (!ScreenToClient(parentWindow, &point)) {
        return false;
    }
    if (!pane->Contains(static_cast<float>(point.x), static_cast<float>(point.y))) {
        return false;
    }
    const auto delta = static_cast<int16_t>(HiWord(wParam));
    // One row per message, whatever the size of the turn; a positive delta scrolls up.
    SendMessage(parentWindow, WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    return true;
}
