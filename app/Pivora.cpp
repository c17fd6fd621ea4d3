#include "app/Pivora.h"

#include "app/AboutBox.h"
#include "app/JobNotices.h"
#include "app/MainFrame.h"
#include "app/OutputPathRules.h"
#include "platform/media/FileIdentity.h"
#include "platform/media/OutputFile.h"
#include "platform/window/MessageWindow.h"
#include "playback/VideoPlayer.h"
#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobList.h"
#include "ui/D2DManager.h"
#include "ui/JobListPane.h"
#include "ui/JobListScrollBar.h"
#include "ui/RoundButton.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>


namespace {

// Pictures (PNG resource ids).
constexpr uint16_t kPictureRotateAntiClockwise = 147;
constexpr uint16_t kPictureRotateClockwise = 151;
constexpr uint16_t kPictureSave = 152;
constexpr uint16_t kPictureOpen = 153;
constexpr uint16_t kPicturePause = 157;
constexpr uint16_t kPicturePlay = 158;

// Layout in device-independent units.
constexpr uint32_t kPreviewX = 10;
constexpr uint32_t kPreviewY = 10;
constexpr uint32_t kPreviewEdge = 301;
constexpr uint32_t kButtonY = 321;
constexpr uint32_t kButtonEdge = 50;
constexpr uint32_t kButtonPictureEdge = 32;
constexpr uint32_t kOpenButtonX = 15;
constexpr uint32_t kPlayPauseButtonX = 75;
constexpr uint32_t kRotateAntiClockwiseButtonX = 135;
constexpr uint32_t kRotateClockwiseButtonX = 195;
constexpr uint32_t kSaveButtonX = 255;
constexpr uint32_t kPaneX = 321;
constexpr uint32_t kPaneY = 10;
constexpr uint32_t kPaneWidth = 301;
constexpr uint32_t kPaneHeight = 361;
constexpr uint32_t kScrollBarX = 622;
constexpr uint32_t kScrollBarWidth = 20;

const QColor kBackground(211, 211, 211);

const char kOpenTitle[] = "Select movie to rotate";
// The texts in front show the patterns the way users know them; Qt reads the
// patterns from the last parentheses, which the dialog hides.
const char kOpenFilter[] = "Movies (*.mp4, *.3gp, *.mov, *.avi, *.wmv) (*.mp4 *.3gp *.mov *.avi *.wmv);;"
                           "All Files (*.*) (*)";
const char kSaveTitle[] = "Save rotated movie as";
const char kReencodeFilter[] = "MP4 (*.mp4) (*.mp4)";
const char kLosslessType[] = "MP4, lossless turn by rotation tag (*.mp4)";

const char kExtensionRefused[] = "Save filename must have .mp4 extension.\nCan only encode rotated video into MP4!";
const char kSameFileRefused[] = "Input and output files must be different!";

std::string ToLocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString FromLocalPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// An error box with no owner and the default caption.
void ShowCommandError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

Pivora::Pivora() = default;

Pivora::~Pivora()
{
    handlers.clear();
    paintables.clear();
    openButton.reset();
    playPauseButton.reset();
    rotateAntiClockwiseButton.reset();
    rotateClockwiseButton.reset();
    saveButton.reset();
    jobNotices.reset();
    jobList.reset();
    jobListPane.reset();
    scrollBar.reset();
    if (player && IsWindow(window)) {
        // WM_DESTROY shuts the player down; a window that never came up has not had it.
        player->Shutdown();
    }
    player.reset();
    frame.reset();
}

HRESULT Pivora::Create()
{
    const int clientWidth = static_cast<int>(ToPixelsX(kClientWidthUnits));
    const int clientHeight = static_cast<int>(ToPixelsY(kClientHeightUnits));

    window = new MessageWindow(this);
    frame = std::make_unique<MainFrame>(window, QSize(clientWidth, clientHeight),
                                        MainFrame::Callbacks {
                                            [this](uint16_t commandId) { SendCommand(window, commandId); },
                                            [this] { SendMessage(window, WM_CLOSE, 0, 0); },
                                            [this] { SendMessage(window, WM_MOVE, 0, 0); },
                                        });
    g_hwndMain = window;

    player = std::make_unique<VideoPlayer>(window, ToPixelsX(kPreviewX), ToPixelsY(kPreviewY),
                                           ToPixelsX(kPreviewEdge), ToPixelsY(kPreviewEdge));
    GUARD_HR(player->GetPainter().Create());

    player->AddListener(PlayerFailed, [this] { OnPlayerFailed(); });
    player->AddListener(PlayerLoaded, [this] { UpdateButtons(); });
    player->AddListener(PlayerPlaying, [this] { UpdateButtons(); });
    player->AddListener(PlayerPaused, [this] { UpdateButtons(); });

    AddButton(&openButton, kOpenButtonX, &Pivora::OnOpen, true, kPictureOpen);
    AddButton(&playPauseButton, kPlayPauseButtonX, &Pivora::OnPlayPause, false, kPicturePlay);
    AddButton(&rotateAntiClockwiseButton, kRotateAntiClockwiseButtonX, &Pivora::OnRotateAntiClockwise, false,
              kPictureRotateAntiClockwise);
    AddButton(&rotateClockwiseButton, kRotateClockwiseButtonX, &Pivora::OnRotateClockwise, false,
              kPictureRotateClockwise);
    AddButton(&saveButton, kSaveButtonX, &Pivora::OnSave, false, kPictureSave);

    jobList = std::make_unique<TranscodeJobList>(window);
    handlers.push_back(jobList.get());
    jobNotices = std::make_unique<JobNotices>(jobList.get(), [] { return QApplication::activeWindow() != nullptr; });

    jobListPane = std::make_unique<JobListPane>(window, ToPixelsX(kPaneX), ToPixelsY(kPaneY), ToPixelsX(kPaneWidth),
                                                ToPixelsY(kPaneHeight), jobList.get());
    handlers.push_back(jobListPane.get());
    paintables.push_back(jobListPane.get());

    scrollBar = std::make_unique<JobListScrollBar>(window, jobListPane.get(), ToPixelsX(kScrollBarX),
                                                   ToPixelsY(kPaneY), ToPixelsX(kScrollBarWidth),
                                                   ToPixelsY(kPaneHeight));
    handlers.push_back(scrollBar.get());

    frame->show();
    UpdateWindow(window);
    return S_OK;
}

void Pivora::AddButton(std::unique_ptr<RoundButton>* field, uint32_t x, void (Pivora::*command)(), bool enabled,
                       uint16_t imageId)
{
    *field = std::make_unique<RoundButton>(window, ToPixelsX(x), ToPixelsY(kButtonY), ToPixelsX(kButtonEdge),
                                           ToPixelsY(kButtonEdge), [this, command] { (this->*command)(); },
                                           ToPixelsY(kButtonPictureEdge), enabled, imageId);
    handlers.push_back(field->get());
    paintables.push_back(field->get());
}

RoundButton* Pivora::GetButton(size_t index) const
{
    const std::unique_ptr<RoundButton>* buttons[] = {&openButton, &playPauseButton, &rotateAntiClockwiseButton,
                                                     &rotateClockwiseButton, &saveButton};
    return index < std::size(buttons) ? buttons[index]->get() : nullptr;
}

LRESULT Pivora::OnWindowMessage(HWND hwnd, const WindowMessage& message)
{
    if (jobNotices) {
        jobNotices->Observe(message);
    }
    // A handler may change the list while it runs, so its length is read anew each time.
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (handlers[i]->HandleMessage(hwnd, message.msg, message.wParam, message.lParam)) {
            return 0;
        }
    }

    switch (message.msg) {
    case WM_DESTROY:
        if (player) {
            player->Shutdown();
        }
        if (frame) {
            frame->hide();
        }
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
        InvalidateRect(g_hwndMain, nullptr);
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_CLOSE:
        return OnClose(hwnd, message);
    case WM_COMMAND:
        switch (LoWord(message.wParam)) {
        case IDM_ABOUT: {
            AboutBox about(frame.get());
            about.Run();
            return 0;
        }
        case IDM_EXIT:
            DestroyWindow(hwnd);
            return 0;
        case ID_OPEN:
        case ID_ROTATE_CLOCKWISE:
        case ID_ROTATE_ANTICLOCKWISE:
        case ID_SAVE:
        case ID_PLAY_PAUSE:
            OnCommand(LoWord(message.wParam));
            return 0;
        default:
            return DefWindowProc(hwnd, message.msg, message.wParam, message.lParam);
        }
    case WM_DROPFILES:
        if (message.wParam != 0) {
            OnDropFiles(*reinterpret_cast<const DroppedFiles*>(message.wParam));
        }
        return 0;
    case WM_RUN_CALLBACK:
        return RunWindowCallback(message.lParam);
    default:
        return DefWindowProc(hwnd, message.msg, message.wParam, message.lParam);
    }
}

LRESULT Pivora::OnClose(HWND hwnd, const WindowMessage& message)
{
    if (jobList && jobList->HasUnfinishedJobs()) {
        QMessageBox confirm(QMessageBox::Warning, "Confirm exit",
                            "You still have rotations being saved.\nAre you sure you want to exit?",
                            QMessageBox::Yes | QMessageBox::No, frame.get());
        confirm.setDefaultButton(QMessageBox::No);
        if (confirm.exec() != QMessageBox::Yes) {
            return 0;
        }
    }
    return DefWindowProc(hwnd, message.msg, message.wParam, message.lParam);
}

void Pivora::OnCommand(uint16_t commandId)
{
    switch (commandId) {
    case ID_OPEN:
        OnOpen();
        break;
    case ID_ROTATE_CLOCKWISE:
        OnRotateClockwise();
        break;
    case ID_ROTATE_ANTICLOCKWISE:
        OnRotateAntiClockwise();
        break;
    case ID_SAVE:
        OnSave();
        break;
    case ID_PLAY_PAUSE:
        OnPlayPause();
        break;
    default:
        break;
    }
}

HRESULT Pivora::OnPaint()
{
    GUARD_CONDITION(window != nullptr && window->ActivePainter() != nullptr, E_ABORT);
    QPainter* renderTarget = BeginWindowPaint(*window->ActivePainter());
    GUARD_CONDITION(renderTarget != nullptr, E_ABORT);

    renderTarget->save();
    renderTarget->resetTransform();
    renderTarget->fillRect(QRect(QPoint(0, 0), window->size()), kBackground);
    renderTarget->restore();
    for (Paintable* paintable : paintables) {
        paintable->Paint(*renderTarget);
    }
    EndWindowPaint();
    return S_OK;
}

void Pivora::UpdateButtons()
{
    if (!player) {
        return;
    }
    const bool loaded = player->IsLoaded();
    playPauseButton->SetEnabled(loaded);
    rotateAntiClockwiseButton->SetEnabled(loaded);
    rotateClockwiseButton->SetEnabled(loaded);
    playPauseButton->SetImage(player->IsPaused() ? kPicturePlay : kPicturePause);
    InvalidateRect(g_hwndMain, nullptr);
    saveButton->SetEnabled(player->GetRotation() != 0);
}

void Pivora::OnOpen()
{
    const std::string path = ChooseMovieFile();
    if (path.empty()) {
        return;
    }
    // A movie that cannot be played is reported later through PlayerFailed.
    player->Open(path);
}

std::string Pivora::ChooseMovieFile()
{
    // Owned by the main window even while it is not the active one: a Wayland
    // compositor places a dialog over its parent alone.
    QFileDialog dialog(frame.get(), kOpenTitle, openFolder.StartFolder(), kOpenFilter);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const std::string path = ToLocalPath(dialog.selectedFiles().constFirst());
    openFolder.Remember(path);
    return path;
}

void Pivora::OnDropFiles(const DroppedFiles& files)
{
    // Only the first file of a drop is opened.
    if (files.empty() || files.front().empty()) {
        return;
    }
    openFolder.Remember(files.front());
    player->Open(files.front());
}

void Pivora::OnPlayPause()
{
    if (!player || !player->IsLoaded()) {
        return;
    }
    if (player->IsPaused()) {
        player->Play();
    } else {
        player->Pause();
    }
}

void Pivora::OnRotateClockwise()
{
    LogMessage("Rotate clockwise\n");
    player->RotateClockwise();
    UpdateButtons();
}

void Pivora::OnRotateAntiClockwise()
{
    LogMessage("Rotate Anti clockwise\n");
    player->RotateAntiClockwise();
    UpdateButtons();
}

void Pivora::OnSave()
{
    std::string outputPath;
    std::string extension;
    TranscodeKind kind = TranscodeKind::Reencode;
    if (FAILED(ChooseSaveFileName(player->GetPath(), &outputPath, &extension, &kind)) || outputPath.empty()) {
        return;
    }
    if (!IsMp4Extension(extension)) {
        ShowCommandError(kExtensionRefused);
        return;
    }
    // Also another spelling of, or a link to, the movie: a save must never
    // write over the file it reads.
    if (IsSameFile(outputPath, player->GetPath())) {
        ShowCommandError(kSameFileRefused);
        return;
    }
    // A read-only file or a name too long is said now, not as a failed job later.
    if (const std::string refusal = OutputFile::Refusal(outputPath); !refusal.empty()) {
        LogMessage("%s\n", refusal.c_str());
        ShowCommandError(QString::fromStdString(refusal));
        return;
    }
    jobList->AddJob(std::make_unique<TranscodeJob>(player->GetPath(), outputPath, player->GetRotation(), kind));
    player->Stop();
}

HRESULT Pivora::ChooseSaveFileName(const std::string& moviePath, std::string* outputPath, std::string* extension,
                                   TranscodeKind* kind)
{
    GUARD_CONDITION(outputPath != nullptr && extension != nullptr && kind != nullptr, E_POINTER);
    outputPath->clear();
    extension->clear();

    // Without a suggestion the dialog starts with an empty name.
    std::string suggestion;
    if (FAILED(BuildDefaultOutputName(moviePath, &suggestion))) {
        suggestion.clear();
    }

    // The file type chooses how the copy is made; re-encoding comes first, the default.
    QFileDialog dialog(frame.get(), kSaveTitle, FromLocalPath(suggestion),
                       QString(kReencodeFilter) + ";;" + kLosslessType + " (*.mp4)");
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without extension gets ".mp4"; choosing an existing file asks first.
    dialog.setDefaultSuffix("mp4");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return S_OK;
    }
    *outputPath = ToLocalPath(dialog.selectedFiles().constFirst());
    *extension = FileExtension(*outputPath);
    // The dialog may give the type's text without the hidden patterns.
    *kind = dialog.selectedNameFilter().startsWith(kLosslessType) ? TranscodeKind::LosslessTurn
                                                                  : TranscodeKind::Reencode;
    return S_OK;
}

void Pivora::OnPlayerFailed()
{
    ShowCommandError(QString("Error playing file:\n%1\n").arg(FromLocalPath(player->GetPath())));
    UpdateButtons();
}
