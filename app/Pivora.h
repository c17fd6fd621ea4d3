#pragma once
// The main window: the movie preview, the five buttons, the save jobs with
// their pane and scroll bar. It lays them out once, offers every window
// message to them in order before handling it itself, paints them, asks
// before closing while saves are under way, and runs the user's commands.
// Window thread only.

#include "app/OpenDialogFolder.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowMessageHandler.h"
#include "transcode/TranscodeJob.h"
#include "util/Utils.h"

#include <memory>
#include <string>
#include <vector>

class EventHandler;
class JobListPane;
class JobNotices;
class JobListScrollBar;
class MainFrame;
class MessageWindow;
class Paintable;
class RoundButton;
class TranscodeJobList;
class VideoPlayer;

// Client area in device-independent units.
constexpr uint32_t kClientWidthUnits = 651;
constexpr uint32_t kClientHeightUnits = 381;

class Pivora final : public WindowMessageHandler {
public:
    Pivora();
    // Tears down in a fixed order: buttons, job list (a save still running is
    // cancelled and joined), pane, scroll bar, player, then the window.
    ~Pivora() override;
    Pivora(const Pivora&) = delete;
    Pivora& operator=(const Pivora&) = delete;

    // Builds the window and its contents and shows it. Called once.
    HRESULT Create();

    LRESULT OnWindowMessage(HWND hwnd, const WindowMessage& message) override;
    HRESULT OnPaint();

    // Commands.
    void UpdateButtons();
    void OnOpen();
    void OnPlayPause();
    void OnRotateClockwise();
    void OnRotateAntiClockwise();
    void OnSave();
    void OnDropFiles(const DroppedFiles& files);
    void OnPlayerFailed();

    // The open dialog, starting where the last movie was opened: the chosen
    // path, or empty when cancelled.
    std::string ChooseMovieFile();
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
    // The buttons in layout order: open, play/pause, rotate anti-clockwise,
    // rotate clockwise, save.
    RoundButton* GetButton(size_t index) const;
    const std::vector<EventHandler*>& GetHandlers() const { return handlers; }
    const std::vector<Paintable*>& GetPaintables() const { return paintables; }

private:
    void AddButton(std::unique_ptr<RoundButton>* field, uint32_t x, void (Pivora::*command)(), bool enabled,
                   uint16_t imageId);
    void OnCommand(uint16_t commandId);
    LRESULT OnClose(HWND hwnd, const WindowMessage& message);

    std::unique_ptr<RoundButton> openButton;
    std::unique_ptr<RoundButton> playPauseButton;
    std::unique_ptr<RoundButton> rotateAntiClockwiseButton;
    std::unique_ptr<RoundButton> rotateClockwiseButton;
    std::unique_ptr<RoundButton> saveButton;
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
    OpenDialogFolder openFolder;
};
