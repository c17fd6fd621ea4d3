/*
 * Keeps one process-wide DrawingState behind State() and builds the window's drawing on it:
 * start-up reads the screen's DPI and builds the Verdana text font, DrawFormattedText lays out
 * centred, elided lines with that font, and pictures are decoded from Qt resources on first use
 * and cached per id. EnsureRenderTarget must have run before any picture decodes; BeginWindowPaint
 * and EndWindowPaint bracket a paint by binding and unbinding the window's painter, and
 * DropRenderTarget empties the picture cache so pictures decode again.
 */
#include "ui/D2DManager.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QScreen>
#include <QString>
#include <QStringList>

#include <cmath>
#include <map>
#include <memory>

// Pictures live in a static library; naming the resource pulls it into the program.
static void InitPictureResources()
{
    // The static initialiser runs the resource registration once, however often this is called.
    static const bool initialised = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)initialised;
}

namespace {

constexpr float kDefaultDpi = 96.0f;
constexpr float kTextSizeDips = 13.0f;

struct DrawingState {
    float dpiX = kDefaultDpi;
    float dpiY = kDefaultDpi;
    std::unique_ptr<QFont> textFormat;
    bool renderTargetPresent = false;
    QPainter* boundPainter = nullptr;
    // An empty entry is a picture whose last load failed.
    std::map<uint16_t, std::unique_ptr<QImage>> bitmaps;
    uint32_t decodeCount = 0;
};

DrawingState& State()
{
    static DrawingState state;
    return state;
}

void BuildTextFormat()
{
    DrawingState& state = State();
    auto font = std::make_unique<QFont>(QStringLiteral("Verdana"));
    // Pixel size follows the vertical DPI, rounded to nearest and at least 1: at 96 DPI it is 13;
    // at 144 DPI 13 × 1.5 = 19.5, which rounds to 20.
    font->setPixelSize(std::max(1, static_cast<int>(std::lround(kTextSizeDips * state.dpiY / kDefaultDpi))));
    font->setWeight(QFont::Normal);
    font->setStyle(QFont::StyleNormal);
    font->setStretch(QFont::Unstretched);
    state.textFormat = std::move(font);
}

float ScaleUp(uint32_t units, float dpi)
{
    // Rounds up to whole pixels: 10 units at 120 DPI give 12.5, then 13.
    const float scaled = static_cast<float>(units) * dpi / kDefaultDpi;
    return static_cast<float>(std::ceil(static_cast<double>(scaled)));
}

} // namespace

HRESULT CreateSharedDrawingResources()
{
    InitPictureResources();
    GUARD_CONDITION(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr, E_UNEXPECTED);
    const QScreen* screen = QGuiApplication::primaryScreen();
    GUARD_CONDITION(screen != nullptr, E_FAIL);
    DrawingState& state = State();
    state.dpiX = static_cast<float>(screen->logicalDotsPerInchX());
    state.dpiY = static_cast<float>(screen->logicalDotsPerInchY());
    LogMessage("DPI = %f, %f\n", state.dpiX, state.dpiY);
    BuildTextFormat();
    return S_OK;
}

float DpiX() { return State().dpiX; }
float DpiY() { return State().dpiY; }

void SetDesktopDpi(float dpiX, float dpiY)
{
    State().dpiX = dpiX;
    State().dpiY = dpiY;
    BuildTextFormat();
}

float ToPixelsX(uint32_t units) { return ScaleUp(units, State().dpiX); }
float ToPixelsY(uint32_t units) { return ScaleUp(units, State().dpiY); }

const QFont& GetTextFormat()
{
    if (!State().textFormat) {
        BuildTextFormat();
    }
    return *State().textFormat;
}

void DrawFormattedText(QPainter& renderTarget, std::string_view utf8Text, const QRectF& rect,
                       const QColor& color)
{
    const QFont& font = GetTextFormat();
    const QFontMetricsF metrics(font, renderTarget.device());
    // Every carriage return is dropped, so CR LF and LF both end a line and a lone CR simply
    // vanishes.
    const QStringList lines = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()))
                                  .remove(QLatin1Char('\r'))
                                  .split(QLatin1Char('\n'));
    const qreal lineHeight = metrics.lineSpacing();
    // Centres the whole block: with height 40, line spacing 16 and two lines, the block starts 4
    // below the top; a block taller than rect overhangs it equally above and below.
    const qreal blockTop = rect.top() + (rect.height() - lineHeight * lines.size()) / 2.0;

    renderTarget.save();
    renderTarget.setFont(font);
    renderTarget.setPen(color);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString shown = metrics.elidedText(lines[i], Qt::ElideRight, rect.width());
        // Each line's baseline is its top plus the ascent, since drawText at a point places the
        // baseline there.
        renderTarget.drawText(QPointF(rect.left(), blockTop + lineHeight * i + metrics.ascent()), shown);
    }
    renderTarget.restore();
}

HRESULT EnsureRenderTarget()
{
    GUARD_CONDITION(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr, E_ABORT);
    DrawingState& state = State();
    if (state.renderTargetPresent) {
        return S_OK;
    }
    InitPictureResources();
    state.renderTargetPresent = true;
    return S_OK;
}

HRESULT DropRenderTarget()
{
    DrawingState& state = State();
    state.bitmaps.clear();
    // Unbinding the painter here makes a later EndWindowPaint log a failed condition instead of
    // unbinding.
    state.boundPainter = nullptr;
    state.renderTargetPresent = false;
    return S_OK;
}

QPainter* BeginWindowPaint(QPainter& windowPainter)
{
    const HRESULT hr = EnsureRenderTarget();
    if (FAILED(hr)) {
        LOG_HR_FAILED(hr);
        return nullptr;
    }
    if (!windowPainter.isActive()) {
        LOG_CONDITION_FAILED(windowPainter.isActive());
        return nullptr;
    }
    // Held only until EndWindowPaint; the pointer is to the caller's painter, not owned.
    State().boundPainter = &windowPainter;
    return &windowPainter;
}

void EndWindowPaint()
{
    DrawingState& state = State();
    if (!state.renderTargetPresent || state.boundPainter == nullptr) {
        LOG_CONDITION_FAILED(state.renderTargetPresent && state.boundPainter != nullptr);
        return;
    }
    state.boundPainter = nullptr;
}

HRESULT DecodePictureResource(uint16_t id, QImage* bitmap)
{
    // Pictures decode only while the render target is marked present; otherwise E_POINTER.
    GUARD_CONDITION(State().renderTargetPresent, E_POINTER);
    GUARD_CONDITION(bitmap != nullptr, E_POINTER);

    QFile file(QStringLiteral(":/png/%1.png").arg(id));
    GUARD_HR(file.open(QIODevice::ReadOnly) ? S_OK : E_FAIL);
    const QByteArray bytes = file.readAll();
    GUARD_HR(bytes.isEmpty() ? E_FAIL : S_OK);

    QImage decoded;
    GUARD_HR(decoded.loadFromData(bytes, "PNG") ? S_OK : E_FAIL);
    // Counted once the PNG decodes, before scaling, which can still fail.
    ++State().decodeCount;
    // Scaling premultiplied pixels keeps transparent edges from bleeding colour.
    QImage scaled = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(kPictureSize, kPictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    GUARD_HR(scaled.isNull() ? E_OUTOFMEMORY : S_OK);
    *bitmap = std::move(scaled);
    return S_OK;
}

const QImage* GetBitmap(uint16_t id)
{
    // operator[] adds an empty entry on a miss; a failed load leaves it empty, so the next call
    // tries the decode again.
    std::unique_ptr<QImage>& entry = State().bitmaps[id];
    if (entry) {
        return entry.get();
    }
    QImage bitmap;
    const bool loaded = SUCCEEDED(DecodePictureResource(id, &bitmap)) && !bitmap.isNull();
    if (!loaded) {
        LOG_CONDITION_FAILED(loaded);
        return nullptr;
    }
    entry = std::make_unique<QImage>(std::move(bitmap));
    return entry.get();
}

uint32_t PictureDecodeCount() { return State().decodeCount; }

void ReleaseDrawingResources()
{
    DropRenderTarget();
    // GetTextFormat rebuilds the font on its next use with the DPI then in force.
    State().textFormat.reset();
}
