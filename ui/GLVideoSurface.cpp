/*
 * Draws decoded video frames in an OpenGL window as one textured quad, rotated about the window's
 * centre and optionally mirrored. initializeGL builds an RGB32 program and an NV12 program and
 * tells the display adapter whether NV12 can be drawn; ReleaseGL undoes this and clears that flag.
 * Show stores a frame, and paintGL or Grab draw it through DrawPicture, which rebuilds textures
 * when the frame's layout type changes and uploads again when its serial changes. A GL error after
 * either step calls Fail once, which turns NV12 off and emits Failed. The window also passes drags
 * on to the widgets it covers and, under Wayland, shows itself again when its parent is exposed
 * but it is not.
 */
#include "ui/GLVideoSurface.h"

#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/ScopedBufferLock.h"
#include "ui/GLDisplayAdapter.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPlatformSurfaceEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {
// This is 180 / π; an angle in degrees divided by it is in radians.
constexpr float kDegreesPerRadian = 57.2957795f;
constexpr uint32_t kFourCCNV12 = MakeFourCC('N', 'V', '1', '2');
constexpr uint32_t kFourCCRGB32 = 22; // Data1 of MFVideoFormat_RGB32

// Positions arrive in window units with y pointing down. Example: with viewSize 800 × 600, point
// (400, 150) becomes clip (0, 0.5).
const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
uniform vec2 viewSize;
varying vec2 uv;
void main()
{
    uv = texCoord;
    gl_Position = vec4(position.x / viewSize.x * 2.0 - 1.0, 1.0 - position.y / viewSize.y * 2.0, 0.0, 1.0);
}
)";

// Alpha is forced to 1, so the fourth byte of each RGB32 pixel has no effect.
const char* const kRgbFragmentShader = R"(
uniform sampler2D picture;
varying vec2 uv;
void main()
{
    gl_FragColor = vec4(texture2D(picture, uv).rgb, 1.0);
}
)";

// Luma is read from the red channel and chroma from the half-size red-green texture. The offset is
// removed before the matrix, and the clamp keeps combinations that fall outside the gamut within 0
// to 1.
const char* const kNv12FragmentShader = R"(
uniform sampler2D luma;
uniform sampler2D chroma;
uniform mat3 yuvToRgb;
uniform vec3 yuvOffset;
varying vec2 uv;
void main()
{
    vec3 yuv = vec3(texture2D(luma, uv).r, texture2D(chroma, uv).rg);
    gl_FragColor = vec4(clamp(yuvToRgb * (yuv - yuvOffset), 0.0, 1.0), 1.0);
}
)";
} // namespace

GLVideoSurface::GLVideoSurface(std::shared_ptr<GLDisplayAdapter> displayAdapter, bool breakNv12Shader)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate),
      displayAdapter(std::move(displayAdapter)),
      breakNv12Shader(breakNv12Shader)
{
    // Input and focus go to what lies beneath, not to the video.
    setFlags(flags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
}

GLVideoSurface::~GLVideoSurface()
{
    // Runs while the QOpenGLWindow base, and so its context, still exists.
    ReleaseGL();
}

YuvColour GLVideoSurface::ColourOf(const MediaType& type, uint32_t height)
{
    // Defaults chosen for an unspecified picture of this height; any matrix or range the media
    // type carries replaces them.
    YuvColour colour = ChooseYuvColour(AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_NV12,
                                       static_cast<int>(height));
    uint32_t value = 0;
    if (SUCCEEDED(type.GetUINT32(MF_MT_YUV_MATRIX, &value))) {
        colour.matrix = static_cast<MFVideoTransferMatrix>(value);
    }
    if (SUCCEEDED(type.GetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, &value))) {
        // Any range other than full is treated as 16–235.
        colour.range = value == MFNominalRange_0_255 ? MFNominalRange_0_255 : MFNominalRange_16_235;
    }
    return colour;
}

void GLVideoSurface::YuvToRgb(const YuvColour& colour, float (&matrix)[9], float (&offset)[3])
{
    const LumaWeights weights = MatrixLumaWeights(colour.matrix);
    const auto kr = static_cast<float>(weights.red);
    const auto kb = static_cast<float>(weights.blue);
    const float kg = 1.0f - kr - kb;
    const bool fullRange = colour.range == MFNominalRange_0_255;
    // Limited range spans 219 luma steps and 224 chroma steps, so these scales (about 1.164 and
    // 1.138) stretch them to the full 0–1 range.
    const float ys = fullRange ? 1.0f : 255.0f / 219.0f;
    const float cs = fullRange ? 1.0f : 255.0f / 224.0f;
    offset[0] = fullRange ? 0.0f : 16.0f / 255.0f;
    offset[1] = 128.0f / 255.0f;
    offset[2] = 128.0f / 255.0f;
    // One row per output channel (R, G, B) and one column per input (Y, Cb, Cr), in the row-major
    // order QMatrix3x3's constructor reads. Example: at full range with kr 0.299 and kb 0.114, red
    // takes 2 × 0.701 = 1.402 of Cr.
    const float m[9] = {
        ys, 0.0f, 2.0f * (1.0f - kr) * cs,
        ys, -2.0f * kb * (1.0f - kb) / kg * cs, -2.0f * kr * (1.0f - kr) / kg * cs,
        ys, 2.0f * (1.0f - kb) * cs, 0.0f,
    };
    std::copy(std::begin(m), std::end(m), matrix);
}

void GLVideoSurface::Fail(const std::string& why)
{
    // Only the first failure is reported; while failed is set, DrawPicture draws nothing.
    if (failed) {
        return;
    }
    failed = true;
    displayAdapter->SetNv12Ready(false);
    emit Failed(QString::fromStdString(why));
}

void GLVideoSurface::Show(VideoPaint next)
{
    paint = std::move(next);
    update();
}

void GLVideoSurface::BuildQuad(const RECT& rect, int32_t angle, float windowWidth, float windowHeight,
                               QuadVertex (&vertices)[6])
{
    const float l = static_cast<float>(rect.left);
    const float t = static_cast<float>(rect.top);
    const float r = static_cast<float>(rect.right);
    const float b = static_cast<float>(rect.bottom);
    // Two triangles with texture (0, 0) at the rect's top left.
    const QuadVertex corners[6] = {
        {l, b, 1.0f, 1.0f, 0.0f, 1.0f}, {l, t, 1.0f, 1.0f, 0.0f, 0.0f}, {r, t, 1.0f, 1.0f, 1.0f, 0.0f},
        {l, b, 1.0f, 1.0f, 0.0f, 1.0f}, {r, t, 1.0f, 1.0f, 1.0f, 0.0f}, {r, b, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    const float cx = windowWidth * 0.5f;
    const float cy = windowHeight * 0.5f;
    const float theta = -static_cast<float>(angle) / kDegreesPerRadian;
    const float cosTheta = std::cos(theta);
    const float sinTheta = std::sin(theta);
    for (int i = 0; i < 6; ++i) {
        const float dx = corners[i].x - cx;
        // The y difference is flipped so the rotation works with y pointing up, then flipped back
        // below. Example: angle 90 in an 800 × 600 window moves (400, 100) to (600, 300), a
        // clockwise turn on screen.
        const float dy = cy - corners[i].y;
        vertices[i] = corners[i];
        vertices[i].x = cx + dx * cosTheta - dy * sinTheta;
        vertices[i].y = cy - dy * cosTheta - dx * sinTheta;
    }
}

void GLVideoSurface::initializeGL()
{
    // A context made again starts from nothing.
    ReleaseGL();
    // Connected before anything is built, so ReleaseGL runs while this context is still alive.
    contextEnding = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GLVideoSurface::ReleaseGL);
    if (context() == nullptr || !context()->isValid()) {
        Fail("the window's OpenGL context is not valid");
        return;
    }
    initializeOpenGLFunctions();

    auto rgb = std::make_unique<QOpenGLShaderProgram>();
    auto nv12 = std::make_unique<QOpenGLShaderProgram>();
    // Both programs are built as locals and kept only when both link, so a failure leaves neither
    // in place.
    for (QOpenGLShaderProgram* program : {rgb.get(), nv12.get()}) {
        const char* fragment = program == rgb.get() ? kRgbFragmentShader : kNv12FragmentShader;
        if (program == nv12.get() && breakNv12Shader) {
            fragment = "this is no shader";
        }
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
            !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link()) {
            Fail("a shader does not build: " + program->log().trimmed().toStdString());
            return;
        }
    }
    rgbProgram = std::move(rgb);
    nv12Program = std::move(nv12);
    vertexArray.create();
    vertexBuffer.create();
    vertexBuffer.setUsagePattern(QOpenGLBuffer::StreamDraw);

    glReady = true;
    // A new context gets its own warm-up after its first paint.
    warmUpScheduled = false;
    const QSurfaceFormat format = context()->format();
    // The one- and two-channel formats NV12 needs are core from OpenGL 3, and come by extension
    // before it; the adapter learns of them only after everything is built.
    const bool hasTextureRg = format.majorVersion() >= 3 || context()->hasExtension("GL_ARB_texture_rg");
    displayAdapter->SetNv12Ready(hasTextureRg);
}

void GLVideoSurface::ReleaseGL()
{
    displayAdapter->SetNv12Ready(false);
    // Once released nothing more is owed to this context: its end must not call back
    // (after the window's destruction it would call into freed memory).
    if (contextEnding) {
        disconnect(contextEnding);
        contextEnding = {};
    }
    if (!glReady) {
        return;
    }
    // The deletions below act on whatever context is current, so this one is made current first.
    makeCurrent();
    ReleaseTextures();
    rgbProgram.reset();
    nv12Program.reset();
    vertexBuffer.destroy();
    vertexArray.destroy();
    doneCurrent();
    glReady = false;
}

void GLVideoSurface::ReleaseTextures()
{
    if (textures[0] != 0 || textures[1] != 0) {
        // Both names are deleted even when one was made; GL ignores the name 0.
        glDeleteTextures(2, textures);
        textures[0] = textures[1] = 0;
    }
    textureType.reset();
    // With no type and serial 0, the next paint makes textures and uploads again.
    uploadedSerial = 0;
}

bool GLVideoSurface::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
            // Only once the native surface exists does the parent's watching begin.
            WatchParent();
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (ForwardDrag(event)) {
            return true;
        }
        // Unforwarded drags fall through to the base class.
        break;
    default:
        break;
    }
    return QOpenGLWindow::event(event);
}

bool GLVideoSurface::ForwardDrag(QEvent* event)
{
    if (event->type() == QEvent::DragLeave) {
        if (dragReceiver != nullptr) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(dragReceiver, &leave);
        }
        dragReceiver = nullptr;
        // Leave is always consumed, and is sent only to the widget that took the enter or move.
        return true;
    }
    QWidget* receiver = dropTarget;
    // Walks up from the drop target to the first enabled widget that accepts drops, stopping at
    // its top-level window.
    while (receiver != nullptr && !(receiver->acceptDrops() && receiver->isEnabled())) {
        receiver = receiver->isWindow() ? nullptr : receiver->parentWidget();
    }
    if (receiver == nullptr) {
        return false;
    }
    auto* drag = static_cast<QDropEvent*>(event);
    // The window covers the drop target's rectangle from its corner.
    const QPointF at = dropTarget->mapTo(receiver, drag->position());
    std::unique_ptr<QDropEvent> handedOn;
    if (event->type() == QEvent::DragEnter) {
        handedOn = std::make_unique<QDragEnterEvent>(at.toPoint(), drag->possibleActions(), drag->mimeData(),
                                                     drag->buttons(), drag->modifiers());
    } else if (event->type() == QEvent::DragMove) {
        handedOn = std::make_unique<QDragMoveEvent>(at.toPoint(), drag->possibleActions(), drag->mimeData(),
                                                    drag->buttons(), drag->modifiers());
    } else {
        handedOn = std::make_unique<QDropEvent>(at, drag->possibleActions(), drag->mimeData(), drag->buttons(),
                                                drag->modifiers());
    }
    // The copy starts refused, so only the receiver's own acceptance is passed back.
    handedOn->setAccepted(false);
    QCoreApplication::sendEvent(receiver, handedOn.get());
    dragReceiver = event->type() == QEvent::Drop ? nullptr : receiver;
    // The drag's source sees the receiver's answer; a drop ends the drag, so no receiver is
    // remembered after it.
    drag->setDropAction(handedOn->dropAction());
    drag->setAccepted(handedOn->isAccepted());
    return true;
}

void GLVideoSurface::WatchParent()
{
    // Under Wayland only; when the parent changes, the filter moves to the new parent.
    if (!QGuiApplication::platformName().startsWith("wayland") || parent() == watchedParent) {
        return;
    }
    if (watchedParent != nullptr) {
        watchedParent->removeEventFilter(this);
    }
    watchedParent = parent();
    if (watchedParent != nullptr) {
        watchedParent->installEventFilter(this);
    }
}

bool GLVideoSurface::eventFilter(QObject* watched, QEvent* event)
{
    // One check is pending at a time, however many exposes arrive before the timer fires.
    if (watched == watchedParent && event->type() == QEvent::Expose && !showAgainPending) {
        showAgainPending = true;
        // Once the parent has taken its expose in.
        QTimer::singleShot(0, this, &GLVideoSurface::ShowAgainIfHidden);
    }
    return QOpenGLWindow::eventFilter(watched, event);
}

void GLVideoSurface::ShowAgainIfHidden()
{
    showAgainPending = false;
    // Acts only when the parent is exposed and this window is meant to be visible but is not
    // exposed; hiding and showing it again asks for it anew.
    if (watchedParent == nullptr || !watchedParent->isExposed() || !isVisible() || isExposed()) {
        return;
    }
    LogMessage("GLVideoSurface: not exposed with its parent window; shown again\n");
    setVisible(false);
    setVisible(true);
}

void GLVideoSurface::paintGL()
{
    const auto started = std::chrono::steady_clock::now();
    if (glReady && !warmUpScheduled) {
        // Not inside this paint: a long first paint can leave a child window
        // unshown under Wayland.
        warmUpScheduled = true;
        QTimer::singleShot(0, this, &GLVideoSurface::WarmUpWindow);
    }
    if (DrawPicture(size() * devicePixelRatio())) {
        // Milliseconds measured from the start of the paint, upload included, and sent only when a
        // picture was drawn.
        emit FrameDrawn(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
}

QImage GLVideoSurface::Grab()
{
    if (!isValid()) {
        return {};
    }
    makeCurrent();
    // An offscreen target of the window's size in device pixels, so the grab never touches what is
    // on screen; textures and the upload serial are shared with the window.
    QOpenGLFramebufferObject target(size() * devicePixelRatio());
    if (!target.isValid() || !target.bind()) {
        LOG_CONDITION_FAILED(target.isValid());
        doneCurrent();
        return {};
    }
    DrawPicture(target.size());
    QImage image = target.toImage();
    target.release();
    doneCurrent();
    // The ratio gives the image the window's logical size.
    image.setDevicePixelRatio(devicePixelRatio());
    return image;
}

bool GLVideoSurface::DrawPicture(const QSize& size)
{
    glViewport(0, 0, size.width(), size.height());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // The clear comes first, so every early return leaves a black picture.
    glClear(GL_COLOR_BUFFER_BIT);
    const DecodedSample* frame = &paint.frame;
    if (!glReady || failed || frame->sample == nullptr || frame->mediaType == nullptr) {
        return false;
    }
    // Errors left by others are not ours to report.
    while (glGetError() != GL_NO_ERROR) {
    }
    // shared_ptr comparison is by object, so a new MediaType object with the same contents also
    // causes a rebuild.
    if (textureType != frame->LayoutType()) {
        ReleaseTextures();
        if (FAILED(MakeTextures(*frame))) {
            // Not again for this type: the frame stays black instead of failing at every paint.
            textureType = frame->LayoutType();
            return false;
        }
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            Fail("textures of " + std::to_string(frameWidth) + " x " + std::to_string(frameHeight) +
                 " pixels were refused (GL error 0x" + QString::number(error, 16).toStdString() + ")");
            return false;
        }
    }
    // Left empty by a failed MakeTextures for this type.
    if (textures[0] == 0) {
        return false;
    }
    // An unchanged serial reuses the texture; a paint from a resize draws without uploading. A
    // failed upload leaves the serial unchanged, so the next paint tries again.
    if (uploadedSerial != paint.frameSerial) {
        if (FAILED(Upload(*frame))) {
            return false;
        }
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            Fail("a picture upload was refused (GL error 0x" + QString::number(error, 16).toStdString() + ")");
            return false;
        }
        uploadedSerial = paint.frameSerial;
    }
    return SUCCEEDED(DrawQuad(paint.destRect, paint.angle, paint.mirrored));
}

HRESULT GLVideoSurface::MakeTextures(const DecodedSample& frame)
{
    const std::shared_ptr<MediaType> type = frame.LayoutType();
    // Set first, so the type counts as handled even when a step below fails.
    textureType = type;
    GUARD_HR(MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &frameWidth, &frameHeight));
    GUARD_HR(ReadDefaultStride(type.get(), &defaultStride));
    GUID subtype {};
    GUARD_HR(type->GetGUID(MF_MT_SUBTYPE, &subtype));
    // The FourCC of the subtype is its Data1.
    frameFourCC = subtype.Data1;
    GUARD_CONDITION(frameFourCC == kFourCCRGB32 || frameFourCC == kFourCCNV12, E_FAIL);
    GUARD_CONDITION(frameWidth > 0 && frameHeight > 0, E_FAIL);

    AllocateTextures(static_cast<GLsizei>(frameWidth), static_cast<GLsizei>(frameHeight));
    if (frameFourCC == kFourCCNV12) {
        // The colour is the picture's own, read at its own height, even when it was made smaller.
        uint32_t pictureWidth = 0;
        uint32_t pictureHeight = 0;
        GUARD_HR(MFGetAttributeSize(*frame.mediaType, MF_MT_FRAME_SIZE, &pictureWidth, &pictureHeight));
        YuvToRgb(ColourOf(*frame.mediaType, pictureHeight), yuvToRgb, yuvOffset);
    }
    return S_OK;
}

void GLVideoSurface::AllocateTextures(GLsizei width, GLsizei height)
{
    // NV12 needs a luma and a chroma texture, RGB32 only one.
    glGenTextures(frameFourCC == kFourCCNV12 ? 2 : 1, textures);
    const auto makeTexture = [this](GLuint texture, GLint internalFormat, GLsizei w, GLsizei h, GLenum format) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Null data only reserves storage; Upload fills it.
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    };
    if (frameFourCC == kFourCCNV12) {
        makeTexture(textures[0], GL_R8, width, height, GL_RED);
        // The chroma plane is half size, rounded up: 1921 × 1081 gives 961 × 541.
        makeTexture(textures[1], GL_RG8, (width + 1) / 2, (height + 1) / 2, GL_RG);
    } else {
        // The RGB32 bytes are uploaded as BGRA.
        makeTexture(textures[0], GL_RGBA8, width, height, GL_BGRA);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GLVideoSurface::WarmUpWindow()
{
    if (!isValid() || !glReady || failed) {
        return;
    }
    // Into the window's own framebuffer: a software rasteriser compiles a
    // shader's code again for each kind of target, and a grab's is another.
    // The warm-up's textures take the place of any picture's, which the next
    // paint makes and uploads again; what is drawn here it clears.
    makeCurrent();
    ReleaseTextures();
    // Viewport in device pixels, as paintGL's is.
    glViewport(0, 0, width() * devicePixelRatio(), height() * devicePixelRatio());
    WarmUp();
    doneCurrent();
    // ReleaseTextures cleared the type, so this paint rebuilds and uploads the current picture.
    update();
}

void GLVideoSurface::WarmUp()
{
    // A software rasteriser compiles a shader's code the first time it draws
    // with it. Drawing each kind once just after the first paint, before any
    // movie plays, keeps that pause out of playback. Not a power of two, as frame sizes mostly are not.
    constexpr GLsizei kSize = 6;
    for (uint32_t fourcc : {kFourCCNV12, kFourCCRGB32}) {
        // DrawQuad and AllocateTextures choose the format and program by this field; it is reset
        // afterwards, and MakeTextures sets it anew.
        frameFourCC = fourcc;
        AllocateTextures(kSize, kSize);
        DrawQuad(RECT {0, 0, kSize, kSize}, 0, false);
        glDeleteTextures(2, textures);
        textures[0] = textures[1] = 0;
    }
    frameFourCC = 0;
}

HRESULT GLVideoSurface::Upload(const DecodedSample& frame)
{
    std::shared_ptr<MediaBuffer> buffer;
    GUARD_HR(frame.sample->ConvertToContiguousBuffer(&buffer));
    const bool is2D = buffer->Is2D();
    ScopedBufferLock locked(*buffer, is2D ? ScopedBufferLock::Kind::TwoD : ScopedBufferLock::Kind::Linear);
    GUARD_HR(locked.Result());
    const uint8_t* data = locked.Data();
    // A linear buffer has no pitch of its own, so the type's default stride is used; a negative
    // value means the rows are stored bottom-up.
    const int32_t pitch = is2D ? locked.Pitch() : defaultStride;
    const size_t length = buffer->GetCurrentLength();
    const size_t rowPitch = static_cast<size_t>(std::abs(pitch));
    const auto width = static_cast<GLsizei>(frameWidth);
    const auto height = static_cast<GLsizei>(frameHeight);

    HRESULT hr = S_OK;
    // Alignment 1 stops GL from expecting rows padded to four bytes; the row length, set in
    // pixels, gives the real stride.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (frameFourCC == kFourCCRGB32) {
        // Example: a 640-wide frame needs at least 2560 bytes per row, and the buffer must hold
        // pitch × height bytes.
        if (rowPitch < frameWidth * 4u || rowPitch * frameHeight > length) {
            LOG_CONDITION_FAILED(rowPitch * frameHeight <= length);
            hr = E_FAIL;
        } else {
            glBindTexture(GL_TEXTURE_2D, textures[0]);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / 4));
            if (pitch > 0) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, data);
            } else {
                // Bottom-up image: row r starts at data + r × pitch (pitch is negative).
                for (GLsizei row = 0; row < height; ++row) {
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, width, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                                    data + static_cast<ptrdiff_t>(row) * pitch);
                }
            }
        }
    } else {
        // The media layer packs the interleaved chroma rows right after the luma rows.
        const size_t chromaOffset = rowPitch * frameHeight;
        // The chroma row length is half the pitch in two-byte pixels, so an odd pitch cannot be
        // used. Example: 1920 wide with pitch 2048 gives row lengths of 2048 and 1024, and chroma
        // starts 2048 × height bytes in.
        if (pitch <= 0 || rowPitch < frameWidth || rowPitch % 2 != 0 || rowPitch * Nv12Rows(frameHeight) > length) {
            LOG_CONDITION_FAILED(rowPitch * Nv12Rows(frameHeight) <= length);
            hr = E_FAIL;
        } else {
            glBindTexture(GL_TEXTURE_2D, textures[0]);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch));
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, data);
            glBindTexture(GL_TEXTURE_2D, textures[1]);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / 2));
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (width + 1) / 2, (height + 1) / 2, GL_RG, GL_UNSIGNED_BYTE,
                            data + chromaOffset);
        }
    }
    // The row length is state the context keeps, so it is put back for later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return hr;
}

HRESULT GLVideoSurface::DrawQuad(const RECT& rect, int32_t angle, bool mirrored)
{
    QuadVertex vertices[6];
    const auto viewWidth = static_cast<float>(width());
    // Window units, not device pixels: the vertex shader scales them over the whole viewport,
    // whether the window or a grab target.
    const auto viewHeight = static_cast<float>(height());
    BuildQuad(rect, angle, viewWidth, viewHeight, vertices);
    if (mirrored) {
        for (QuadVertex& vertex : vertices) {
            // Mirroring flips the texture across, so the picture turns inside the rotated quad.
            vertex.u = 1.0f - vertex.u;
        }
    }

    QOpenGLShaderProgram* program = frameFourCC == kFourCCNV12 ? nv12Program.get() : rgbProgram.get();
    GUARD_CONDITION(program != nullptr && program->bind(), E_FAIL);
    QOpenGLVertexArrayObject::Binder vertexArrayBinding(&vertexArray);
    vertexBuffer.bind();
    // The six vertices are written again at each draw, which is what the stream usage pattern set
    // at creation is for.
    vertexBuffer.allocate(vertices, static_cast<int>(sizeof(vertices)));
    const int position = program->attributeLocation("position");
    const int texCoord = program->attributeLocation("texCoord");
    program->enableAttributeArray(position);
    program->enableAttributeArray(texCoord);
    program->setAttributeBuffer(position, GL_FLOAT, offsetof(QuadVertex, x), 2, sizeof(QuadVertex));
    program->setAttributeBuffer(texCoord, GL_FLOAT, offsetof(QuadVertex, u), 2, sizeof(QuadVertex));
    program->setUniformValue("viewSize", viewWidth, viewHeight);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    if (frameFourCC == kFourCCNV12) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        program->setUniformValue("luma", 0);
        program->setUniformValue("chroma", 1);
        program->setUniformValue("yuvToRgb", QMatrix3x3(yuvToRgb));
        program->setUniformValue("yuvOffset", yuvOffset[0], yuvOffset[1], yuvOffset[2]);
    } else {
        program->setUniformValue("picture", 0);
    }
    glDrawArrays(GL_TRIANGLES, 0, 6);

    glBindTexture(GL_TEXTURE_2D, 0);
    // Unit 0 is made active again, so later texture binding in this file acts on unit 0.
    glActiveTexture(GL_TEXTURE0);
    vertexBuffer.release();
    program->release();
    return S_OK;
}
