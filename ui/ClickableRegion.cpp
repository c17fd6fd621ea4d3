/*
 * Turns mouse messages into hover, press and click for one rectangle: HandleMessage updates the
 * flags and needsRepaint on each message and runs onClick when the button goes up inside after
 * going down inside; Click runs onClick without the pointer.
 */
#include "ui/ClickableRegion.h"

#include <utility>

ClickableRegion::ClickableRegion(float x, float y, float width, float height, std::function<void()> onClick)
    : x(x), y(y), width(width), height(height), onClick(std::move(onClick))
{
}

bool ClickableRegion::Contains(int pointX, int pointY) const
{
    // Coordinates below zero count as outside before the float compare; with x = 0 and width = 10,
    // points 0 through 10 are all inside.
    if (pointX < 0 || pointY < 0) {
        return false;
    }
    const float px = static_cast<float>(pointX);
    const float py = static_cast<float>(pointY);
    return px >= x && px <= x + width && py >= y && py <= y + height;
}

bool ClickableRegion::HandleMessage(HWND, UINT msg, WPARAM, LPARAM lParam)
{
    // Reset first, so NeedsRepaint speaks only of this call.
    needsRepaint = false;
    if (!enabled) {
        return false;
    }
    const bool inside = Contains(GetXLParam(lParam), GetYLParam(lParam));

    switch (msg) {
    case WM_MOUSEMOVE:
        if (inside) {
            needsRepaint = !hovering;
            hovering = true;
            return true;
        }
        needsRepaint = hovering;
        hovering = false;
        pressed = false;
        return false;

    case WM_LBUTTONDOWN:
        if (inside) {
            pressed = true;
            return true;
        }
        return false;

    case WM_LBUTTONUP:
        // Only a release after a press inside clicks; a move outside clears pressed, so dragging
        // out and back in does nothing.
        if (inside && pressed) {
            hovering = false;
            pressed = false;
            needsRepaint = true;
            if (onClick) {
                onClick();
            }
            return true;
        }
        pressed = false;
        return false;

    default:
        return false;
    }
}

bool ClickableRegion::Click()
{
    if (!enabled || !onClick) {
        return false;
    }
    onClick();
    return true;
}

void ClickableRegion::SetEnabled(bool enable)
{
    enabled = enable;
    if (!enable) {
        hovering = false;
        pressed = false;
    }
}

void ClickableRegion::SetRect(float newX, float newY, float newWidth, float newHeight)
{
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
}
