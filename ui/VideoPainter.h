#pragma once
// Shows the preview: a child GL widget of the main window at the preview
// rectangle. While a decoder is attached a 16 ms timer repaints it whenever
// there is something new to draw; each
// repaint asks the clock for the time, takes every decoded frame that is due,
// and draws the newest one letterboxed and turned, 5 degrees nearer to the
// chosen rotation per repaint. Window thread only.

#include "playback/DecodedSample.h"
#include "playback/DisplayAdapter.h"
#include "ui/EventHandler.h"
#include "util/Utils.h"

#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class PlaybackClock;
class VideoDecoder;
class GLDisplayAdapter;

// One corner of the quad: position in widget pixels, z and rhw (always 1), texture coordinates.
struct QuadVertex {
    float x, y, z, rhw, u, v;
};

// What one repaint did, for measurements.
struct RepaintReport {
    int64_t clockTime = 0;   // 100-ns
    int64_t frameTime = 0;   // time stamp of the frame drawn, 100-ns
    int framesTaken = 0;     // frames popped by this repaint; all but the newest were never shown
    double paintMs = 0;      // window-thread time spent in the repaint
};

class VideoPainter : public QOpenGLWidget, public EventHandler, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    static constexpr int kRepaintIntervalMs = 16;
    static constexpr int32_t kTurnStepDegrees = 5;
    // Space kept free around the picture, device-independent units.
    static constexpr uint32_t kMarginUnits = 10;

    // Stores the placement; nothing is created until Create. The owner destroys
    // the painter before `parent`.
    VideoPainter(QWidget* parent, float x, float y, float width, float height);
    ~VideoPainter() override;

    // Places the widget in the parent at the stored rectangle and shows it.
    HRESULT Create();
    // Starts (decoder given) or stops showing a movie. Neither is owned.
    HRESULT Reset(VideoDecoder* decoder, PlaybackClock* clock, int32_t rotation);
    void AddPendingTurn(int32_t degrees);
    void ClearPendingTurn();
    // The presenter that decoders ask about pixel formats; E_FAIL before Create.
    HRESULT GetDisplayAdapter(std::shared_ptr<DisplayAdapter>* adapter);
    // The painter's paints come from its own widget, not from the main window.
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    int32_t GetAngle() const { return angle; }
    int32_t GetPendingTurn() const { return pendingTurn; }
    RECT GetDestRect() const { return destRect; }
    const DecodedSample* GetCurrentFrame() const { return currentFrame.get(); }
    bool IsRepaintTimerActive() const { return repaintTimer.isActive(); }
    void SetRepaintObserver(std::function<void(const RepaintReport&)> observer);

    // Letterboxes a w × h picture into `target`; all zero when w or h is 0.
    static RECT FitRect(uint32_t w, uint32_t h, const RECT& target);
    // The two triangles of `rect`, turned by `angle` degrees clockwise about the
    // centre of a windowWidth × windowHeight window.
    static void BuildQuad(const RECT& rect, int32_t angle, float windowWidth, float windowHeight,
                          QuadVertex (&vertices)[6]);
    // One animation step: `angle` moves 5 degrees towards the end of `pendingTurn`.
    static void StepTurn(int32_t* angle, int32_t* pendingTurn);
    // Pops every queued frame whose time stamp has been reached; the newest
    // becomes `current`. Returns how many were popped.
    static int TakeDueFrames(VideoDecoder& decoder, int64_t clockTime,
                             std::unique_ptr<DecodedSample>* current);

    // The letterbox rectangle for `type` in this painter's window (margins included).
    HRESULT ComputeDestRect(const MediaType& type, RECT* rect) const;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    // The 16 ms timer: repaints when a frame has become due or a turn is animating.
    void OnRepaintTick();
    bool NeedsRepaint();
    void DrawFrame(RepaintReport* report);
    HRESULT UpdateGeometry();
    HRESULT CopyFrameToTexture();
    HRESULT DrawQuad();
    void ReleaseGL();
    void ReleaseTextures();

    QWidget* const parentWindow;
    const float windowX;
    const float windowY;
    const float windowWidth;
    const float windowHeight;
    int32_t pendingTurn = 0;
    int32_t angle = 0;
    RECT destRect {};
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    int32_t defaultStride = 0;
    uint32_t frameFourCC = 0;
    VideoDecoder* decoder = nullptr;
    PlaybackClock* clock = nullptr;
    std::unique_ptr<DecodedSample> currentFrame;
    // The type the geometry and textures were made for; a new one remakes them.
    std::shared_ptr<MediaType> geometryType;
    bool textureHoldsCurrentFrame = false;
    QTimer repaintTimer;
    std::shared_ptr<GLDisplayAdapter> displayAdapter;
    std::function<void(const RepaintReport&)> repaintObserver;

    // GL objects, alive between initializeGL and the context's end.
    bool glReady = false;
    std::unique_ptr<QOpenGLShaderProgram> rgbProgram;
    std::unique_ptr<QOpenGLShaderProgram> nv12Program;
    QOpenGLBuffer vertexBuffer {QOpenGLBuffer::VertexBuffer};
    QOpenGLVertexArrayObject vertexArray;
    GLuint textures[2] = {0, 0}; // RGB32: [0] BGRA; NV12: [0] luma R8, [1] chroma RG8
    float yuvToRgb[9] = {};
    float yuvOffset[3] = {};
};
