/*
 * Drives the main window. Create builds the message window, the frame, the player, the drawn
 * buttons, the timeline, the job list and its pane and scroll bar. It puts each part that takes
 * messages in `handlers` and each part that draws in `paintables`. OnWindowMessage offers every
 * message to the handlers in order, then handles size, paint, close and the command ids itself.
 * Movies opened together live in `movies`; each is checked with MovieProblem before the player
 * opens it. Saves become TranscodeJobs added to the job list, and the player's events come back
 * through listeners that refresh the buttons, timeline and title.
 */
#include "app/Pivora.h"

#include "app/AboutBox.h"
#include "app/JobNotices.h"
#include "app/MainFrame.h"
#include "app/MainWindowControls.h"
#include "app/MovieProblem.h"
#include "app/OutputPathRules.h"
#include "app/UprightMovie.h"
#include "platform/media/AVUtils.h"
#include "platform/media/FileIdentity.h"
#include "platform/media/OutputFile.h"
#include "platform/window/MessageWindow.h"
#include "playback/VideoPlayer.h"
#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobList.h"
#include "ui/D2DManager.h"
#include "ui/DrawnControls.h"
#include "ui/JobListPane.h"
#include "ui/JobListScrollBar.h"
#include "ui/RoundButton.h"
#include "ui/TimelineBar.h"
#include "util/LogVerbosity.h"
#include "util/MediaTime.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QToolTip>

#include <filesystem>


namespace {

// Pictures (PNG resource ids).
constexpr uint16_t kPictureRotateAntiClockwise = 147;
constexpr uint16_t kPictureRotateClockwise = 151;
constexpr uint16_t kPictureSave = 152;
constexpr uint16_t kPictureOpen = 153;
constexpr uint16_t kPicturePause = 157;
constexpr uint16_t kPicturePlay = 158;

// Edge of a button's picture, device-independent units.
constexpr uint32_t kButtonPictureEdge = 32;

// How far Ctrl+Right and Ctrl+Left jump.
constexpr int64_t kJumpStep100ns = 5 * kTicksPerSecond;
// How often the timeline follows the clock: a knob moving smoothly without a
// repaint at every frame.
constexpr int kTimelineIntervalMs = 50;

const QColor kBackground(211, 211, 211);

const char kOpenTitle[] = QT_TRANSLATE_NOOP("Pivora", "Select movie to rotate");
// The texts in front show the patterns the way users know them; Qt reads the
// patterns from the last parentheses, which the dialog hides. Only the names
// of the types are translated, never the patterns.
const char kMoviesType[] = QT_TRANSLATE_NOOP("Pivora", "Movies");
const char kMoviesPatterns[] =
    " (*.mp4, *.mov, *.mkv, *.webm, *.m4v, *.avi, *.wmv, *.3gp, *.mts, *.m2ts, *.ts, *.mpg, *.flv, *.ogv) "
    "(*.mp4 *.mov *.mkv *.webm *.m4v *.avi *.wmv *.3gp *.mts *.m2ts *.ts *.mpg *.mpeg *.flv *.ogv "
    "*.MP4 *.MOV *.MKV *.WEBM *.M4V *.AVI *.WMV *.3GP *.MTS *.M2TS *.TS *.MPG *.MPEG *.FLV *.OGV)";
const char kAllFilesType[] = QT_TRANSLATE_NOOP("Pivora", "All Files");
// The text shows "(*.*)", but the pattern Qt reads is "*", which also matches names without a dot.
const char kAllFilesPatterns[] = " (*.*) (*)";
const char kSaveTitle[] = QT_TRANSLATE_NOOP("Pivora", "Save rotated movie as");
const char kReencodeType[] = QT_TRANSLATE_NOOP("Pivora", "MP4, turned and re-encoded — plays everywhere");
const char kLosslessType[] =
    QT_TRANSLATE_NOOP("Pivora", "MP4, lossless turn by rotation tag — instant, for current players");

const char kExtensionRefused[] =
    QT_TRANSLATE_NOOP("Pivora", "Save filename must have .mp4 extension.\nCan only encode rotated video into MP4!");
const char kSameFileRefused[] = QT_TRANSLATE_NOOP("Pivora", "Input and output files must be different!");
const char kSaveBoxTitle[] = QT_TRANSLATE_NOOP("Pivora", "Cannot save");
const char kOpenBoxTitle[] = QT_TRANSLATE_NOOP("Pivora", "Cannot open the movie");

const char kStartHint[] = QT_TRANSLATE_NOOP("Pivora", "Open a movie or drop it here\n\n"
                                                      "Ctrl+O  open    Space  play or pause\n"
                                                      "\u2190 \u2192  turn    Ctrl+S  save a turned copy\n"
                                                      "F11  full screen");
// The keys for going through several movies opened at once.
const char kBatchHint[] = QT_TRANSLATE_NOOP("Pivora", "Several movies at once:\n"
                                                      "Page Down, Page Up  next, previous\n"
                                                      "Ctrl+Shift+S  quick save\n"
                                                      "Ctrl+Shift+A  save all remaining with this turn");
const QColor kStartHintText(220, 220, 220);

// A text in the user's language.
QString Tr(const char* text)
{
    // The context must be "Pivora", the one every QT_TRANSLATE_NOOP here uses, or no translation
    // is found and the English text shows.
    return QCoreApplication::translate("Pivora", text);
}

std::string ToLocalPath(const QString& path)
{
    // Paths travel as std::string in the local 8-bit file-name encoding that the player and the
    // file calls take; FromLocalPath below is the reverse.
    return QFile::encodeName(path).toStdString();
}

QString FromLocalPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A box owned by the main window, so centred on it.
void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    // exec blocks in a nested event loop until the box is closed, so window messages keep being
    // handled meanwhile.
    box.exec();
}

// A menu text as prose: no mnemonic, no ellipsis. Some languages give the
// mnemonic a letter of its own in parentheses ("開く(&O)…"), which goes whole.
QString PlainCommandText(const char* text)
{
    static const QRegularExpression ownMnemonic(QStringLiteral("\\(&.\\)"));
    QString plain = Tr(text).remove(ownMnemonic).remove(QLatin1Char('&'));
    // A trailing ellipsis (U+2026) goes too, so "&Open…" becomes "Open".
    if (plain.endsWith(QChar(0x2026))) {
        plain.chop(1);
    }
    return plain;
}

} // namespace

Pivora::Pivora() = default;

Pivora::~Pivora()
{
    // These two lists hold raw pointers to the parts reset below, so they are emptied first.
    handlers.clear();
    paintables.clear();
    drawnControls.reset();
    openButton.reset();
    playPauseButton.reset();
    rotateAntiClockwiseButton.reset();
    rotateClockwiseButton.reset();
    saveButton.reset();
    timelineTimer.stop();
    timeline.reset();
    jobNotices.reset();
    jobList.reset();
    jobListPane.reset();
    scrollBar.reset();
    if (player && IsWindow(window)) {
        // WM_DESTROY shuts the player down; a window that never came up has not had it.
        player->Shutdown();
    }
    player.reset();
    // The frame, which holds the window as its central widget, goes last, after every part that
    // draws into that window.
    frame.reset();
}

HRESULT Pivora::Create()
{
    // The minimum is used when there is no primary screen to size against.
    QSize clientSize = MinimumClientSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        clientSize = StartingClientSize(screen->availableGeometry().size());
    }
    // This is only the starting layout; each WM_SIZE recomputes it through ApplyLayout.
    layout = ComputeMainWindowLayout(clientSize);
    // FFmpeg's notes (an encoder's settings, a stream's guesses) only on a verbose terminal.
    av_log_set_level(IsVerboseLog() ? AV_LOG_INFO : AV_LOG_WARNING);

    window = new MessageWindow(this);
    // Before any part is added, so that assistive technology meets the window's own accessible object.
    drawnControls = std::make_unique<DrawnControls>(window);
    // Menu choices and keys become WM_COMMAND to the window, and closing and moving become
    // WM_CLOSE and WM_MOVE, so they all reach OnWindowMessage like the window's own messages.
    frame = std::make_unique<MainFrame>(window, MinimumClientSize(), clientSize,
                                        MainFrame::Callbacks {
                                            [this](uint16_t commandId) { SendCommand(window, commandId); },
                                            [this] { SendMessage(window, WM_CLOSE, 0, 0); },
                                            [this] { SendMessage(window, WM_MOVE, 0, 0); },
                                        });
    g_hwndMain = window;

    player = std::make_unique<VideoPlayer>(window, layout.preview.x(), layout.preview.y(), layout.preview.width(),
                                           layout.preview.height());
    // Without the preview's painter nothing can be drawn, so Create fails and the rest is never
    // built.
    GUARD_HR(player->GetPainter().Create());
    // Over the preview, which is black while no movie is on show.
    startHint = new QLabel(Tr(kStartHint) + "\n\n" + Tr(kBatchHint), window);
    startHint->setAlignment(Qt::AlignCenter);
    startHint->setWordWrap(true);
    startHint->setAutoFillBackground(true);
    QPalette hintColours = startHint->palette();
    hintColours.setColor(QPalette::Window, Qt::black);
    hintColours.setColor(QPalette::WindowText, kStartHintText);
    startHint->setPalette(hintColours);
    // Clicks and pointer moves pass through the label to the window under it.
    startHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    startHint->setGeometry(layout.preview.toRect());
    startHint->raise();
    startHint->show();

    // Loading, playing and pausing change what the buttons allow and show; moving changes the
    // timeline; a failure also reports itself in a box.
    player->AddListener(PlayerFailed, [this] { OnPlayerFailed(); });
    player->AddListener(PlayerLoaded, [this] { UpdateButtons(); });
    player->AddListener(PlayerPlaying, [this] { UpdateButtons(); });
    player->AddListener(PlayerPaused, [this] { UpdateButtons(); });
    player->AddListener(PlayerMoved, [this] { UpdateTimeline(); });

    // The second argument is the button's slot in layout.buttons and in GetButton. Only Open
    // starts enabled; UpdateButtons enables the others once a movie is loaded.
    AddButton(&openButton, 0, &Pivora::OnOpen, true, kPictureOpen,
              QT_TRANSLATE_NOOP("Pivora", "Open a movie (Ctrl+O)"));
    AddButton(&playPauseButton, 1, &Pivora::OnPlayPause, false, kPicturePlay,
              QT_TRANSLATE_NOOP("Pivora", "Play or pause (Space)"));
    AddButton(&rotateAntiClockwiseButton, 2, &Pivora::OnRotateAntiClockwise, false, kPictureRotateAntiClockwise,
              QT_TRANSLATE_NOOP("Pivora", "Turn anti-clockwise (Left arrow)"));
    AddButton(&rotateClockwiseButton, 3, &Pivora::OnRotateClockwise, false, kPictureRotateClockwise,
              QT_TRANSLATE_NOOP("Pivora", "Turn clockwise (Right arrow)"));
    AddButton(&saveButton, 4, &Pivora::OnSave, false, kPictureSave,
              QT_TRANSLATE_NOOP("Pivora", "Save a turned copy (Ctrl+S)"));

    // While the pointer is held the player is told a scrub has begun. Each place dragged to goes
    // through OnTimelineSeek, and on release the last waiting place is sought before the scrub
    // ends.
    timeline = std::make_unique<TimelineBar>(
        window, layout.timeline,
        TimelineBar::Callbacks {
            [this] { player->BeginScrub(); },
            [this](int64_t time) { OnTimelineSeek(time); },
            [this] {
                // The last place wins over one still waiting for the decoder.
                if (scrubTarget >= 0) {
                    player->Seek(scrubTarget);
                    scrubTarget = -1;
                }
                player->EndScrub();
                UpdateTimeline();
            },
        });
    handlers.push_back(timeline.get());
    paintables.push_back(timeline.get());
    timelineTimer.setInterval(kTimelineIntervalMs);
    // UpdateTimeline itself starts this timer when a movie is loaded and stops it when none is.
    QObject::connect(&timelineTimer, &QTimer::timeout, [this] { UpdateTimeline(); });

    jobList = std::make_unique<TranscodeJobList>(window);
    // A quick save's name is taken afresh when it starts: a save queued before it may have taken it.
    jobList->SetOutputNamer([](TranscodeJob* job) {
        // The folder of the name queued earlier is kept and the name is built afresh from the
        // input: if "/v/a.rotated.mp4" was taken meanwhile, the job writes "/v/a.rotated (2).mp4".
        return QuickSaveOutputPath(job->inputPath, std::filesystem::path(job->outputPath).parent_path().string(),
                                   &job->outputPath);
    });
    handlers.push_back(jobList.get());
    // The predicate says whether any of the program's windows is active.
    jobNotices = std::make_unique<JobNotices>(jobList.get(), [] { return QApplication::activeWindow() != nullptr; });

    jobListPane = std::make_unique<JobListPane>(window, layout.pane.x(), layout.pane.y(), layout.pane.width(),
                                                layout.pane.height(), jobList.get());
    handlers.push_back(jobListPane.get());
    paintables.push_back(jobListPane.get());

    scrollBar = std::make_unique<JobListScrollBar>(window, jobListPane.get(), layout.scrollBar.x(),
                                                   layout.scrollBar.y(), layout.scrollBar.width(),
                                                   layout.scrollBar.height());
    handlers.push_back(scrollBar.get());

    // This must run after every part exists, since it reaches them through Pivora's getters.
    AddMainWindowControls(*drawnControls, *this);
    // At the front, the drawn controls see each message before the parts do.
    handlers.insert(handlers.begin(), drawnControls.get());
    paintables.push_back(drawnControls.get()); // the focus ring over everything

    // Buttons, commands and the hint are set for "nothing loaded" before the first show.
    UpdateButtons();
    frame->show();
    UpdateWindow(window);
    return S_OK;
}

void Pivora::AddButton(std::unique_ptr<RoundButton>* field, size_t index, void (Pivora::*command)(), bool enabled,
                       uint16_t imageId, const char* toolTip)
{
    // The rectangle is in pixels; the picture's 32-unit edge is converted with the vertical DPI.
    const QRectF& rect = layout.buttons[index];
    *field = std::make_unique<RoundButton>(
        window, static_cast<float>(rect.x()), static_cast<float>(rect.y()), static_cast<float>(rect.width()),
        static_cast<float>(rect.height()), [this, command] { (this->*command)(); }, ToPixelsY(kButtonPictureEdge),
        enabled, imageId);
    (*field)->SetToolTip(Tr(toolTip).toStdString());
    // Each button both takes messages and draws, so it goes in both lists.
    handlers.push_back(field->get());
    paintables.push_back(field->get());
}

void Pivora::ApplyLayout(QSize size)
{
    // `size` is the client area in pixels, and every part is moved to its new place before the
    // whole window is repainted.
    layout = ComputeMainWindowLayout(size);
    const QRectF& preview = layout.preview;
    player->GetPainter().SetPlacement(static_cast<float>(preview.x()), static_cast<float>(preview.y()),
                                      static_cast<float>(preview.width()), static_cast<float>(preview.height()));
    startHint->setGeometry(preview.toRect());
    timeline->SetRect(layout.timeline);
    for (size_t i = 0; i < MainWindowLayout::kButtonCount; ++i) {
        GetButton(i)->SetRect(layout.buttons[i]);
    }
    jobListPane->SetBounds(layout.pane);
    scrollBar->SetGeometry(layout.scrollBar);
    InvalidateRect(window, nullptr);
}

void Pivora::UpdateToolTip(int x, int y)
{
    std::string text;
    // The first button under the pointer wins; the loop ends once a tip is found.
    for (size_t i = 0; i < MainWindowLayout::kButtonCount && text.empty(); ++i) {
        if (GetButton(i)->Rect().contains(QPointF(x, y))) {
            text = GetButton(i)->ToolTip();
        }
    }
    if (text.empty()) {
        // Outside the buttons, the job pane may have a tip for the row under the pointer;
        // elsewhere the text stays empty and the tip is cleared.
        text = jobListPane->ToolTipAt(static_cast<float>(x), static_cast<float>(y));
    }
    const QString toolTip = QString::fromStdString(text);
    // The tip is only set when it changes, so moving within one button does not hide and reshow
    // it.
    if (window->toolTip() != toolTip) {
        window->setToolTip(toolTip);
        // A tip already on show would go on naming what the pointer left.
        QToolTip::hideText();
    }
}

RoundButton* Pivora::GetButton(size_t index) const
{
    const std::unique_ptr<RoundButton>* buttons[] = {&openButton, &playPauseButton, &rotateAntiClockwiseButton,
                                                     &rotateClockwiseButton, &saveButton};
    // Any index past the five gives nullptr.
    return index < std::size(buttons) ? buttons[index]->get() : nullptr;
}

LRESULT Pivora::OnWindowMessage(HWND hwnd, const WindowMessage& message)
{
    if (jobNotices) {
        // The notices see every message, handled or not, before anything else.
        jobNotices->Observe(message);
    }
    // A WM_SIZE that arrives before Create has made the pane and scroll bar is left to the
    // starting layout.
    if (message.msg == WM_SIZE && jobListPane && scrollBar) {
        ApplyLayout(QSize(GetXLParam(message.lParam), GetYLParam(message.lParam)));
    }
    if (message.msg == WM_MOUSEMOVE && jobListPane) {
        UpdateToolTip(GetXLParam(message.lParam), GetYLParam(message.lParam));
    }
    // A handler may change the list while it runs, so its length is read anew each time.
    bool handled = false;
    for (size_t i = 0; i < handlers.size() && !handled; ++i) {
        handled = handlers[i]->HandleMessage(hwnd, message.msg, message.wParam, message.lParam);
    }
    // The question about unfinished saves has lost its reason once the last one ended.
    if (exitQuestion != nullptr && jobList && !jobList->HasUnfinishedJobs()) {
        // Clicking Yes ends confirm.exec() in OnClose with Yes, so the close goes on by itself.
        if (QAbstractButton* yes = exitQuestion->button(QMessageBox::Yes)) {
            yes->click();
        }
    }
    if (handled) {
        return 0;
    }

    switch (message.msg) {
    case WM_DESTROY:
        // The player is shut down here, while the window still exists; the destructor then skips
        // its own Shutdown.
        if (player) {
            player->Shutdown();
        }
        if (frame) {
            frame->hide();
        }
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
        // The whole window is repainted at its new place.
        InvalidateRect(g_hwndMain, nullptr);
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_CLOSE:
        return OnClose(hwnd, message);
    case WM_COMMAND:
        // The low word of wParam is the command id that SendCommand gave.
        switch (LoWord(message.wParam)) {
        case IDM_ABOUT: {
            AboutBox about(frame.get());
            about.Run();
            return 0;
        }
        case IDM_EXIT:
            DestroyWindow(hwnd);
            return 0;
        case IDM_SHORTCUTS:
            ShowKeyboardShortcuts();
            return 0;
        case ID_FULL_SCREEN:
            frame->ToggleFullScreen();
            return 0;
        case ID_OPEN:
        case ID_ROTATE_CLOCKWISE:
        case ID_ROTATE_ANTICLOCKWISE:
        case ID_SAVE:
        case ID_PLAY_PAUSE:
        case ID_JUMP_FORWARD:
        case ID_JUMP_BACK:
        case ID_JUMP_START:
        case ID_JUMP_END:
        case ID_QUICK_SAVE:
        case ID_SAVE_ALL_REMAINING:
        case ID_NEXT_MOVIE:
        case ID_PREVIOUS_MOVIE:
            OnCommand(LoWord(message.wParam));
            return 0;
        default:
            return DefWindowProc(hwnd, message.msg, message.wParam, message.lParam);
        }
    case WM_DROPFILES:
        if (message.wParam != 0) {
            // wParam carries a pointer to the dropped files; a zero wParam is ignored.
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
        QMessageBox confirm(QMessageBox::Warning, QCoreApplication::translate("Pivora", "Confirm exit"),
                            QCoreApplication::translate("Pivora", "You still have rotations being saved.\n"
                                                                  "Are you sure you want to exit?"),
                            QMessageBox::Yes | QMessageBox::No, frame.get());
        // No is the default, so a stray Return keeps the program and its saves running.
        confirm.setDefaultButton(QMessageBox::No);
        // exitQuestion is set only while exec runs, which lets OnWindowMessage answer Yes once the
        // last save ends.
        exitQuestion = &confirm;
        const int answer = confirm.exec();
        exitQuestion = nullptr;
        if (answer != QMessageBox::Yes) {
            // Returning without DefWindowProc keeps the window open.
            return 0;
        }
    }
    // With nothing being saved, or Yes given, the close is passed on as an unhandled one.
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
    case ID_JUMP_FORWARD:
    case ID_JUMP_BACK:
    case ID_JUMP_START:
    case ID_JUMP_END:
        OnJump(commandId);
        break;
    case ID_QUICK_SAVE:
        OnQuickSave();
        break;
    case ID_SAVE_ALL_REMAINING:
        OnSaveAllRemaining();
        break;
    case ID_NEXT_MOVIE:
        OnNextMovie();
        break;
    case ID_PREVIOUS_MOVIE:
        OnPreviousMovie();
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
    // The background fills the whole window in device coordinates, with the painter's transform
    // reset for that one fill.
    renderTarget->resetTransform();
    renderTarget->fillRect(QRect(QPoint(0, 0), window->size()), kBackground);
    renderTarget->restore();
    // The parts are painted in the order they were added, so each one is drawn over those added
    // before it.
    for (Paintable* paintable : paintables) {
        paintable->Paint(*renderTarget);
    }
    EndWindowPaint();
    return S_OK;
}

void Pivora::ShowKeyboardShortcuts()
{
    QString text;
    for (const MenuCommand& command : MainMenuCommands()) {
        // Separators have no text, and commands without keys have nothing to list.
        if (command.text == nullptr || command.keys.isEmpty()) {
            continue;
        }
        QStringList keys;
        for (const QKeySequence& key : command.keys) {
            keys << key.toString(QKeySequence::NativeText);
        }
        // Each row is the keys, a tab and the plain command text, for example "Ctrl+O" then
        // "Open".
        text += keys.join(QCoreApplication::translate("Pivora", " or ")) + "\t" + PlainCommandText(command.text) +
                "\n";
    }
    text += QCoreApplication::translate("Pivora", "Tab or Shift+Tab\tMove between the buttons and the saved copies; "
                                                 "Return presses the one in the ring") + "\n";
    text += QCoreApplication::translate("Pivora", "Drop a movie on the window to open it.") + "\n";
    text += QCoreApplication::translate("Pivora", "Open or drop several movies at once: the first is shown, "
                                                  "the others wait in order.");
    ShowBox(frame.get(), QMessageBox::Information, QCoreApplication::translate("Pivora", "Keyboard shortcuts"),
            text);
}

bool Pivora::HasSomethingToTurn() const
{
    const DisplayOrientation& orientation = player->GetDisplayOrientation();
    // Something to turn means a turn chosen by the user, or the movie's own orientation having a
    // turn or a mirror.
    return player->GetRotation() != 0 || orientation.turns != 0 || orientation.mirror;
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
    playPauseButton->SetToolTip(Tr(player->IsPaused() ? QT_TRANSLATE_NOOP("Pivora", "Play (Space)")
                                                      : QT_TRANSLATE_NOOP("Pivora", "Pause (Space)"))
                                    .toStdString());
    // The buttons' state and pictures changed, so the whole window is repainted.
    InvalidateRect(g_hwndMain, nullptr);
    // Save also needs something to turn, so loading an upright movie leaves the save button
    // greyed.
    saveButton->SetEnabled(loaded && HasSomethingToTurn());
    // The keys follow the menu entries; Ctrl+S stays on with nothing to turn, to say so.
    for (const uint16_t command : {ID_PLAY_PAUSE, ID_ROTATE_CLOCKWISE, ID_ROTATE_ANTICLOCKWISE, ID_SAVE, ID_QUICK_SAVE,
                                   ID_SAVE_ALL_REMAINING, ID_JUMP_FORWARD, ID_JUMP_BACK, ID_JUMP_START, ID_JUMP_END}) {
        frame->SetCommandEnabled(command, loaded);
    }
    // Also past a movie that could not be played.
    frame->SetCommandEnabled(ID_NEXT_MOVIE, movies.HasNext());
    frame->SetCommandEnabled(ID_PREVIOUS_MOVIE, movies.HasPrevious());
    UpdateTimeline();
    // The hint shows only before any picture: after a failure the last picture stays on show
    // without it.
    startHint->setVisible(!loaded && player->GetPainter().GetCurrentFrame() == nullptr);
}

void Pivora::OnOpen()
{
    OpenMovies(ChooseMovieFiles());
}

void Pivora::OpenMovie(const std::string& path)
{
    OpenMovies({path});
}

void Pivora::OpenMovies(const std::vector<std::string>& paths)
{
    if (paths.empty()) {
        return;
    }
    // If no movie of the new batch opens, the old queue comes back, matching the movie still on
    // show in the player.
    MovieQueue before = movies;
    movies.Replace(paths);
    // Starts at the first path and moves forward past any that cannot be opened.
    if (!OpenQueuedMovie(0, 1)) {
        movies = std::move(before);
    }
    UpdateTitle();
    UpdateButtons();
}

// Opens the movie at `index`, or the nearest openable one in the direction of `step`, and returns
// whether one was opened. Each unopenable movie is reported and removed. Going forward, the next
// movie slides into the same index, so the loop tries it again. Going back, the index moves down
// one and the search stops at 0. Example: [a, b, c] with a on show, b broken, next: b is reported
// and removed, and c (now 1) opens.
bool Pivora::OpenQueuedMovie(size_t index, int step)
{
    while (index < movies.Count()) {
        const std::string path = movies.At(index);
        const std::string problem = MovieProblem(path);
        if (problem.empty()) {
            movies.MoveTo(index);
            // A movie that opens here and still cannot be played is reported later through PlayerFailed.
            player->Open(path);
            UpdateTitle();
            UpdateButtons();
            return true;
        }
        ShowBox(frame.get(), QMessageBox::Critical, Tr(kOpenBoxTitle), FromLocalPath(problem));
        // Left out, so that going back and forth does not meet it again.
        movies.Remove(index);
        if (step < 0) {
            if (index == 0) {
                // Nothing before it is left to try.
                break;
            }
            --index;
        }
    }
    // Removals changed the title's counts and the next and previous commands, even though nothing
    // opened.
    UpdateTitle();
    UpdateButtons();
    return false;
}

void Pivora::OnNextMovie()
{
    if (movies.HasNext()) {
        // `step` is 1: a movie that fails is skipped toward the end.
        OpenQueuedMovie(movies.CurrentIndex() + 1, 1);
    }
}

void Pivora::OnPreviousMovie()
{
    if (movies.HasPrevious()) {
        // `step` is -1: a movie that fails is skipped toward the start.
        OpenQueuedMovie(movies.CurrentIndex() - 1, -1);
    }
}

void Pivora::UpdateTitle()
{
    frame->setWindowTitle(movies.WindowTitle());
}

std::vector<std::string> Pivora::ChooseMovieFiles()
{
    // Owned by the main window even while it is not the active one: a Wayland
    // compositor places a dialog over its parent alone.
    QFileDialog dialog(frame.get(), Tr(kOpenTitle), openFolder.StartFolder(),
                       Tr(kMoviesType) + kMoviesPatterns + ";;" + Tr(kAllFilesType) + kAllFilesPatterns);
    // Only the texts in front are shown, not the patterns in the last parentheses.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Several files may be chosen at once; each of them must exist.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    std::vector<std::string> paths;
    for (const QString& selected : dialog.selectedFiles()) {
        paths.push_back(ToLocalPath(selected));
    }
    // The first chosen file's folder becomes the next start folder.
    openFolder.Remember(paths.front());
    return paths;
}

void Pivora::OnDropFiles(const DroppedFiles& files)
{
    std::vector<std::string> paths;
    for (const std::string& file : files) {
        // Empty entries are left out; if none are left, nothing opens and the queue stays as it
        // was.
        if (!file.empty()) {
            paths.push_back(file);
        }
    }
    if (paths.empty()) {
        return;
    }
    openFolder.Remember(paths.front());
    OpenMovies(paths);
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
    if (!player || !player->IsLoaded()) {
        return;
    }
    LogMessage("Rotate clockwise\n");
    player->RotateClockwise();
    // A turn can change whether there is something to save, so the buttons are refreshed.
    UpdateButtons();
}

void Pivora::OnRotateAntiClockwise()
{
    if (!player || !player->IsLoaded()) {
        return;
    }
    LogMessage("Rotate Anti clockwise\n");
    player->RotateAntiClockwise();
    UpdateButtons();
}

void Pivora::OnJump(uint16_t commandId)
{
    if (!player || !player->IsLoaded()) {
        return;
    }
    const int64_t position = player->GetPosition();
    switch (commandId) {
    case ID_JUMP_FORWARD:
        // Example: at 12 s the jump goes to 17 s; kJumpStep100ns is five seconds in 100 ns ticks.
        player->Seek(position + kJumpStep100ns);
        break;
    case ID_JUMP_BACK:
        player->Seek(position - kJumpStep100ns);
        break;
    case ID_JUMP_START:
        player->Seek(0);
        break;
    case ID_JUMP_END:
        // Kept within the movie: the last picture.
        player->Seek(player->GetDuration());
        break;
    default:
        break;
    }
}

// Sends one seek at a time while the timeline is dragged. While the decoder is still seeking, only
// the latest time is kept in scrubTarget, and UpdateTimeline or the end of the drag sends it
// later. A target of -1 means no seek is waiting.
void Pivora::OnTimelineSeek(int64_t time)
{
    VideoDecoder* decoder = player->GetDecoder();
    if (decoder != nullptr && decoder->IsSeeking()) {
        // A new jump would throw away the one decoding: the picture would
        // never change while the pointer moves. It goes out once this one lands.
        scrubTarget = time;
        UpdateTimeline();
        return;
    }
    scrubTarget = -1;
    player->Seek(time);
}

void Pivora::UpdateTimeline()
{
    if (!player || !timeline) {
        return;
    }
    // A waiting target goes out once the decoder has finished its seek; the timer and each
    // PlayerMoved bring this check around.
    if (scrubTarget >= 0 && player->GetDecoder() != nullptr && !player->GetDecoder()->IsSeeking()) {
        const int64_t time = scrubTarget;
        scrubTarget = -1;
        player->Seek(time);
    }
    const bool loaded = player->IsLoaded();
    // While the pointer drags, the knob stays under it.
    const int64_t position = scrubTarget >= 0 ? scrubTarget : player->GetPosition();
    // With no movie loaded the bar shows 0 of 0.
    timeline->SetTimes(loaded ? position : 0, loaded ? player->GetDuration() : 0);
    // The timer runs only while a movie is loaded, so an empty window has no ticks.
    if (loaded && !timelineTimer.isActive()) {
        timelineTimer.start();
    } else if (!loaded && timelineTimer.isActive()) {
        timelineTimer.stop();
    }
}

bool Pivora::ReadyToSave()
{
    if (!player || !player->IsLoaded()) {
        return false;
    }
    if (!HasSomethingToTurn()) {
        ShowBox(frame.get(), QMessageBox::Information, QCoreApplication::translate("Pivora", "Save"),
                Tr(kNothingToTurn));
        return false;
    }
    return true;
}

void Pivora::OnSave()
{
    if (!ReadyToSave()) {
        return;
    }
    std::string outputPath;
    std::string extension;
    TranscodeKind kind = TranscodeKind::Reencode;
    // A cancelled dialog succeeds with an empty path, so it ends here without a box.
    if (FAILED(ChooseSaveFileName(player->GetPath(), &outputPath, &extension, &kind)) || outputPath.empty()) {
        return;
    }
    // The check is on the extension as typed: "MP4" is refused, while a name without extension has
    // already been given "mp4" by the dialog.
    if (!IsMp4Extension(extension)) {
        ShowBox(frame.get(), QMessageBox::Critical, Tr(kSaveBoxTitle), Tr(kExtensionRefused));
        return;
    }
    // false: the name chosen in the dialog is written as it is, not renamed when the job starts.
    const std::string refusal = QueueSave(player->GetPath(), outputPath, player->GetRotation(), kind, false);
    if (!refusal.empty()) {
        ShowBox(frame.get(), QMessageBox::Critical, Tr(kSaveBoxTitle), QString::fromStdString(refusal));
        return;
    }
    // The quick saves of this run follow what was chosen here.
    lastSaveKind = kind;
    // Only a save that was queued sets these; a refused one changes nothing.
    lastSaveFolder = std::filesystem::path(outputPath).parent_path().string();
    AfterSaveQueued();
}

void Pivora::OnQuickSave()
{
    if (!ReadyToSave()) {
        return;
    }
    // The name is free at this moment and is taken afresh when the job starts.
    const std::string refusal = QuickSave(player->GetPath(), player->GetRotation());
    if (!refusal.empty()) {
        ShowBox(frame.get(), QMessageBox::Critical, Tr(kSaveBoxTitle), QString::fromStdString(refusal));
        return;
    }
    AfterSaveQueued();
}

void Pivora::OnSaveAllRemaining()
{
    if (!player || !player->IsLoaded()) {
        return;
    }
    // One turn for the whole batch: the one on the movie now on show.
    const int rotation = player->GetRotation();
    // The movie on show first, then every movie after it; those before it are not saved.
    std::vector<std::string> batch {player->GetPath()};
    const std::vector<std::string> waiting = movies.Waiting();
    batch.insert(batch.end(), waiting.begin(), waiting.end());

    size_t queued = 0;
    QStringList refusals;
    for (size_t i = 0; i < batch.size(); ++i) {
        const std::string& movie = batch[i];
        // The movie on show is known; the others are looked at only when it matters.
        const bool upright = rotation == 0 && (i == 0 ? !HasSomethingToTurn() : IsAlreadyUpright(movie));
        if (upright) {
            LogMessage("Skipped %s: already upright, nothing to turn\n", movie.c_str());
            continue;
        }
        const std::string refusal = QuickSave(movie, rotation);
        if (refusal.empty()) {
            ++queued;
        } else {
            refusals << QString::fromStdString(refusal);
        }
    }
    // The batch ends whatever happened: the waiting movies are dropped from the queue, even those
    // that were refused.
    movies.KeepOnlyCurrent();
    UpdateTitle();
    // Nothing new is opened, so the movie on show is paused for the jobs to run.
    player->Pause();
    UpdateButtons();
    // Refusals are shown together in one box; with none, a box says so only when nothing at all
    // was queued.
    if (!refusals.isEmpty()) {
        ShowBox(frame.get(), QMessageBox::Critical, Tr(kSaveBoxTitle), refusals.join("\n"));
    } else if (queued == 0) {
        ShowBox(frame.get(), QMessageBox::Information, QCoreApplication::translate("Pivora", "Save"),
                Tr(kNothingToTurn));
    }
}

std::string Pivora::QuickSave(const std::string& moviePath, int rotation)
{
    std::string outputPath;
    // With no save dialog yet this run, lastSaveFolder is empty and the copy goes beside the
    // movie.
    if (const HRESULT named = QuickSaveOutputPath(moviePath, lastSaveFolder, &outputPath); FAILED(named)) {
        LOG_HR_FAILED(named);
        return QCoreApplication::translate("Pivora", "No free name for the copy of %1")
            .arg(FromLocalPath(moviePath))
            .toStdString();
    }
    // true: the name is sought again when the job starts, in case a file took it meanwhile.
    return QueueSave(moviePath, outputPath, rotation, lastSaveKind, true);
}

// Returns an empty text when the job was queued, else the translated reason it was refused. The
// same-file check comes first, then the output file's own refusal, and only then is a job built
// and added.
std::string Pivora::QueueSave(const std::string& moviePath, const std::string& outputPath, int rotation,
                              TranscodeKind kind, bool freeNameAtStart)
{
    // Also another spelling of, or a link to, the movie: a save must never
    // write over the file it reads.
    if (IsSameFile(outputPath, moviePath)) {
        return Tr(kSameFileRefused).toStdString();
    }
    // A read-only file or a name too long is said now, not as a failed job later.
    if (std::string refusal = OutputFile::Refusal(outputPath); !refusal.empty()) {
        // The untranslated refusal goes to the log; the user gets the translated one.
        LogMessage("%s\n", refusal.c_str());
        return OutputFile::TranslatedRefusal(outputPath);
    }
    auto job = std::make_unique<TranscodeJob>(moviePath, outputPath, rotation, kind);
    job->freeNameAtStart = freeNameAtStart;
    jobList->AddJob(std::move(job));
    return {};
}

void Pivora::AfterSaveQueued()
{
    // In a batch the next movie plays at once; otherwise the movie stays,
    // paused where it was and with its turn, to be saved again another way.
    if (!movies.HasNext() || !OpenQueuedMovie(movies.CurrentIndex() + 1, 1)) {
        player->Pause();
    }
}

HRESULT Pivora::ChooseSaveFileName(const std::string& moviePath, std::string* outputPath, std::string* extension,
                                   TranscodeKind* kind)
{
    GUARD_CONDITION(outputPath != nullptr && extension != nullptr && kind != nullptr, E_POINTER);
    // On a cancelled dialog the outputs stay empty, and that is how callers tell it apart.
    outputPath->clear();
    extension->clear();

    // Without a suggestion the dialog starts with an empty name.
    std::string suggestion;
    if (FAILED(BuildDefaultOutputName(moviePath, &suggestion))) {
        suggestion.clear();
    }
    // A name already taken is not offered: the next free "name.rotated (N).mp4" is.
    std::string freeSuggestion;
    // Example: "/v/a.rotated.mp4" exists, so "/v/a.rotated (2).mp4" is offered; if the search
    // fails, the taken name is offered as it is.
    if (!suggestion.empty() && SUCCEEDED(UniqueOutputPath(suggestion, &freeSuggestion))) {
        suggestion = freeSuggestion;
    }

    // The file type chooses how the copy is made; re-encoding comes first, the default.
    const QString losslessType = Tr(kLosslessType);
    // The suggestion is a full path, which QFileDialog takes as both its folder and its name.
    QFileDialog dialog(frame.get(), Tr(kSaveTitle), FromLocalPath(suggestion),
                       Tr(kReencodeType) + " (*.mp4);;" + losslessType + " (*.mp4)");
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without extension gets ".mp4"; choosing an existing file asks first.
    dialog.setDefaultSuffix("mp4");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        // A cancel is not a failure: it returns S_OK with an empty path.
        return S_OK;
    }
    *outputPath = ToLocalPath(dialog.selectedFiles().constFirst());
    *extension = FileExtension(*outputPath);
    // The dialog may give the type's text without the hidden patterns.
    *kind = dialog.selectedNameFilter().startsWith(losslessType) ? TranscodeKind::LosslessTurn
                                                                  : TranscodeKind::Reencode;
    return S_OK;
}

void Pivora::OnPlayerFailed()
{
    // The buttons go back to "not loaded" before the box, so they are already right while it
    // shows.
    UpdateButtons();
    ShowBox(frame.get(), QMessageBox::Critical, Tr(kOpenBoxTitle),
            QCoreApplication::translate("Pivora", "%1 cannot be played: its pictures could not be decoded")
                .arg(FromLocalPath(player->GetPath())));
}
