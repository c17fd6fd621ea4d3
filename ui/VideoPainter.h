#pragma once
// Shows the preview: a child widget of the main window at the preview
// rectangle. While a movie is attached a 16 ms timer asks the clock for the
// time, takes every frame that is due (the newest becomes the current frame),
// moves a pending turn 5 degrees on, and repaints only when one of these
// changed. Frames are taken whether or not the window is shown, so a hidden or
// minimised preview keeps the decoder's queues moving and bounded.
//
// Drawing is done by a GL child window (GLVideoSurface, in a window container)
// where an OpenGL context can be made, handed what to draw (a VideoPaint) at
// every change; elsewhere (no GL platform, no GLX, a broken driver) the painter draws
// RGB32 frames itself with QPainter, and says why in the log.
// Window thread only.

#include "platform/window/EventHandler.h"
#include "ui/DecodedSample.h"
#include "ui/DisplayAdapter.h"
#include "ui/PresentationClock.h"
#include "ui/Rgb32FrameConverter.h"
#include "ui/VideoFrameSource.h"
#include "util/Utils.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GLDisplayAdapter;
class GLVideoSurface;

// What one repaint did, for measurements.
struct RepaintReport {
    int64_t clockTime = 0;   // 100-ns, when the frame drawn was taken
    int64_t frameTime = 0;   // time stamp of the frame drawn, 100-ns
    int framesTaken = 0;     // frames taken since the last repaint; all but the newest were never shown
    double paintMs = 0;      // window-thread time spent in the repaint
};

class VideoPainter : public QWidget, public EventHandler {
    Q_OBJECT
public:
    static constexpr int kRepaintIntervalMs = 16;
    static constexpr int32_t kTurnStepDegrees = 5;
    // Space kept free around the picture, device-independent units.
    static constexpr uint32_t kMarginUnits = 10;

    enum class Drawing {
        Automatic,    // GL where a context can be made, QPainter elsewhere
        SoftwareOnly, // QPainter (RGB32 frames) even where GL works
    };

    // A GL fault that no driver here can be made to show, for tests to inject.
    enum class GLFault { None, ShaderBuild };

    // Stores the placement; nothing is created until Create. The owner destroys
    // the painter before `parent`.
    VideoPainter(QWidget* parent, float x, float y, float width, float height,
                 Drawing drawing = Drawing::Automatic);
    ~VideoPainter() override;

    // Places the widget in the parent at the stored rectangle, chooses how to
    // draw and shows it.
    HRESULT Create();
    // What Reset does with the picture on show.
    enum class Picture {
        Clear, // black until the next movie's first picture
        Keep,  // stays until a picture of the next frames replaces it (a movie played again)
    };

    // Starts (frames given) or stops showing a movie. Neither is owned. The
    // picture settles on `rotation` quarter turns once the pending turn has run.
    HRESULT Reset(VideoFrameSource* frames, PresentationClock* clock, int32_t rotation,
                  Picture picture = Picture::Clear);
    // Moves and sizes the preview (pixels in the parent); the picture is fitted
    // again and the frames are asked for at the new size.
    void SetPlacement(float x, float y, float width, float height);
    void AddPendingTurn(int32_t degrees);
    void ClearPendingTurn();
    // The frames now come from another place in the movie (a jump): the first
    // of them shows at once, whatever its time; the picture on show stays until then.
    void ShowNextFrameAtOnce();
    // The presenter that decoders ask about pixel formats; E_FAIL before Create.
    HRESULT GetDisplayAdapter(std::shared_ptr<DisplayAdapter>* adapter);
    // The painter's paints come from its own widget, not from the main window.
    bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The picture is mirrored left to right before it is turned (a movie's
    // display matrix may ask for it); kept until changed.
    void SetMirror(bool mirrored) { mirror = mirrored; }
    bool IsMirrored() const { return mirror; }
    int32_t GetAngle() const { return angle; }
    int32_t GetPendingTurn() const { return pendingTurn; }
    RECT GetDestRect() const { return destRect; }
    const DecodedSample* GetCurrentFrame() const { return currentFrame.get(); }
    // Changes whenever another frame becomes the current one.
    uint64_t GetFrameSerial() const { return frameSerial; }
    bool IsRepaintTimerActive() const { return repaintTimer.isActive(); }
    // Drawing through GL (after Create).
    bool UsesGL() const { return glSurface != nullptr; }
    // Repaints requested since Create (for tests and measurements).
    uint64_t GetRepaintRequests() const { return repaintRequests; }
    // The picture as drawn now, at the widget's size; null with GL until the
    // GL window's first paint has made its context.
    QImage GrabPicture();
    void SetRepaintObserver(std::function<void(const RepaintReport&)> observer);

    // Letterboxes a w × h picture into `target`; all zero when w or h is 0.
    static RECT FitRect(uint32_t w, uint32_t h, const RECT& target);
    // One animation step: `angle` moves 5 degrees towards the end of `pendingTurn`.
    static void StepTurn(int32_t* angle, int32_t* pendingTurn);
    // Pops every queued frame whose time stamp has been reached; the newest
    // becomes `current`. Returns how many were popped.
    static int TakeDueFrames(VideoFrameSource& frames, int64_t clockTime,
                             std::unique_ptr<DecodedSample>* current);
    // Whether an OpenGL context can be made on this platform (asked once, cached);
    // `why` says what failed.
    static bool CanUseGL(std::string* why);

    // The largest size the picture is drawn at, in device pixels: the space
    // within the margins, whichever way the picture is turned.
    void GetViewSize(uint32_t* width, uint32_t* height) const;

    // The letterbox rectangle for `type` in this painter's window (margins included).
    HRESULT ComputeDestRect(const MediaType& type, RECT* rect) const;

    // Before Create: the GL child fails as `fault` says.
    void InjectGLFault(GLFault fault) { injectedFault = fault; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The 16 ms tick: takes due frames, steps the turn, repaints on a change.
    void OnRepaintTick();
    void RequestRepaint();
    void DrawSoftware(QPainter& painter);
    // After each repaint that drew a frame (the GL child's or our own).
    void OnFrameDrawn(double paintMs);
    // GL failed after start-up (`why`): the painter drops its GL child and draws
    // RGB32 pictures with QPainter from then on; frames already decoded as NV12
    // are converted here.
    void OnGLFailed(const std::string& why);

    QWidget* const parentWindow;
    float windowX;
    float windowY;
    float windowWidth;
    float windowHeight;
    const Drawing drawing;
    int32_t pendingTurn = 0;
    int32_t angle = 0;
    bool mirror = false;
    RECT destRect {};
    VideoFrameSource* frames = nullptr;
    PresentationClock* clock = nullptr;
    std::unique_ptr<DecodedSample> currentFrame;
    // The attached frames have not shown their first picture yet.
    bool firstFrameDue = false;
    uint64_t frameSerial = 0;
    // The type the geometry was made for; a new one refits the picture.
    std::shared_ptr<MediaType> geometryType;
    int64_t takenAtTime = 0;   // clock time when the current frame was taken
    int framesTakenSinceDrawn = 0;
    uint64_t repaintRequests = 0;
    bool softwareFormatLogged = false;
    GLFault injectedFault = GLFault::None;
    // Converts NV12 frames for QPainter once GL has failed.
    Rgb32FrameConverter softwareConverter;
    QTimer repaintTimer;
    std::shared_ptr<GLDisplayAdapter> displayAdapter;
    GLVideoSurface* glSurface = nullptr; // owned by glContainer
    QWidget* glContainer = nullptr;      // a child widget: Qt deletes it with the painter
    // The GL picture drawn again for QPainter (a grab of the window draws its
    // widgets, and the GL window is none), and what it was drawn from.
    QImage glPicture;
    uint64_t glPictureRequest = 0;
    std::function<void(const RepaintReport&)> repaintObserver;
};
