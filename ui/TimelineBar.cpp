/*
 * Draws and drives the preview's timeline bar from stored position and length. SetTimes keeps
 * those values, re-measures the text column when the length changes, and invalidates the bar only
 * when the knob's pixel column or the text changes. Paint and TimeAt both take their geometry from
 * TrackRect, so where the knob is drawn and where a click lands always agree. HandleMessage turns
 * a press inside the bar into a drag, and maps the press, each move and the release through TimeAt
 * to onSeek calls that sit between onScrubStart and onScrubEnd.
 */
#include "ui/TimelineBar.h"

#include "platform/window/WindowApi.h"
#include "ui/D2DManager.h"
#include "util/MediaTime.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Device-independent units.
constexpr uint32_t kTrackThicknessUnits = 6;
constexpr uint32_t kKnobUnits = 12;
constexpr uint32_t kTextGapUnits = 8;

// The buttons' lavender face and black outline for the knob; the played part
// in a blue that stands out from the grey window.
const QColor kTrackEmpty(245, 245, 245);
const QColor kTrackOutline(169, 169, 169);
const QColor kTrackPlayed(70, 130, 180);
const QColor kKnobFace(230, 230, 250);
const QColor kKnobOutline(0, 0, 0);
const QColor kText(0, 0, 0);

// Negative times count as 0 and are cut to whole seconds; with hours 3725 s reads 1:02:05, without
// them 62:05, since the minutes then do not wrap at 60.
std::string FormatTime(int64_t time, bool hours)
{
    const int64_t seconds = std::max<int64_t>(time, 0) / kTicksPerSecond;
    char text[32];
    if (hours) {
        std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof(text), "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

} // namespace

TimelineBar::TimelineBar(HWND ownerWindow, const QRectF& rect, Callbacks callbacks)
    : ownerWindow(ownerWindow), rect(rect), callbacks(std::move(callbacks))
{
}

std::string TimelineBar::FormatTimes(int64_t position, int64_t duration)
{
    // The length alone picks the shape, so both halves match: a length of exactly one hour shows
    // the position as 0:00:12 too.
    const bool hours = duration >= 3600 * kTicksPerSecond;
    return FormatTime(position, hours) + " / " + FormatTime(duration, hours);
}

float TimelineBar::TextColumnWidth() const
{
    // The widest text of this length, so the track does not move as digits change.
    std::string widest = FormatTimes(duration, duration);
    // Every digit becomes '0', so the measured width follows the text's pattern rather than the
    // digits on show.
    std::replace_if(widest.begin(), widest.end(), [](char c) { return c >= '0' && c <= '9'; }, '0');
    const QFontMetricsF metrics(GetTextFormat());
    return static_cast<float>(std::ceil(metrics.horizontalAdvance(QString::fromStdString(widest)))) +
           ToPixelsX(kTextGapUnits);
}

QRectF TimelineBar::TrackRect() const
{
    // Half a knob in from the left, so that the knob at 0 stays on the bar.
    const qreal inset = ToPixelsX(kKnobUnits) / 2.0;
    const qreal thickness = ToPixelsY(kTrackThicknessUnits);
    // Width left after the text column and half a knob on each side, never below 0: a 500 px bar,
    // a 120 px column and a 12 px knob give 368 px.
    const qreal width = std::max<qreal>(0.0, rect.width() - textColumnWidth - 2 * inset);
    return QRectF(rect.left() + inset, rect.center().y() - thickness / 2.0, width, thickness);
}

int64_t TimelineBar::TimeAt(int x) const
{
    const QRectF track = TrackRect();
    // With no length or no track width the time is 0, which also keeps the division below from
    // dividing by zero.
    if (duration <= 0 || track.width() <= 0) {
        return 0;
    }
    // Pointer positions left of the track give 0 and positions right of it give the length; for a
    // track starting at 10 with width 200, x = 110 and 60 s give 30 s.
    const double share = std::clamp((x - track.left()) / track.width(), 0.0, 1.0);
    return static_cast<int64_t>(std::llround(share * static_cast<double>(duration)));
}

bool TimelineBar::HandleMessage(HWND, UINT msg, WPARAM, LPARAM lParam)
{
    const int x = GetXLParam(lParam);
    const int y = GetYLParam(lParam);
    switch (msg) {
    case WM_LBUTTONDOWN:
        // A drag starts only with a movie and only inside the whole bar, text included; after
        // that, moves and the release are followed wherever the pointer is.
        if (duration <= 0 || !rect.contains(QPointF(x, y))) {
            return false;
        }
        dragging = true;
        if (callbacks.onScrubStart) {
            callbacks.onScrubStart();
        }
        if (callbacks.onSeek) {
            callbacks.onSeek(TimeAt(x));
        }
        return true;
    case WM_MOUSEMOVE:
        if (!dragging) {
            return false;
        }
        if (callbacks.onSeek) {
            callbacks.onSeek(TimeAt(x));
        }
        return true;
    case WM_LBUTTONUP:
        if (!dragging) {
            return false;
        }
        // Cleared before the callbacks, so IsDragging already reads false while the release's
        // onSeek and onScrubEnd run.
        dragging = false;
        if (callbacks.onSeek) {
            callbacks.onSeek(TimeAt(x));
        }
        if (callbacks.onScrubEnd) {
            callbacks.onScrubEnd();
        }
        return true;
    default:
        return false;
    }
}

void TimelineBar::SetRect(const QRectF& newRect)
{
    rect = newRect;
    RepaintBar();
}

void TimelineBar::SetTimes(int64_t newPosition, int64_t newDuration)
{
    const std::string text = newDuration > 0 ? FormatTimes(newPosition, newDuration) : std::string();
    const bool lengthChanged = newDuration != duration;
    const QRectF track = TrackRect();
    const auto knobColumn = [&](int64_t at, int64_t length) {
        return length > 0 ? std::lround(track.width() * static_cast<double>(at) / static_cast<double>(length)) : -1L;
    };
    // Compares whole-pixel knob columns, with -1 standing for no length: on a 400 px track of a 60
    // s movie, 10.0 s and 10.1 s both give column 67, so unless the text changes nothing is
    // repainted.
    const bool moved = knobColumn(newPosition, newDuration) != knobColumn(position, duration);
    position = newPosition;
    duration = newDuration;
    if (lengthChanged) {
        textColumnWidth = newDuration > 0 ? TextColumnWidth() : 0.0f;
    }
    if (lengthChanged || moved || text != shownText) {
        shownText = text;
        RepaintBar();
    }
}

void TimelineBar::RepaintBar()
{
    const QRect area = rect.toAlignedRect();
    // RECT's right and bottom are exclusive while QRect's are inclusive, hence the +1;
    // toAlignedRect rounds outward so that fractional edges are covered.
    const RECT dirty {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    InvalidateRect(ownerWindow, &dirty);
}

void TimelineBar::Paint(QPainter& renderTarget)
{
    if (duration <= 0) {
        return;
    }
    renderTarget.save();
    renderTarget.resetTransform();
    renderTarget.setRenderHint(QPainter::Antialiasing, true);

    const QRectF track = TrackRect();
    // One outline pixel per 96 DPI, rounded up: 144 DPI gives 2.
    const qreal outlineWidth = std::ceil(DpiX() / 96.0f);
    const qreal radius = track.height() / 2.0;
    renderTarget.setPen(QPen(kTrackOutline, outlineWidth));
    renderTarget.setBrush(kTrackEmpty);
    renderTarget.drawRoundedRect(track, radius, radius);

    const double share = std::clamp(static_cast<double>(position) / static_cast<double>(duration), 0.0, 1.0);
    const qreal knobX = track.left() + track.width() * share;
    renderTarget.setPen(Qt::NoPen);
    renderTarget.setBrush(kTrackPlayed);
    // The played part runs from the track's left edge to the knob's centre, so it is empty at 0
    // and fills the track at the end.
    renderTarget.drawRoundedRect(QRectF(track.left(), track.top(), knobX - track.left(), track.height()), radius,
                                 radius);

    const qreal knob = ToPixelsY(kKnobUnits);
    renderTarget.setPen(QPen(kKnobOutline, outlineWidth));
    renderTarget.setBrush(kKnobFace);
    renderTarget.drawEllipse(QPointF(knobX, track.center().y()), knob / 2.0, knob / 2.0);

    const QRectF textRect(rect.right() - textColumnWidth + ToPixelsX(kTextGapUnits), rect.top(),
                          textColumnWidth - ToPixelsX(kTextGapUnits), rect.height());
    DrawFormattedText(renderTarget, shownText, textRect, kText);
    renderTarget.restore();
}
