/*
 * Shows the preview. Create chooses GL or QPainter drawing. Reset attaches or detaches a frame
 * source and a clock and starts or stops the 16 ms timer. Each OnRepaintTick takes the frames that
 * are due, refits the letterbox when the current frame's type changes, and steps a pending turn by
 * one step. Every change ends in RequestRepaint, which either hands the GL surface a VideoPaint
 * built from currentFrame, frameSerial, destRect, angle and mirror, or schedules paintEvent so
 * that DrawSoftware draws the same state. A GL failure after start-up arrives later through a
 * queued signal, and from then on QPainter draws.
 */
#include "ui/VideoPainter.h"

#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"
#include "platform/media/SourceReader.h"
#include "ui/D2DManager.h"
#include "ui/GLDisplayAdapter.h"
#include "ui/GLVideoSurface.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {
// Compared with a subtype's Data1 in DrawSoftware to pick out RGB32 frames.
constexpr uint32_t kFourCCRGB32 = 22; // Data1 of MFVideoFormat_RGB32

// All zero is how Reset with Clear, FitRect with an empty picture and a failed refit mark a
// missing letterbox; a tick holding a frame then fits the picture again.
bool IsEmpty(const RECT& rect)
{
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}
} // namespace

VideoPainter::VideoPainter(QWidget* parent, float x, float y, float width, float height, Drawing drawing)
    : parentWindow(parent), windowX(x), windowY(y), windowWidth(width), windowHeight(height), drawing(drawing)
{
    // A precise timer, so that the 16 ms ticks are not coarsened.
    repaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&repaintTimer, &QTimer::timeout, this, &VideoPainter::OnRepaintTick);
    // Black where nothing is drawn, also before the first paint.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

VideoPainter::~VideoPainter()
{
    repaintTimer.stop();
    // The GL child goes first, while the painter its signals reach is whole.
    glSurface = nullptr;
    delete glContainer;
    glContainer = nullptr;
}

bool VideoPainter::CanUseGL(std::string* why)
{
    // Both statics are set by the lambda the first time only, so later calls return the same
    // answer and the same text; that text is empty when GL is usable.
    static std::string failure;
    static const bool usable = [] {
        // Its GL contexts (through GLX where a display is set) cannot back a GL widget.
        if (QGuiApplication::platformName() == "offscreen") {
            failure = "the 'offscreen' platform shows no OpenGL widgets";
            return false;
        }
        QOpenGLContext context;
        if (!context.create()) {
            failure = "no OpenGL context can be made on the '" + QGuiApplication::platformName().toStdString() +
                      "' platform";
            return false;
        }
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface)) {
            failure = "an OpenGL context was made but cannot be made current";
            return false;
        }
        context.doneCurrent();
        return true;
    }();
    if (why != nullptr) {
        *why = failure;
    }
    return usable;
}

HRESULT VideoPainter::Create()
{
    // A second Create fails with E_UNEXPECTED, because the adapter is made only once.
    GUARD_CONDITION(displayAdapter == nullptr, E_UNEXPECTED);
    displayAdapter = std::make_shared<GLDisplayAdapter>();
    setParent(parentWindow);
    setGeometry(static_cast<int>(windowX), static_cast<int>(windowY), static_cast<int>(windowWidth),
                static_cast<int>(windowHeight));
    std::string why;
    if (drawing == Drawing::SoftwareOnly) {
        LogMessage("VideoPainter: drawing with QPainter, as asked\n");
    } else if (!CanUseGL(&why)) {
        LogMessage("VideoPainter: drawing with QPainter (RGB32 frames): %s\n", why.c_str());
    } else {
        // The surface lives in a window container that is a child of this widget and covers all of
        // it; SetPlacement keeps the container's size in step.
        glSurface = new GLVideoSurface(displayAdapter, injectedFault == GLFault::ShaderBuild);
        glSurface->SetDropTarget(this);
        glContainer = QWidget::createWindowContainer(glSurface, this);
        glContainer->setGeometry(0, 0, static_cast<int>(windowWidth), static_cast<int>(windowHeight));
        connect(glSurface, &GLVideoSurface::FrameDrawn, this, &VideoPainter::OnFrameDrawn);
        // Later, not inside the surface's paint: taking over deletes the surface.
        connect(glSurface, &GLVideoSurface::Failed, this,
                [this](const QString& why) { OnGLFailed(why.toStdString()); }, Qt::QueuedConnection);
    }
    show();
    return S_OK;
}

HRESULT VideoPainter::Reset(VideoFrameSource* newFrames, PresentationClock* newClock, int32_t rotation,
                            Picture picture)
{
    LogMessage("VideoPainter::Reset(%p, %p)\n", static_cast<void*>(newFrames), static_cast<void*>(newClock));
    // Clear drops the picture and bumps frameSerial, so the GL surface sees the change; resetting
    // geometryType makes the next frame refit.
    if (picture == Picture::Clear) {
        currentFrame.reset();
        ++frameSerial;
        destRect = RECT {};
        geometryType.reset();
    }
    framesTakenSinceDrawn = 0;
    if (picture == Picture::Keep && newFrames == nullptr) {
        // The kept picture waits at the end of its turn for the frames to come again.
        angle += pendingTurn;
        pendingTurn = 0;
    } else {
        // A turn still pending (made while the movie loaded) ends exactly at the rotation.
        angle = rotation * 90 - pendingTurn;
    }
    frames = newFrames;
    clock = newClock;
    firstFrameDue = frames != nullptr;
    if (frames != nullptr) {
        uint32_t width = 0;
        uint32_t height = 0;
        GetViewSize(&width, &height);
        frames->SetViewSize(width, height);
        repaintTimer.start(kRepaintIntervalMs);
        // The first frame shows at once, not a tick later.
        OnRepaintTick();
    } else {
        repaintTimer.stop();
    }
    RequestRepaint();
    return S_OK;
}

void VideoPainter::SetPlacement(float x, float y, float width, float height)
{
    windowX = x;
    windowY = y;
    windowWidth = width;
    windowHeight = height;
    // Before Create nothing is placed; the stored rectangle is used by Create.
    if (displayAdapter == nullptr) {
        return; // placed by Create
    }
    setGeometry(static_cast<int>(windowX), static_cast<int>(windowY), static_cast<int>(windowWidth),
                static_cast<int>(windowHeight));
    if (glContainer != nullptr) {
        glContainer->setGeometry(0, 0, static_cast<int>(windowWidth), static_cast<int>(windowHeight));
    }
    if (frames != nullptr) {
        uint32_t viewWidth = 0;
        uint32_t viewHeight = 0;
        GetViewSize(&viewWidth, &viewHeight);
        frames->SetViewSize(viewWidth, viewHeight);
    }
    if (geometryType != nullptr) {
        RECT rect {};
        const HRESULT hr = ComputeDestRect(*geometryType, &rect);
        // On failure rect stays all zero, so the next tick with a frame tries the fit again.
        if (FAILED(hr)) {
            LOG_HR_FAILED(hr);
        }
        destRect = rect;
    }
    RequestRepaint();
}

void VideoPainter::GetViewSize(uint32_t* width, uint32_t* height) const
{
    // Example: if ToPixelsX(kMarginUnits) is 10, a 640 × 360 window at ratio 2 gives (640 - 20) ×
    // 2 = 1240 by (360 - 20) × 2 = 680.
    const double ratio = devicePixelRatioF();
    const double spaceWidth = windowWidth - 2.0 * ToPixelsX(kMarginUnits);
    const double spaceHeight = windowHeight - 2.0 * ToPixelsY(kMarginUnits);
    *width = static_cast<uint32_t>(std::max(0.0, std::ceil(spaceWidth * ratio)));
    *height = static_cast<uint32_t>(std::max(0.0, std::ceil(spaceHeight * ratio)));
}

void VideoPainter::AddPendingTurn(int32_t degrees)
{
    pendingTurn += degrees;
}

void VideoPainter::ShowNextFrameAtOnce()
{
    // Armed only while frames are attached, so a jump with no movie leaves nothing waiting.
    firstFrameDue = frames != nullptr;
}

void VideoPainter::ClearPendingTurn()
{
    // The picture snaps upright, with no animation.
    pendingTurn = 0;
    angle = 0;
}

HRESULT VideoPainter::GetDisplayAdapter(std::shared_ptr<DisplayAdapter>* adapter)
{
    GUARD_CONDITION(adapter != nullptr, E_POINTER);
    GUARD_CONDITION(displayAdapter != nullptr, E_FAIL);
    *adapter = displayAdapter;
    return S_OK;
}

bool VideoPainter::HandleMessage(HWND, UINT, WPARAM, LPARAM)
{
    // Returns false for every message, leaving each one to other handlers.
    return false;
}

void VideoPainter::SetRepaintObserver(std::function<void(const RepaintReport&)> observer)
{
    repaintObserver = std::move(observer);
}

QImage VideoPainter::GrabPicture()
{
    if (glSurface != nullptr) {
        return glSurface->Grab();
    }
    // Without GL this renders the widget, which runs paintEvent.
    return grab().toImage();
}

RECT VideoPainter::FitRect(uint32_t w, uint32_t h, const RECT& target)
{
    if (w == 0 || h == 0) {
        return RECT {};
    }
    const float targetWidth = static_cast<float>(target.right - target.left);
    const float targetHeight = static_cast<float>(target.bottom - target.top);
    const float pictureWidth = static_cast<float>(w);
    const float pictureHeight = static_cast<float>(h);
    // First fits to the full height; when that is too wide it fits to the full width instead.
    // Example: 1920 × 1080 into (10, 10, 630, 350) gives 604.4 × 340, left 17.78 cut to 17, right
    // 621, top 10, bottom 350.
    float fittedWidth = targetHeight * pictureWidth / pictureHeight;
    float fittedHeight = targetHeight;
    if (fittedWidth > targetWidth) {
        fittedWidth = targetWidth;
        fittedHeight = targetWidth * pictureHeight / pictureWidth;
    }
    RECT rect;
    rect.left = static_cast<int32_t>((targetWidth - fittedWidth) * 0.5f + static_cast<float>(target.left));
    rect.right = static_cast<int32_t>(static_cast<float>(rect.left) + fittedWidth);
    rect.top = static_cast<int32_t>((targetHeight - fittedHeight) * 0.5f + static_cast<float>(target.top));
    rect.bottom = static_cast<int32_t>(static_cast<float>(rect.top) + fittedHeight);
    return rect;
}

void VideoPainter::StepTurn(int32_t* angle, int32_t* pendingTurn)
{
    // Moves kTurnStepDegrees at a time, so a pending 90 takes 18 steps; with 0 pending, both
    // values stay unchanged.
    if (*pendingTurn > 0) {
        *angle += kTurnStepDegrees;
        *pendingTurn -= kTurnStepDegrees;
    } else if (*pendingTurn < 0) {
        *angle -= kTurnStepDegrees;
        *pendingTurn += kTurnStepDegrees;
    }
}

int VideoPainter::TakeDueFrames(VideoFrameSource& frames, int64_t clockTime,
                                std::unique_ptr<DecodedSample>* current)
{
    int taken = 0;
    // Peeking first leaves a frame that is not yet due in the queue; a time stamp equal to the
    // clock counts as due. Each pop replaces current, so frames taken earlier in the same call are
    // freed without being shown.
    for (const DecodedSample* next = frames.PeekVideoFrame(); next != nullptr && next->timestamp <= clockTime;
         next = frames.PeekVideoFrame()) {
        *current = frames.PopVideoFrame();
        ++taken;
    }
    return taken;
}

HRESULT VideoPainter::ComputeDestRect(const MediaType& type, RECT* rect) const
{
    GUARD_CONDITION(rect != nullptr, E_POINTER);
    MFVideoArea area {};
    GUARD_HR(ReadDisplayArea(&type, &area));
    const RECT areaRect = DisplayAreaToRect(area);
    MFRatio ratio {1, 1};
    // When the pixel aspect cannot be read it stays 1:1.
    ReadPixelAspect(&type, &ratio);
    const RECT picture = ApplyPixelAspect(areaRect, ratio);

    const auto marginX = static_cast<int32_t>(ToPixelsX(kMarginUnits));
    const auto marginY = static_cast<int32_t>(ToPixelsY(kMarginUnits));
    RECT target;
    target.left = marginX;
    target.top = marginY;
    // The target is the whole widget less one margin on each side, in widget pixels; the turn is
    // not taken into account here.
    target.right = static_cast<int32_t>(windowWidth - static_cast<float>(marginX));
    target.bottom = static_cast<int32_t>(windowHeight - static_cast<float>(marginY));
    *rect = FitRect(static_cast<uint32_t>(picture.right - picture.left),
                    static_cast<uint32_t>(picture.bottom - picture.top), target);
    return S_OK;
}

void VideoPainter::OnRepaintTick()
{
    if (frames == nullptr || clock == nullptr) {
        return;
    }
    bool changed = false;
    // The time is read at every tick: reading it is how the wall clock finds the end.
    int64_t clockTime = 0;
    // When the clock fails no frame is taken, but the refit and the turn step below still run.
    if (SUCCEEDED(clock->GetTime(&clockTime))) {
        frames->SetClockTime(clockTime);
        int taken = 0;
        if ((currentFrame == nullptr || firstFrameDue) && frames->PeekVideoFrame() != nullptr) {
            // Nothing of these frames on show yet: the first one shows at once,
            // even when its time is above the clock's (movies whose pictures
            // start late), also in place of a kept picture.
            currentFrame = frames->PopVideoFrame();
            firstFrameDue = false;
            taken = 1;
        }
        taken += TakeDueFrames(*frames, clockTime, &currentFrame);
        if (taken > 0) {
            ++frameSerial;
            framesTakenSinceDrawn += taken;
            takenAtTime = clockTime;
            changed = true;
        }
    }
    // A frame of another type (size or format change) refits the picture.
    if (currentFrame != nullptr && (IsEmpty(destRect) || geometryType != currentFrame->mediaType)) {
        geometryType = currentFrame->mediaType;
        RECT rect {};
        if (geometryType == nullptr || FAILED(ComputeDestRect(*geometryType, &rect))) {
            LOG_CONDITION_FAILED(geometryType != nullptr);
        }
        destRect = rect;
        changed = true;
    }
    if (pendingTurn != 0) {
        StepTurn(&angle, &pendingTurn);
        changed = true;
    }
    if (changed) {
        RequestRepaint();
    }
}

void VideoPainter::RequestRepaint()
{
    ++repaintRequests;
    if (glSurface != nullptr) {
        VideoPaint paint;
        if (currentFrame != nullptr) {
            // The surface gets its own copy of the sample, so it never reads currentFrame.
            paint.frame = *currentFrame;
        }
        paint.frameSerial = frameSerial;
        paint.destRect = destRect;
        paint.angle = angle;
        paint.mirrored = mirror;
        glSurface->Show(std::move(paint));
    } else {
        // Without GL, update() only schedules a paintEvent.
        update();
    }
}

void VideoPainter::OnFrameDrawn(double paintMs)
{
    if (repaintObserver && currentFrame != nullptr) {
        RepaintReport report;
        report.clockTime = takenAtTime;
        report.frameTime = currentFrame->timestamp;
        report.framesTaken = framesTakenSinceDrawn;
        report.paintMs = paintMs;
        repaintObserver(report);
    }
    // Reset even when no report is sent, so the next report counts only frames taken after this
    // draw.
    framesTakenSinceDrawn = 0;
}

void VideoPainter::OnGLFailed(const std::string& why)
{
    // The signal is queued; once GL has been dropped, any later failure does nothing.
    if (glSurface == nullptr) {
        return;
    }
    LogMessage("VideoPainter: OpenGL failed after start-up (%s); drawing with QPainter (RGB32 frames)\n",
               why.c_str());
    displayAdapter->SetNv12Ready(false);
    QWidget* failed = glContainer;
    glSurface = nullptr;
    glContainer = nullptr;
    failed->hide();
    // Hidden at once and deleted later from the event loop; the surface goes with its container.
    failed->deleteLater();
    RequestRepaint();
}

void VideoPainter::paintEvent(QPaintEvent*)
{
    if (glSurface != nullptr) {
        // Hidden under the GL window on screen; seen where the window is grabbed.
        if (glPicture.isNull() || glPictureRequest != repaintRequests ||
            glPicture.deviceIndependentSize() != QSizeF(size())) {
            glPicture = glSurface->Grab();
            glPictureRequest = repaintRequests;
        }
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(rect(), glPicture);
        return;
    }
    // Timed from before the fill, so paintMs covers the whole software paint.
    const auto started = std::chrono::steady_clock::now();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (currentFrame == nullptr || IsEmpty(destRect)) {
        return;
    }
    DrawSoftware(painter);
    OnFrameDrawn(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
}

void VideoPainter::DrawSoftware(QPainter& painter)
{
    const MediaType* type = currentFrame->LayoutType().get();
    GUID subtype {};
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t stride = 0;
    if (type == nullptr || FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) ||
        FAILED(MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &width, &height)) ||
        FAILED(ReadDefaultStride(type, &stride))) {
        LOG_CONDITION_FAILED(type != nullptr);
        return;
    }
    // Convert is expected to leave the frame in RGB32, so the call below takes the RGB32 branch.
    if (subtype == MFVideoFormat_NV12) {
        // Decoded for GL before it failed: converted once, the frame stays RGB32.
        const HRESULT hr = softwareConverter.Convert(currentFrame.get());
        if (FAILED(hr)) {
            LOG_HR_FAILED(hr);
            return;
        }
        DrawSoftware(painter);
        return;
    }
    if (subtype.Data1 != kFourCCRGB32) {
        // Only a GL context converts YUV; frames of a decoder made for one are not drawn.
        if (!softwareFormatLogged) {
            softwareFormatLogged = true;
            LogMessage("VideoPainter: cannot draw frames of format %08x without OpenGL\n", subtype.Data1);
        }
        return;
    }
    std::shared_ptr<MediaBuffer> buffer;
    if (FAILED(currentFrame->sample->ConvertToContiguousBuffer(&buffer))) {
        LOG_CONDITION_FAILED(buffer != nullptr);
        return;
    }
    const bool is2D = buffer->Is2D();
    ScopedBufferLock locked(*buffer, is2D ? ScopedBufferLock::Kind::TwoD : ScopedBufferLock::Kind::Linear);
    if (FAILED(locked.Result())) {
        LOG_HR_FAILED(locked.Result());
        return;
    }
    const int32_t pitch = is2D ? locked.Pitch() : stride;
    const size_t rowPitch = static_cast<size_t>(std::abs(pitch));
    // RGB32 takes 4 bytes a pixel: 1920 wide needs rows of at least 7680 bytes, and height such
    // rows must fit in the buffer.
    if (rowPitch < width * 4u || rowPitch * height > buffer->GetCurrentLength()) {
        LOG_CONDITION_FAILED(rowPitch * height <= buffer->GetCurrentLength());
        return;
    }
    // A bottom-up picture (negative pitch) starts at its last row in memory.
    const uint8_t* first = locked.Data();
    // The image wraps the locked bytes without copying; `locked` lives until the end of the
    // function, so drawImage below still reads locked memory.
    QImage image(first, static_cast<int>(width), static_cast<int>(height), static_cast<qsizetype>(rowPitch),
                 QImage::Format_RGB32);
    if (pitch < 0) {
        // With a negative pitch, height - 1 rows back is the lowest address; the bottom-up image
        // built from there is flipped vertically to read top-down.
        image = QImage(first + static_cast<ptrdiff_t>(height - 1) * pitch, static_cast<int>(width),
                       static_cast<int>(height), static_cast<qsizetype>(rowPitch), QImage::Format_RGB32)
                    .mirrored();
    }
    if (mirror) {
        // The mirror comes before the rotation below, as VideoPaint describes for GL.
        image = image.mirrored(true, false);
    }
    // Turned clockwise about the window's centre, as the GL quad is.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The rotation is about the window's centre, so a quarter turn keeps the letterbox centred.
    painter.translate(windowWidth * 0.5, windowHeight * 0.5);
    painter.rotate(angle);
    painter.translate(-windowWidth * 0.5, -windowHeight * 0.5);
    painter.drawImage(QRectF(destRect.left, destRect.top, destRect.right - destRect.left,
                             destRect.bottom - destRect.top),
                      image);
}
