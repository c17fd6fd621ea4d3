#pragma once
// The painter's GL drawing: a child GL widget covering the painter that shows
// the painter's current frame as a textured quad, letterboxed and turned.
// RGB32 frames are one BGRA texture; NV12 frames are R8 + RG8 textures turned
// into RGB by a shader whose matrix and range come from the frame's type (the
// same colour rule the save path uses). Window thread only.
//
// GL objects live between initializeGL and the end of the context: a widget
// moved to another window gets a new context, and the frame on show is
// uploaded again there.

#include "platform/media/AVUtils.h"
#include "platform/window/WindowMessage.h"
#include "ui/DecodedSample.h"
#include "ui/VideoPainter.h"

#include <QMetaObject>
#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>

#include <cstdint>
#include <memory>
#include <string>

class GLDisplayAdapter;

class GLVideoSurface final : public QOpenGLWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    // A GL failure once made (an invalid context, a shader that does not
    // build, textures or uploads the driver refuses) is final: the adapter
    // stops taking NV12 and the painter is told, later on the window thread,
    // to draw with QPainter.
    GLVideoSurface(VideoPainter* painter, std::shared_ptr<GLDisplayAdapter> displayAdapter,
                   VideoPainter::GLFault fault = VideoPainter::GLFault::None);
    ~GLVideoSurface() override;

    // The YUV → RGB conversion of the shader for a matrix and range: rows R, G, B
    // applied to (Y, U, V) minus `offset`, all in 0–1 units.
    static void YuvToRgb(const YuvColour& colour, float (&matrix)[9], float (&offset)[3]);
    // The matrix and range of a YUV frame type: its own tags, else the colour rule's default.
    static YuvColour ColourOf(const MediaType& type, uint32_t height);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    HRESULT MakeTextures(const DecodedSample& frame);
    HRESULT Upload(const DecodedSample& frame);
    // Textures for frameFourCC pictures of width × height, in `textures`.
    void AllocateTextures(GLsizei width, GLsizei height);
    void WarmUp();
    HRESULT DrawQuad(const RECT& rect, int32_t angle, bool mirrored);
    void ReleaseGL();
    void Fail(const std::string& why);
    void ReleaseTextures();

    VideoPainter* const painter;
    const std::shared_ptr<GLDisplayAdapter> displayAdapter;
    QMetaObject::Connection contextEnding;
    const VideoPainter::GLFault fault;
    bool failed = false;
    bool glReady = false;
    bool warmedUp = false; // both programs have drawn once in this context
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
