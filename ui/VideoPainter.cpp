#include "ui/VideoPainter.h"

#include "platform/media/ImageLayout.h"
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaUtils.h"
#include "platform/media/SourceReader.h"
#include "playback/PlaybackClocks.h"
#include "playback/VideoDecoder.h"
#include "ui/D2DManager.h"

#include <QOpenGLContext>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {
constexpr uint32_t kFourCCNV12 = MakeFourCC('N', 'V', '1', '2');
constexpr uint32_t kFourCCRGB32 = 22; // Data1 of MFVideoFormat_RGB32
constexpr float kDegreesPerRadian = 57.2957795f;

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

const char* const kRgbFragmentShader = R"(
uniform sampler2D picture;
varying vec2 uv;
void main()
{
    gl_FragColor = vec4(texture2D(picture, uv).rgb, 1.0);
}
)";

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

// The YUV → RGB conversion for the frame's matrix and range, rows R, G, B.
// Types that do not say use BT.709 for HD pictures and BT.601 below, limited range.
void YuvConversion(const MediaType& type, uint32_t height, float (&matrix)[9], float (&offset)[3])
{
    uint32_t transfer = MFGetAttributeUINT32(type, MF_MT_YUV_MATRIX, MFVideoTransferMatrix_Unknown);
    if (transfer != MFVideoTransferMatrix_BT709 && transfer != MFVideoTransferMatrix_BT601) {
        transfer = height >= 720 ? MFVideoTransferMatrix_BT709 : MFVideoTransferMatrix_BT601;
    }
    const bool fullRange =
        MFGetAttributeUINT32(type, MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_16_235) == MFNominalRange_0_255;
    const float kr = transfer == MFVideoTransferMatrix_BT709 ? 0.2126f : 0.299f;
    const float kb = transfer == MFVideoTransferMatrix_BT709 ? 0.0722f : 0.114f;
    const float kg = 1.0f - kr - kb;
    const float ys = fullRange ? 1.0f : 255.0f / 219.0f;
    const float cs = fullRange ? 1.0f : 255.0f / 224.0f;
    offset[0] = fullRange ? 0.0f : 16.0f / 255.0f;
    offset[1] = 128.0f / 255.0f;
    offset[2] = 128.0f / 255.0f;
    const float m[9] = {
        ys, 0.0f, 2.0f * (1.0f - kr) * cs,
        ys, -2.0f * kb * (1.0f - kb) / kg * cs, -2.0f * kr * (1.0f - kr) / kg * cs,
        ys, 2.0f * (1.0f - kb) * cs, 0.0f,
    };
    std::copy(std::begin(m), std::end(m), matrix);
}

} // namespace

// Answers the decoder's format question: NV12 while a GL context that can
// sample one- and two-channel textures exists. Read on the decode thread.
class GLDisplayAdapter final : public DisplayAdapter {
public:
    bool CanConvertFormat(uint32_t fourcc) const override
    {
        return fourcc == kFourCCNV12 && nv12Ready.load(std::memory_order_acquire);
    }
    void SetNv12Ready(bool ready) { nv12Ready.store(ready, std::memory_order_release); }

private:
    std::atomic<bool> nv12Ready {false};
};

VideoPainter::VideoPainter(QWidget* parent, float x, float y, float width, float height)
    : parentWindow(parent), windowX(x), windowY(y), windowWidth(width), windowHeight(height)
{
    repaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&repaintTimer, &QTimer::timeout, this, &VideoPainter::OnRepaintTick);
}

VideoPainter::~VideoPainter()
{
    repaintTimer.stop();
    ReleaseGL();
}

HRESULT VideoPainter::Create()
{
    GUARD_CONDITION(displayAdapter == nullptr, E_UNEXPECTED);
    displayAdapter = std::make_shared<GLDisplayAdapter>();
    setParent(parentWindow);
    setGeometry(static_cast<int>(windowX), static_cast<int>(windowY), static_cast<int>(windowWidth),
                static_cast<int>(windowHeight));
    show();
    return S_OK;
}

HRESULT VideoPainter::Reset(VideoDecoder* newDecoder, PlaybackClock* newClock, int32_t rotation)
{
    LogMessage("VideoPainter::Reset(%p, %p)\n", static_cast<void*>(newDecoder), static_cast<void*>(newClock));
    currentFrame.reset();
    textureHoldsCurrentFrame = false;
    angle = rotation * 90;
    destRect = RECT {};
    geometryType.reset();
    decoder = newDecoder;
    clock = newClock;
    if (decoder != nullptr) {
        repaintTimer.start(kRepaintIntervalMs);
    } else {
        repaintTimer.stop();
    }
    update();
    return S_OK;
}

void VideoPainter::AddPendingTurn(int32_t degrees)
{
    pendingTurn += degrees;
}

void VideoPainter::ClearPendingTurn()
{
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
    return false;
}

void VideoPainter::SetRepaintObserver(std::function<void(const RepaintReport&)> observer)
{
    repaintObserver = std::move(observer);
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

void VideoPainter::BuildQuad(const RECT& rect, int32_t angle, float windowWidth, float windowHeight,
                             QuadVertex (&vertices)[6])
{
    const float l = static_cast<float>(rect.left);
    const float t = static_cast<float>(rect.top);
    const float r = static_cast<float>(rect.right);
    const float b = static_cast<float>(rect.bottom);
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
        const float dy = cy - corners[i].y;
        vertices[i] = corners[i];
        vertices[i].x = cx + dx * cosTheta - dy * sinTheta;
        vertices[i].y = cy - dy * cosTheta - dx * sinTheta;
    }
}

void VideoPainter::StepTurn(int32_t* angle, int32_t* pendingTurn)
{
    if (*pendingTurn > 0) {
        *angle += kTurnStepDegrees;
        *pendingTurn -= kTurnStepDegrees;
    } else if (*pendingTurn < 0) {
        *angle -= kTurnStepDegrees;
        *pendingTurn += kTurnStepDegrees;
    }
}

int VideoPainter::TakeDueFrames(VideoDecoder& decoder, int64_t clockTime,
                                std::unique_ptr<DecodedSample>* current)
{
    int taken = 0;
    for (const DecodedSample* next = decoder.PeekVideoFrame(); next != nullptr && next->timestamp <= clockTime;
         next = decoder.PeekVideoFrame()) {
        *current = decoder.PopVideoFrame();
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
    ReadPixelAspect(&type, &ratio);
    const RECT picture = ApplyPixelAspect(areaRect, ratio);

    const auto marginX = static_cast<int32_t>(ToPixelsX(kMarginUnits));
    const auto marginY = static_cast<int32_t>(ToPixelsY(kMarginUnits));
    RECT target;
    target.left = marginX;
    target.top = marginY;
    target.right = static_cast<int32_t>(windowWidth - static_cast<float>(marginX));
    target.bottom = static_cast<int32_t>(windowHeight - static_cast<float>(marginY));
    *rect = FitRect(static_cast<uint32_t>(picture.right - picture.left),
                    static_cast<uint32_t>(picture.bottom - picture.top), target);
    return S_OK;
}

void VideoPainter::initializeGL()
{
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &VideoPainter::ReleaseGL,
            Qt::UniqueConnection);
    initializeOpenGLFunctions();

    auto rgb = std::make_unique<QOpenGLShaderProgram>();
    auto nv12 = std::make_unique<QOpenGLShaderProgram>();
    for (QOpenGLShaderProgram* program : {rgb.get(), nv12.get()}) {
        const char* fragment = program == rgb.get() ? kRgbFragmentShader : kNv12FragmentShader;
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
            !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) ||
            !program->link()) {
            LogMessage("VideoPainter: shader build failed: %s\n", program->log().toUtf8().constData());
            return;
        }
    }
    rgbProgram = std::move(rgb);
    nv12Program = std::move(nv12);
    vertexArray.create();
    vertexBuffer.create();
    vertexBuffer.setUsagePattern(QOpenGLBuffer::StreamDraw);

    glReady = true;
    // Textures of the new context are made again from the current frame.
    destRect = RECT {};
    geometryType.reset();
    textureHoldsCurrentFrame = false;
    const QSurfaceFormat format = context()->format();
    const bool hasTextureRg = format.majorVersion() >= 3 || context()->hasExtension("GL_ARB_texture_rg");
    if (displayAdapter != nullptr) {
        displayAdapter->SetNv12Ready(hasTextureRg);
    }
}

void VideoPainter::ReleaseGL()
{
    if (displayAdapter != nullptr) {
        displayAdapter->SetNv12Ready(false);
    }
    if (!glReady) {
        return;
    }
    makeCurrent();
    ReleaseTextures();
    rgbProgram.reset();
    nv12Program.reset();
    vertexBuffer.destroy();
    vertexArray.destroy();
    doneCurrent();
    glReady = false;
    destRect = RECT {};
    geometryType.reset();
    textureHoldsCurrentFrame = false;
}

void VideoPainter::ReleaseTextures()
{
    if (textures[0] != 0 || textures[1] != 0) {
        glDeleteTextures(2, textures);
        textures[0] = textures[1] = 0;
    }
}

void VideoPainter::OnRepaintTick()
{
    if (NeedsRepaint()) {
        update();
    }
}

bool VideoPainter::NeedsRepaint()
{
    // A repaint that would draw the same picture again is skipped: compositing
    // the window costs more than the check.
    if (decoder == nullptr || clock == nullptr) {
        return false;
    }
    // The time is read on every tick: reading it is how the wall clock finds the end.
    int64_t clockTime = 0;
    const bool timeKnown = SUCCEEDED(clock->GetTime(&clockTime));
    if (pendingTurn != 0 || currentFrame == nullptr || !textureHoldsCurrentFrame) {
        return true;
    }
    const DecodedSample* next = decoder->PeekVideoFrame();
    return next != nullptr && (!timeKnown || next->timestamp <= clockTime);
}

void VideoPainter::paintGL()
{
    const auto started = std::chrono::steady_clock::now();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    RepaintReport report;
    report.framesTaken = -1;
    DrawFrame(&report);
    if (repaintObserver && report.framesTaken >= 0) {
        report.paintMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        repaintObserver(report);
    }
}

void VideoPainter::DrawFrame(RepaintReport* report)
{
    if (decoder == nullptr || clock == nullptr || !glReady) {
        return;
    }
    if (currentFrame == nullptr && decoder->PeekVideoFrame() == nullptr) {
        return;
    }
    int64_t clockTime = 0;
    const HRESULT hr = clock->GetTime(&clockTime);
    if (FAILED(hr)) {
        LOG_HR_FAILED(hr);
        return;
    }
    const int taken = TakeDueFrames(*decoder, clockTime, &currentFrame);
    if (currentFrame == nullptr) {
        return;
    }
    if (taken > 0) {
        textureHoldsCurrentFrame = false;
    }
    // A frame of another type (size or format change) remakes the geometry and textures.
    if ((destRect.left == 0 && destRect.top == 0 && destRect.right == 0 && destRect.bottom == 0) ||
        geometryType != currentFrame->mediaType) {
        UpdateGeometry();
        textureHoldsCurrentFrame = false;
    }
    if (!textureHoldsCurrentFrame) {
        textureHoldsCurrentFrame = SUCCEEDED(CopyFrameToTexture());
    }
    if (FAILED(DrawQuad())) {
        return;
    }
    report->clockTime = clockTime;
    report->frameTime = currentFrame->timestamp;
    report->framesTaken = taken;
}

HRESULT VideoPainter::UpdateGeometry()
{
    const std::shared_ptr<MediaType> type = currentFrame->mediaType;
    GUARD_CONDITION(type != nullptr, E_POINTER);
    geometryType = type;
    ReleaseTextures();
    GUARD_HR(MFGetAttributeSize(*type, MF_MT_FRAME_SIZE, &frameWidth, &frameHeight));
    GUARD_HR(ReadDefaultStride(type.get(), &defaultStride));
    GUARD_HR(ComputeDestRect(*type, &destRect));
    GUID subtype {};
    GUARD_HR(type->GetGUID(MF_MT_SUBTYPE, &subtype));
    frameFourCC = subtype.Data1;
    GUARD_CONDITION(frameFourCC == kFourCCRGB32 || frameFourCC == kFourCCNV12, E_FAIL);
    GUARD_CONDITION(frameWidth > 0 && frameHeight > 0, E_FAIL);

    const auto width = static_cast<GLsizei>(frameWidth);
    const auto height = static_cast<GLsizei>(frameHeight);
    glGenTextures(frameFourCC == kFourCCNV12 ? 2 : 1, textures);
    const auto makeTexture = [this](GLuint texture, GLint internalFormat, GLsizei w, GLsizei h, GLenum format) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    };
    if (frameFourCC == kFourCCNV12) {
        makeTexture(textures[0], GL_R8, width, height, GL_RED);
        makeTexture(textures[1], GL_RG8, (width + 1) / 2, (height + 1) / 2, GL_RG);
        YuvConversion(*type, frameHeight, yuvToRgb, yuvOffset);
    } else {
        makeTexture(textures[0], GL_RGBA8, width, height, GL_BGRA);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return S_OK;
}

HRESULT VideoPainter::CopyFrameToTexture()
{
    GUARD_CONDITION(textures[0] != 0, E_FAIL);
    std::shared_ptr<MediaBuffer> buffer;
    GUARD_HR(currentFrame->sample->ConvertToContiguousBuffer(&buffer));
    uint8_t* data = nullptr;
    int32_t pitch = 0;
    const bool is2D = buffer->Is2D();
    if (is2D) {
        GUARD_HR(buffer->Lock2D(&data, &pitch));
    } else {
        uint32_t maxLength = 0;
        uint32_t currentLength = 0;
        GUARD_HR(buffer->Lock(&data, &maxLength, &currentLength));
        pitch = defaultStride;
    }
    const size_t length = buffer->GetCurrentLength();
    const size_t rowPitch = static_cast<size_t>(std::abs(pitch));
    const auto width = static_cast<GLsizei>(frameWidth);
    const auto height = static_cast<GLsizei>(frameHeight);

    HRESULT hr = S_OK;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (frameFourCC == kFourCCRGB32) {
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
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (is2D) {
        buffer->Unlock2D();
    } else {
        buffer->Unlock();
    }
    return hr;
}

HRESULT VideoPainter::DrawQuad()
{
    StepTurn(&angle, &pendingTurn);
    QuadVertex vertices[6];
    BuildQuad(destRect, angle, windowWidth, windowHeight, vertices);
    // Nothing to sample yet (geometry failed before any texture existed): leave the black.
    if (textures[0] == 0) {
        return S_FALSE;
    }

    QOpenGLShaderProgram* program = frameFourCC == kFourCCNV12 ? nv12Program.get() : rgbProgram.get();
    GUARD_CONDITION(program != nullptr && program->bind(), E_FAIL);
    QOpenGLVertexArrayObject::Binder vertexArrayBinding(&vertexArray);
    vertexBuffer.bind();
    vertexBuffer.allocate(vertices, static_cast<int>(sizeof(vertices)));
    const int position = program->attributeLocation("position");
    const int texCoord = program->attributeLocation("texCoord");
    program->enableAttributeArray(position);
    program->enableAttributeArray(texCoord);
    program->setAttributeBuffer(position, GL_FLOAT, offsetof(QuadVertex, x), 2, sizeof(QuadVertex));
    program->setAttributeBuffer(texCoord, GL_FLOAT, offsetof(QuadVertex, u), 2, sizeof(QuadVertex));
    program->setUniformValue("viewSize", windowWidth, windowHeight);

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
    glActiveTexture(GL_TEXTURE0);
    vertexBuffer.release();
    program->release();
    return S_OK;
}
