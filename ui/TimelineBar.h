#pragma once
// The timeline under the preview: a thin track across the preview's width,
// filled up to the position, with a round knob there, and the time as
// "0:12 / 1:03" at its right end (hours when the movie has them). A click
// jumps, a drag scrubs: the owner hears where, and when the drag starts and
// ends. Shows nothing and takes no clicks while it has no movie (a length of
// 0). Window thread only.

#include "platform/window/EventHandler.h"
#include "platform/window/Paintable.h"

#include <QRectF>

#include <cstdint>
#include <functional>
#include <string>

class TimelineBar : public EventHandler, public Paintable {
public:
    struct Callbacks {
        std::function<void()> onScrubStart;
        // The time (100-ns) under the pointer: on the press and at each move while held.
        std::function<void(int64_t time)> onSeek;
        // After the release's last onSeek.
        std::function<void()> onScrubEnd;
    };

    // `rect` in pixels of `ownerWindow`, which the bar asks to repaint.
    TimelineBar(HWND ownerWindow, const QRectF& rect, Callbacks callbacks);
    ~TimelineBar() override = default;
    TimelineBar(const TimelineBar&) = delete;
    TimelineBar& operator=(const TimelineBar&) = delete;

    // Press, moves while held and release; the press only within the bar.
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Paint(QPainter& renderTarget) override;

    void SetRect(const QRectF& rect);
    // What the bar shows (100-ns); asks for a repaint of the bar when that changes on screen.
    void SetTimes(int64_t position, int64_t duration);

    QRectF Rect() const { return rect; }
    // The part of the bar whose width stands for the movie's length.
    QRectF TrackRect() const;
    int64_t Position() const { return position; }
    int64_t Duration() const { return duration; }
    bool IsDragging() const { return dragging; }
    // The time under pixel column `x`, within the movie.
    int64_t TimeAt(int x) const;

    // "m:ss / m:ss", or "h:mm:ss / h:mm:ss" when the movie is an hour or longer.
    static std::string FormatTimes(int64_t position, int64_t duration);

private:
    void RepaintBar();
    // Width of the time text for the current length, with its gap from the track.
    float TextColumnWidth() const;

    HWND ownerWindow;
    QRectF rect;
    Callbacks callbacks;
    int64_t position = 0;
    int64_t duration = 0;
    bool dragging = false;
    std::string shownText;
    float textColumnWidth = 0;
};
