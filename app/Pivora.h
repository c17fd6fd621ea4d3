#pragma once
// The main window: the movie preview, the five buttons, the save jobs with
// their pane and scroll bar. It lays them out again whenever the window's size
// changes, offers every window message to them in order before handling it
// itself, paints them, asks before closing while saves are under way, and
// runs the user's commands, each only where it can succeed. Window thread only.

#include "app/MainWindowLayout.h"
#include "app/MovieQueue.h"
#include "app/OpenDialogFolder.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowMessageHandler.h"
#include "transcode/TranscodeJob.h"
#include "util/Utils.h"

#include <QTimer>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DrawnControls;
class EventHandler;
class QLabel;
class QMessageBox;
class JobListPane;
class JobNotices;
class JobListScrollBar;
class MainFrame;
class MessageWindow;
class Paintable;
class RoundButton;
class TimelineBar;
class TranscodeJobList;
class VideoPlayer;

// The message for a save with nothing to turn (translated where shown).
constexpr char kNothingToTurn[] = QT_TRANSLATE_NOOP("Pivora", "Nothing to turn: turn the movie first.");

class Pivora final : public WindowMessageHandler {
public:
    Pivora();
    // Tears down in a fixed order: buttons, job list (a save still running is
    // cancelled and joined), pane, scroll bar, player, then the window.
    ~Pivora() override;
    Pivora(const Pivora&) = delete;
    Pivora& operator=(const Pivora&) = delete;

    // Builds the window and its contents and shows it at a size that suits the
    // screen. Called once.
    HRESULT Create();

    LRESULT OnWindowMessage(HWND hwnd, const WindowMessage& message) override;
    HRESULT OnPaint();

    // Commands.
    void UpdateButtons();
    void OnOpen();
    void OnPlayPause();
    void OnRotateClockwise();
    void OnRotateAntiClockwise();
    // Ctrl+Right and Ctrl+Left: 5 s on or back; Home and End: the first and last picture.
    void OnJump(uint16_t commandId);
    void OnSave();
    // Saves as the last save dialog of this run chose (kind and folder), under
    // the suggested name made free, without asking.
    void OnQuickSave();
    // Quick saves the movie on show and every one waiting, each with the same
    // turn from its own upright; the batch then ends.
    void OnSaveAllRemaining();
    void OnNextMovie();
    void OnPreviousMovie();
    void OnDropFiles(const DroppedFiles& files);
    void OnPlayerFailed();
    // Opens `path` in the preview when it is a movie; otherwise says why and
    // keeps the movie on show.
    void OpenMovie(const std::string& path);
    // Opens the first of `paths` that is a movie; the others after it wait in
    // order. Those that are no movie are said and left out. When none is a
    // movie the movie on show and its batch stay.
    void OpenMovies(const std::vector<std::string>& paths);
    // The movies opened together, the one on show among them.
    const MovieQueue& GetMovies() const { return movies; }
    // Whether a save would change the picture: a turn, or a display matrix to apply.
    bool HasSomethingToTurn() const;

    // The open dialog, starting where the last movie was opened: the chosen
    // paths in the dialog's order, or none when cancelled.
    std::vector<std::string> ChooseMovieFiles();
    // The save dialog, suggesting a name next to the movie. A cancelled dialog
    // gives an empty output path. `extension` is the text after the last "."
    // of the chosen file name, empty when there is none. `kind` follows the
    // chosen file type.
    HRESULT ChooseSaveFileName(const std::string& moviePath, std::string* outputPath, std::string* extension,
                               TranscodeKind* kind);

    HWND GetWindow() const { return window; }
    MainFrame* GetFrame() const { return frame.get(); }
    VideoPlayer* GetPlayer() const { return player.get(); }
    TranscodeJobList* GetJobList() const { return jobList.get(); }
    JobListPane* GetJobListPane() const { return jobListPane.get(); }
    JobListScrollBar* GetScrollBar() const { return scrollBar.get(); }
    TimelineBar* GetTimeline() const { return timeline.get(); }
    // The buttons in layout order: open, play/pause, rotate anti-clockwise,
    // rotate clockwise, save.
    RoundButton* GetButton(size_t index) const;
    // The buttons and job rows as the keyboard and assistive technology reach them.
    DrawnControls* GetDrawnControls() const { return drawnControls.get(); }
    const std::vector<EventHandler*>& GetHandlers() const { return handlers; }
    const std::vector<Paintable*>& GetPaintables() const { return paintables; }
    // What an empty preview shows: how to start.
    QLabel* GetStartHint() const { return startHint; }
    // Where the parts are now.
    const MainWindowLayout& GetLayout() const { return layout; }

private:
    void AddButton(std::unique_ptr<RoundButton>* field, size_t index, void (Pivora::*command)(), bool enabled,
                   uint16_t imageId, const char* toolTip);
    void OnCommand(uint16_t commandId);
    LRESULT OnClose(HWND hwnd, const WindowMessage& message);
    // Places every part for a client area `size` pixels large.
    void ApplyLayout(QSize size);
    // The tooltip for the pointer at (x, y): a button's name and key, a job's details.
    void UpdateToolTip(int x, int y);
    void ShowKeyboardShortcuts();
    // The timeline follows the player; a drag's jumps go out as fast as the decoder lands them.
    void UpdateTimeline();
    void OnTimelineSeek(int64_t time);
    // Opens the movie at `index` of the batch; one that is no movie is said
    // and left out, and the next one in the direction of `step` (+1 or -1) is
    // tried. False when none opened.
    bool OpenQueuedMovie(size_t index, int step);
    // Checks `outputPath` as every save must and queues the job: empty, or
    // why it was refused, in words for a box.
    std::string QueueSave(const std::string& moviePath, const std::string& outputPath, int rotation,
                          TranscodeKind kind, bool freeNameAtStart);
    // Queues `moviePath` turned by `rotation` under its quick-save name: empty, or why not.
    std::string QuickSave(const std::string& moviePath, int rotation);
    // A movie is on show and a save would change it; says so when it would not.
    bool ReadyToSave();
    // After a save was queued: the next movie of the batch plays, or the
    // preview pauses with the movie and its turn.
    void AfterSaveQueued();
    void UpdateTitle();

    std::unique_ptr<RoundButton> openButton;
    std::unique_ptr<RoundButton> playPauseButton;
    std::unique_ptr<RoundButton> rotateAntiClockwiseButton;
    std::unique_ptr<RoundButton> rotateClockwiseButton;
    std::unique_ptr<RoundButton> saveButton;
    std::unique_ptr<TimelineBar> timeline;
    QTimer timelineTimer;    // while a movie is loaded
    int64_t scrubTarget = -1; // the drag's newest time, waiting for the decoder; -1 when none
    std::unique_ptr<DrawnControls> drawnControls; // a child of `window`, gone before the buttons
    std::vector<EventHandler*> handlers;   // offered every message, in order
    std::vector<Paintable*> paintables;    // painted on every WM_PAINT, in order
    std::unique_ptr<TranscodeJobList> jobList;
    std::unique_ptr<JobNotices> jobNotices; // sees the job list's messages before it does
    std::unique_ptr<JobListPane> jobListPane;
    std::unique_ptr<JobListScrollBar> scrollBar;
    std::unique_ptr<VideoPlayer> player;
    // The top-level window; it owns `window`, its client widget.
    std::unique_ptr<MainFrame> frame;
    MessageWindow* window = nullptr;
    QLabel* startHint = nullptr;        // a child of `window`
    QMessageBox* exitQuestion = nullptr; // while the question about unfinished saves is open
    MainWindowLayout layout;
    OpenDialogFolder openFolder;
    MovieQueue movies;
    // What the save dialog last chose in this run, for the quick saves.
    TranscodeKind lastSaveKind = TranscodeKind::Reencode;
    std::string lastSaveFolder; // empty: beside each movie
};
