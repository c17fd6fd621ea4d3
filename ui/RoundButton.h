#pragma once
// A self-drawn button of the main window: a rounded face with an outline and a
// picture (or a stop square), lighter while the pointer is over it, greyed and
// faded when disabled.

#include "platform/window/EventHandler.h"
#include "platform/window/Paintable.h"
#include "ui/ClickableRegion.h"

#include <QRectF>

#include <cstdint>
#include <functional>
#include <string>

class RoundButton : public EventHandler, public Paintable {
public:
    // Geometry in pixels; the picture is the PNG resource `imageId`, drawn
    // `imageSize` pixels square in the middle of the button.
    RoundButton(HWND ownerWindow, float x, float y, float width, float height, std::function<void()> onClick,
                float imageSize, bool enabled, uint16_t imageId);
    ~RoundButton() override = default;
    RoundButton(const RoundButton&) = delete;
    RoundButton& operator=(const RoundButton&) = delete;

    // Asks for a repaint of the main window whenever the look changed.
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Paint(QPainter& renderTarget) override;

    void SetEnabled(bool enable);
    // Does what a click does, when enabled (Return on the focused button, a screen reader's press).
    bool Click() { return region.Click(); }
    // The caller asks for the repaint.
    void SetImage(uint16_t id);
    // A filled square in place of the picture (a job that can be stopped); the
    // caller asks for the repaint.
    void SetStopSquare(bool show) { stopSquare = show; }
    bool ShowsStopSquare() const { return stopSquare; }
    // Moves the button; the picture keeps its size.
    void SetRect(const QRectF& rect);
    // What the pointer resting on the button shows: its name and key.
    void SetToolTip(std::string text) { toolTip = std::move(text); }
    const std::string& ToolTip() const { return toolTip; }

    QRectF Rect() const { return QRectF(x, y, width, height); }
    float ImageSize() const { return imageSize; }
    bool IsEnabled() const { return enabled; }
    uint16_t ImageId() const { return imageId; }
    const ClickableRegion& Region() const { return region; }

private:
    ClickableRegion region;
    HWND ownerWindow;
    float x;
    float y;
    float width;
    float height;
    float imageSize;
    bool enabled;
    uint16_t imageId;
    bool stopSquare = false;
    std::string toolTip;
};
