#pragma once
// The drawing resources of the main window: desktop DPI, the one text format,
// the decoded button pictures and the painter bound during a paint. One
// instance of this state for the whole run; window thread only.

#include "util/Utils.h"

#include <QColor>
#include <QFont>

#include <cstdint>
#include <string_view>

class QImage;
class QPainter;
class QRectF;

// Edge of every decoded picture, whatever its size in the file.
constexpr int kPictureSize = 48;

// Reads the desktop DPI and builds the text format. Called once at start-up.
HRESULT CreateSharedDrawingResources();

// Desktop DPI; 96 until CreateSharedDrawingResources reads the real one.
float DpiX();
float DpiY();
// Replaces the desktop DPI (tests, and nothing else).
void SetDesktopDpi(float dpiX, float dpiY);

// Device-independent units (1/96 inch) to pixels, rounded up.
float ToPixelsX(uint32_t units);
float ToPixelsY(uint32_t units);

// The only text format: leading, centred vertically, one line per paragraph,
// ellipsis at a character boundary.
const QFont& GetTextFormat();

// Draws text in the text format. "\r\n" or "\n" starts a new line; the block of
// lines is centred vertically in `rect` and each line too wide ends in "…".
void DrawFormattedText(QPainter& renderTarget, std::string_view utf8Text, const QRectF& rect,
                       const QColor& color);

HRESULT EnsureRenderTarget();
// Forgets everything that belongs to the render target, the pictures included.
HRESULT DropRenderTarget();
// Binds the main window's painter for one paint; returns it, or null on failure.
QPainter* BeginWindowPaint(QPainter& windowPainter);
void EndWindowPaint();

// Decodes PNG resource `id` into a premultiplied 48×48 picture.
HRESULT DecodePictureResource(uint16_t id, QImage* bitmap);
// The cached picture, valid during the current paint; null when it cannot be loaded.
const QImage* GetBitmap(uint16_t id);
// How many pictures have been decoded in this run (tests watch the cache with it).
uint32_t PictureDecodeCount();

void ReleaseDrawingResources();
