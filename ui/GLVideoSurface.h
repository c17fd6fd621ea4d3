#pragma once
// The painter's GL drawing: a native child window covering the painter that
// shows the frame the painter last handed it (Show) as a textured quad,
// letterboxed and turned. Its own window, not a GL widget: a GL widget's
// picture is drawn into a buffer and then the whole main window is drawn
// again around it at every frame, which with a software rasteriser costs more
// than decoding. It takes no input and no focus: clicks, drops and keys reach
// the window under it (where the platform cannot let them through, as on
// Wayland, drops are handed on to the widget under it). It never calls the
// painter: it reports through its signals.
// RGB32 frames are one BGRA texture; NV12 frames are R8 + RG8 textures turned
// into RGB by a shader whose matrix and range come from the frame's type (the
// same colour rule the save path uses). Window thread only.
//
// GL objects live between initializeGL and the end of the context; a new
// context uploads the frame on show again.

#include "platform/media/AVUtils.h"
#include "platform/window/WindowMessage.h"
#include "ui/DecodedSample.h"
#include "ui/VideoPaint.h"

#include <QImage>
#include <QMetaObject>
#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWindow>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class GLDisplayAdapter;

// One corner of the quad: position in widget pixels, z and rhw (always 1), texture coordinates.
struct QuadVertex {
    float x, y, z, rhw, u, v;
};

class GLVideoSurface final : public QOpenGLWindow, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    // A GL failure once made (an invalid context, a shader that does not
    // build, textures or uploads the driver refuses) is final: the adapter
    // stops taking NV12 and Failed is emitted. `breakNv12Shader` makes the NV12
    // shader fail to build, a fault no driver here can be made to show.
    explicit GLVideoSurface(std::shared_ptr<GLDisplayAdapter> displayAdapter, bool breakNv12Shader = false);
    ~GLVideoSurface() override;

    // What to draw from now on; repaints.
    void Show(VideoPaint next);

    // The widget this window covers, at the same place: drags and drops that
    // reach the window go to it (or the first of its parents taking drops).
    void SetDropTarget(QWidget* widget) { dropTarget = widget; }

    // What the window shows, drawn again into an image of the window's size:
    // a window's own buffer cannot be read back once it has been shown. Null
    // until the window, once shown, has made its context.
    QImage Grab();

    // The two triangles of `rect`, turned by `angle` degrees clockwise about the
    // centre of a windowWidth × windowHeight window.
    static void BuildQuad(const RECT& rect, int32_t angle, float windowWidth, float windowHeight,
                          QuadVertex (&vertices)[6]);

    // The YUV → RGB conversion of the shader for a matrix and range: rows R, G, B
    // applied to (Y, U, V) minus `offset`, all in 0–1 units.
    static void YuvToRgb(const YuvColour& colour, float (&matrix)[9], float (&offset)[3]);
    // The matrix and range of a YUV frame type: its own tags, else the colour rule's default.
    static YuvColour ColourOf(const MediaType& type, uint32_t height);

signals:
    // After each paint that drew a frame; `paintMs` is the window thread's time in it.
    void FrameDrawn(double paintMs);
    // Once, at the first GL failure.
    void Failed(const QString& why);

protected:
    void initializeGL() override;
    void paintGL() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Draws the picture on show into the bound framebuffer of `size` device
    // pixels; false when nothing was drawn but black.
    bool DrawPicture(const QSize& size);
    HRESULT MakeTextures(const DecodedSample& frame);
    HRESULT Upload(const DecodedSample& frame);
    // Textures for frameFourCC pictures of width × height, in `textures`.
    void AllocateTextures(GLsizei width, GLsizei height);
    // Draws each kind of picture once, so that its code is compiled before any movie plays.
    void WarmUp();
    void WarmUpWindow();
    HRESULT DrawQuad(const RECT& rect, int32_t angle, bool mirrored);
    void ReleaseGL();
    void Fail(const std::string& why);
    void ReleaseTextures();
    // A Wayland child window shown before its parent was exposed is never
    // exposed itself (and so never paints): it is shown again once the parent is.
    void WatchParent();
    void ShowAgainIfHidden();
    // Hands a drag or drop event on to the widget that takes drops; true when one did.
    bool ForwardDrag(QEvent* event);

    const std::shared_ptr<GLDisplayAdapter> displayAdapter;
    QMetaObject::Connection contextEnding;
    const bool breakNv12Shader;
    QPointer<QWindow> watchedParent;
    QPointer<QWidget> dropTarget;
    QPointer<QWidget> dragReceiver; // where the drag in progress went
    bool showAgainPending = false;
    VideoPaint paint;
    bool failed = false;
    bool glReady = false;
    bool warmUpScheduled = false; // the warm-up into the window is on its way, or done, in this context
    std::unique_ptr<QOpenGLShaderProgram> rgbProgram;
    std::unique_ptr<QOpenGLShaderProgram> nv12Program;
    QOpenGLBuffer vertexBuffer {QOpenGLBuffer::VertexBuffer};
    QOpenGLVertexArrayObject vertexArray;
    // What the textures hold: made for `textureType`, filled with frame `uploadedSerial`.
    std::shared_ptr<MediaType> textureType;
    uint64_t uploadedSerial = 0;
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    int32_t defaultStride = 0;
    uint32_t frameFourCC = 0;
    GLuint textures[2] = {0, 0}; // RGB32: [0] BGRA; NV12: [0] luma R8, [1] chroma RG8
    float yuvToRgb[9] = {};
    float yuvOffset[3] = {};
};
