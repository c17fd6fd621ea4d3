#pragma once
// Where the main window's parts go in a client area of a given size. The
// layout is made in device-independent units (1/96 inch) and each length is
// converted to pixels with the desktop's DPI (ToPixelsX, ToPixelsY). At the
// minimum size, 651 × 381 units, the preview is 301 units wide with the
// timeline and the five buttons under it and the job pane on the right; a
// larger window gives the preview all the extra room, keeps the timeline
// across its width and the buttons centred under it and lets the pane, whose
// width stays, run the full height.

#include <QRectF>
#include <QSize>

#include <array>
#include <cstdint>

// The smallest client area, device-independent units.
constexpr uint32_t kClientWidthUnits = 651;
constexpr uint32_t kClientHeightUnits = 381;

struct MainWindowLayout {
    static constexpr size_t kButtonCount = 5;

    QRectF preview;
    // Right under the preview, as wide as it.
    QRectF timeline;
    // Open, play/pause, turn anti-clockwise, turn clockwise, save.
    std::array<QRectF, kButtonCount> buttons;
    QRectF pane;
    QRectF scrollBar;
};

// The layout of a client area `size` pixels large; a size below the minimum
// is laid out as the minimum.
MainWindowLayout ComputeMainWindowLayout(QSize size);

// The minimum client area in pixels.
QSize MinimumClientSize();

// The client size a new window starts at on a screen whose free area is
// `available` pixels: about two thirds of its height, in the minimum's
// proportions, never below the minimum and never wider than the screen.
QSize StartingClientSize(QSize available);
