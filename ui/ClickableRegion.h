#pragma once
// A rectangle of the main window that turns mouse messages into hover, press
// and click. Window thread only.

#include "platform/window/EventHandler.h"

#include <functional>

class ClickableRegion : public EventHandler {
public:
    ClickableRegion(float x, float y, float width, float height, std::function<void()> onClick);
    ~ClickableRegion() override = default;
    ClickableRegion(const ClickableRegion&) = delete;
    ClickableRegion& operator=(const ClickableRegion&) = delete;

    // Mouse moves, button down and up; true when the message was for this region.
    // onClick runs inside, synchronously, when a click completes.
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // A click without the pointer (the keyboard, assistive technology): runs
    // onClick when enabled; true when it ran.
    bool Click();

    // Disabling forgets hover and press; enabling restores neither.
    void SetEnabled(bool enable);

    // Moves the region; hover and press are kept.
    void SetRect(float newX, float newY, float newWidth, float newHeight);

    bool IsHovering() const { return hovering; }
    bool IsPressed() const { return pressed; }
    bool IsEnabled() const { return enabled; }
    // Whether the last HandleMessage changed the look.
    bool NeedsRepaint() const { return needsRepaint; }

private:
    // Both edges belong to the region; negative coordinates never do.
    bool Contains(int pointX, int pointY) const;

    float x;
    float y;
    float width;
    float height;
    std::function<void()> onClick;
    bool hovering = false;
    bool pressed = false;
    bool needsRepaint = false;
    bool enabled = true;
};
