#include "app/MainWindowLayout.h"

#include "ui/D2DManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Units around the preview and the pane, and between them.
constexpr uint32_t kMarginUnits = 10;
// Under the preview: the gap, the buttons and the margin below them.
constexpr uint32_t kButtonRowUnits = 80;
// The timeline between the preview and the buttons, taken from the preview.
constexpr uint32_t kTimelineUnits = 20;
constexpr uint32_t kButtonGapUnits = 10;
constexpr uint32_t kButtonEdgeUnits = 50;
constexpr uint32_t kButtonPitchUnits = 60;
constexpr uint32_t kButtonRowWidthUnits = kButtonPitchUnits * 4 + kButtonEdgeUnits;
constexpr uint32_t kPaneWidthUnits = 301;
constexpr uint32_t kScrollBarWidthUnits = 20;
// From the pane's left edge to the client's right edge.
constexpr uint32_t kPaneColumnUnits = kPaneWidthUnits + kScrollBarWidthUnits + kMarginUnits - 1;

// Pixels to whole units, rounded down, so that the pixels of n units (rounded
// up) give back n: the minimum's pixels are the minimum's units again.
uint32_t ToUnits(int pixels, float dpi)
{
    return static_cast<uint32_t>(std::floor(static_cast<double>(std::max(0, pixels)) * 96.0 / dpi + 1e-6));
}

QRectF PixelRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return QRectF(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

} // namespace

QSize MinimumClientSize()
{
    return QSize(static_cast<int>(ToPixelsX(kClientWidthUnits)), static_cast<int>(ToPixelsY(kClientHeightUnits)));
}

MainWindowLayout ComputeMainWindowLayout(QSize size)
{
    const uint32_t width = std::max(kClientWidthUnits, ToUnits(size.width(), DpiX()));
    const uint32_t height = std::max(kClientHeightUnits, ToUnits(size.height(), DpiY()));

    MainWindowLayout layout;
    const uint32_t paneX = width - kPaneColumnUnits;
    const uint32_t previewWidth = paneX - 2 * kMarginUnits;
    const uint32_t previewHeight = height - kButtonRowUnits - kTimelineUnits;
    layout.preview = PixelRect(kMarginUnits, kMarginUnits, previewWidth, previewHeight);
    layout.timeline = PixelRect(kMarginUnits, kMarginUnits + previewHeight, previewWidth, kTimelineUnits);

    const uint32_t buttonY = kMarginUnits + previewHeight + kTimelineUnits + kButtonGapUnits;
    const uint32_t firstButtonX = kMarginUnits + (previewWidth - kButtonRowWidthUnits) / 2;
    for (size_t i = 0; i < MainWindowLayout::kButtonCount; ++i) {
        layout.buttons[i] = PixelRect(firstButtonX + static_cast<uint32_t>(i) * kButtonPitchUnits, buttonY,
                                      kButtonEdgeUnits, kButtonEdgeUnits);
    }
    layout.pane = PixelRect(paneX, kMarginUnits, kPaneWidthUnits, height - 2 * kMarginUnits);
    layout.scrollBar =
        PixelRect(paneX + kPaneWidthUnits, kMarginUnits, kScrollBarWidthUnits, height - 2 * kMarginUnits);
    return layout;
}

QSize StartingClientSize(QSize available)
{
    const QSize minimum = MinimumClientSize();
    int height = std::max(minimum.height(), available.height() * 2 / 3);
    int width = static_cast<int>(std::lround(static_cast<double>(height) * minimum.width() / minimum.height()));
    if (width > available.width()) {
        width = std::max(minimum.width(), available.width());
        height = std::max(minimum.height(),
                          static_cast<int>(std::lround(static_cast<double>(width) * minimum.height() / minimum.width())));
    }
    return QSize(width, height);
}
