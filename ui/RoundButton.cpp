/*
 * Paints a button and keeps a ClickableRegion in step with it: the region does hit-testing, hover
 * and clicks, while the button keeps its own geometry and enabled flag for painting and hands
 * every change on to the region. Look changes repaint the whole main window through g_hwndMain
 * rather than ownerWindow. Paint draws the outline, then the face over it, then either the stop
 * square or the bitmap.
 */
#include "ui/RoundButton.h"

#include "platform/window/WindowApi.h"
#include "ui/D2DManager.h"
#include "util/Utils.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <cmath>
#include <utility>

namespace {

const QColor kFaceNormal(230, 230, 250);
const QColor kFaceHover(173, 216, 230);
const QColor kFaceDisabled(222, 222, 222);
const QColor kOutlineEnabled(0, 0, 0);
const QColor kOutlineDisabled(169, 169, 169);
const QColor kStopSquare(178, 34, 34);
// Faint enough that a disabled button is not taken for a usable one.
constexpr qreal kDisabledPictureOpacity = 0.3;
// The stop square's edge as a part of the picture's.
constexpr qreal kStopSquareShare = 0.6;

// Buttons belong to the main window; every repaint they ask for is of all of it.
void RepaintMainWindow()
{
    InvalidateRect(g_hwndMain, nullptr);
}

} // namespace

RoundButton::RoundButton(HWND ownerWindow, float x, float y, float width, float height,
                         std::function<void()> onClick, float imageSize, bool enabled, uint16_t imageId)
    : region(x, y, width, height, std::move(onClick)),
      ownerWindow(ownerWindow),
      x(x),
      y(y),
      width(width),
      height(height),
      imageSize(imageSize),
      enabled(enabled),
      imageId(imageId)
{
    region.SetEnabled(enabled);
    // A new button asks for a repaint so it appears.
    RepaintMainWindow();
}

bool RoundButton::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const bool handled = region.HandleMessage(hwnd, msg, wParam, lParam);
    // A repaint is asked for only when the region reports a change, such as the pointer entering
    // or leaving.
    if (region.NeedsRepaint()) {
        RepaintMainWindow();
    }
    return handled;
}

void RoundButton::SetEnabled(bool enable)
{
    enabled = enable;
    region.SetEnabled(enable);
    RepaintMainWindow();
}

void RoundButton::SetImage(uint16_t id) { imageId = id; }

void RoundButton::SetRect(const QRectF& rect)
{
    x = static_cast<float>(rect.x());
    y = static_cast<float>(rect.y());
    width = static_cast<float>(rect.width());
    height = static_cast<float>(rect.height());
    // Neither the picture's size nor the look changes here, so no repaint is asked for.
    region.SetRect(x, y, width, height);
}

void RoundButton::Paint(QPainter& renderTarget)
{
    renderTarget.save();
    // The button's geometry is in window pixels whatever the painter's transform; save and restore
    // hand the caller back its transform, opacity and hints on both return paths.
    renderTarget.resetTransform();
    renderTarget.setRenderHint(QPainter::Antialiasing, true);

    // Disabled wins over hovering.
    const QColor& face = !enabled ? kFaceDisabled : region.IsHovering() ? kFaceHover : kFaceNormal;
    const QColor& outline = enabled ? kOutlineEnabled : kOutlineDisabled;
    const QRectF rect(x, y, width, height);
    // Each radius is a tenth of its side, truncated (a width of 45 gives 4), passed through
    // ToPixelsX.
    const qreal radiusX = ToPixelsX(static_cast<uint32_t>(std::trunc(width / 10.0f)));
    const qreal radiusY = ToPixelsX(static_cast<uint32_t>(std::trunc(height / 10.0f)));
    // DpiX() over 96, rounded up, so never thinner than one pixel: 144 gives 2.
    const qreal outlineWidth = std::ceil(DpiX() / 96.0f);

    // The fill goes second and covers the inner half of the outline.
    renderTarget.setPen(QPen(outline, outlineWidth));
    renderTarget.setBrush(Qt::NoBrush);
    renderTarget.drawRoundedRect(rect, radiusX, radiusY, Qt::AbsoluteSize);
    renderTarget.setPen(Qt::NoPen);
    renderTarget.setBrush(face);
    renderTarget.drawRoundedRect(rect, radiusX, radiusY, Qt::AbsoluteSize);

    if (stopSquare) {
        const qreal edge = imageSize * kStopSquareShare;
        // The square's edge is 60% of imageSize, centred on both axes: imageSize 20 in a 40-pixel
        // button gives edge 12 and offset 14.
        const qreal offsetX = (width - edge) * 0.5;
        const qreal offsetY = (height - edge) * 0.5;
        renderTarget.setOpacity(enabled ? 1.0 : kDisabledPictureOpacity);
        renderTarget.fillRect(QRectF(x + offsetX, y + offsetY, edge, edge), kStopSquare);
        renderTarget.restore();
        return;
    }
    const QImage* picture = GetBitmap(imageId);
    // A missing or non-square bitmap is logged and not drawn; the face is drawn anyway.
    if (picture == nullptr) {
        LOG_CONDITION_FAILED(picture != nullptr);
    } else if (picture->width() != picture->height()) {
        LOG_CONDITION_FAILED(picture->width() == picture->height());
    } else {
        // The same offset is used from the left and top edges: width 40 and imageSize 24 give 8.
        const qreal offset = (width - imageSize) * 0.5;
        renderTarget.setOpacity(enabled ? 1.0 : kDisabledPictureOpacity);
        renderTarget.setRenderHint(QPainter::SmoothPixmapTransform, true);
        renderTarget.drawImage(QRectF(x + offset, y + offset, imageSize, imageSize), *picture);
    }
    renderTarget.restore();
}
