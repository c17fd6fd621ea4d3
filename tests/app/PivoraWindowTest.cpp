#include "app/MainFrame.h"
#include "app/MainWindowLayout.h"
#include "app/Pivora.h"
#include "platform/media/EncoderRegistry.h"
#include "platform/window/MessageWindow.h"
#include "playback/PlaybackClocks.h"
#include "playback/VideoPlayer.h"
#include "transcode/H264ClassFactory.h"
#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobList.h"
#include "ui/D2DManager.h"
#include "ui/DrawnControls.h"
#include "ui/JobListPane.h"
#include "ui/JobListScrollBar.h"
#include "ui/RoundButton.h"
#include "ui/TimelineBar.h"
#include "util/MediaTime.h"

#include "tests/app/DesktopDriver.h"
#include "tests/app/PreviewPicture.h"
#include "tests/support/DisplayMatrixMovie.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QLabel>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <set>

namespace {

using desktopdriver::ClickAt;
using desktopdriver::FocusCommand;
using desktopdriver::FocusWindow;
using desktopdriver::PressKeys;
using desktopdriver::RunWhilePumping;
using testsupport::PumpEventsFor;
using testsupport::PumpEventsUntil;
using testsupport::ShellQuote;

std::string SmallMovie()
{
    return testsupport::Fixture("window_320x240_2s_sound.mp4",
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                                "-f lavfi -i sine=frequency=440:duration=2 "
                                "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
}

// All red, for measuring how much of the window the preview covers.
std::string RedMovie()
{
    return testsupport::Fixture("window_red_320x240_4s.mp4",
                                "-f lavfi -i color=c=red:size=320x240:rate=25:duration=4 "
                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
}

// Red for its first 5 s, blue for its last 5 s, with sound; a key frame every
// 4 s, so that a jump decodes from the key frame before it.
std::string RedThenBlueMovie()
{
    return testsupport::Fixture(
        "window_red_then_blue_10s.mp4",
        "-f lavfi -i color=c=red:size=320x240:rate=25:duration=5 "
        "-f lavfi -i color=c=blue:size=320x240:rate=25:duration=5 "
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 "
        "-filter_complex [0:v][1:v]concat=n=2:v=1:a=0[v] -map [v] -map 2:a -ac 2 "
        "-c:v libx264 -preset ultrafast -g 100 -pix_fmt yuv420p -c:a aac");
}

// Sound and no picture.
std::string SongWithoutPicture()
{
    return testsupport::Fixture("window_song.m4a", "-f lavfi -i sine=frequency=440:duration=1 -c:a aac");
}

// Long enough to be still saving while the test looks at it.
std::string LongMovie()
{
    return testsupport::Fixture("window_640x480_20s.mp4",
                                "-f lavfi -i testsrc2=size=640x480:rate=25:duration=20 "
                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
}

// Stored red above blue, landscape, shown turned a quarter clockwise by its
// display matrix (blue on the left, red on the right), as a phone held upright records.
std::string PhoneMovie()
{
    const std::string stored = testsupport::Fixture(
        "window_red_over_blue.mp4",
        "-f lavfi -i color=c=red:size=320x240:rate=25:duration=1,drawbox=x=0:y=120:w=320:h=120:color=blue:t=fill "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    testsupport::DisplayMatrixRecipe recipe;
    recipe.clockwiseDegrees = 90;
    return testsupport::DisplayMatrixFixture("window_red_over_blue_90.mp4", stored, recipe);
}

// Input for the dialog that `keys` opens in the main window: types the path
// into its file name box and accepts it. Runs while the window thread works.
std::string DialogScript(const std::string& keys, const std::string& dialogTitle, const std::string& typed)
{
    return FocusCommand("Pivora") + " && xdotool key " + keys + " && " + FocusCommand(dialogTitle) +
           " && sleep 0.3 && xdotool key ctrl+a && xdotool type --delay 2 " + ShellQuote(typed) +
           " && sleep 0.2 && xdotool key Return";
}

// Records every message box that comes up and, unless told to leave it to
// the keyboard, answers it: Yes where there is one (replacing a file that
// exists), otherwise its default button.
class BoxWatcher {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    explicit BoxWatcher(bool pressDefault = true) : pressDefault(pressDefault)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { Look(); });
        timer.start(50);
    }
    const std::vector<Box>& Boxes() const { return boxes; }

private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == current) {
            return;
        }
        current = box;
        boxes.push_back({box->windowTitle(), box->text(), box->icon()});
        if (!pressDefault) {
            return;
        }
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yes->click();
        } else if (box->defaultButton() != nullptr) {
            box->defaultButton()->click();
        } else {
            box->button(QMessageBox::Ok)->click();
        }
    }

    QTimer timer;
    bool pressDefault;
    QMessageBox* current = nullptr;
    std::vector<Box> boxes;
};

// Notes whether any modal window (a dialog or a box) came up while it lived.
class ModalWatcher {
public:
    ModalWatcher()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = true;
                modal->close();
            }
        });
        timer.start(20);
    }
    bool Seen() const { return seen; }

private:
    QTimer timer;
    bool seen = false;
};

// Left edges of the five buttons at 96 DPI.
constexpr int kButtonX[] = {15, 75, 135, 195, 255};

// Sits between the window and the main window object and looks at the state
// after every message, so that no passing state is missed.
class MessageObserver : public WindowMessageHandler {
public:
    MessageObserver(WindowMessageHandler* next, std::function<void()> look) : next(next), look(std::move(look)) {}
    LRESULT OnWindowMessage(HWND hwnd, const WindowMessage& message) override
    {
        const LRESULT result = next->OnWindowMessage(hwnd, message);
        look();
        return result;
    }

private:
    WindowMessageHandler* next;
    std::function<void()> look;
};

// A destroyed main window ends the event loops; the tests after it need them again.
void RestartEventLoops()
{
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

class PivoraWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // As the program does: the layout is scaled by the program alone.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        testsupport::Application();
        CreateSharedDrawingResources();
        h264Factory = RegisterH264EncoderFactory();
        if (cubeb_init(&g_cubebContext, "Pivora", nullptr) != CUBEB_OK) {
            g_cubebContext = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        if (g_cubebContext != nullptr) {
            cubeb_destroy(g_cubebContext);
            g_cubebContext = nullptr;
        }
        MFTUnregisterLocal(h264Factory);
        h264Factory.reset();
    }

    void SetUp() override
    {
        RestartEventLoops();
        pivora = std::make_unique<Pivora>();
        ASSERT_EQ(pivora->Create(), S_OK);
        window = pivora->GetWindow();
        player = pivora->GetPlayer();
        // A new window suits the screen; most tests work at the smallest size, whose layout is fixed.
        startingSize = window->size();
        ASSERT_TRUE(ResizeClient(MinimumClientSize()));
        if (desktopdriver::OnRealDisplay()) {
            ASSERT_TRUE(FocusWindow("Pivora"));
        }
    }
    // Resizes the frame so that the client gets `size` (never below the minimum).
    bool ResizeClient(QSize size)
    {
        MainFrame* frame = pivora->GetFrame();
        frame->resize(size + (frame->size() - window->size()));
        return PumpEventsUntil([&] { return window->size() == size.expandedTo(MinimumClientSize()); },
                               std::chrono::seconds(5));
    }
    void TearDown() override
    {
        pivora.reset();
        PumpEventsFor(std::chrono::milliseconds(50));
    }

    bool OpenThroughDialog(const std::string& path)
    {
        RunWhilePumping(DialogScript("ctrl+o", "Select movie to rotate", path));
        return PumpEventsUntil([&] { return player->IsLoaded() && player->GetPath() == path; });
    }
    void SaveThroughDialog(const std::string& path)
    {
        RunWhilePumping(DialogScript("ctrl+s", "Save rotated movie as", path));
        PumpEventsFor(std::chrono::milliseconds(100));
    }
    // The centre of a button on the screen, at 96 DPI.
    QPoint ButtonOnScreen(size_t index) const
    {
        return window->mapToGlobal(QPoint(kButtonX[index] + 25, 321 + 25));
    }
    bool Click(size_t button)
    {
        const QPoint at = ButtonOnScreen(button);
        return ClickAt(at.x(), at.y());
    }
    std::vector<uint16_t> Pictures() const
    {
        std::vector<uint16_t> ids;
        for (size_t i = 0; i < 5; ++i) {
            ids.push_back(pivora->GetButton(i)->ImageId());
        }
        return ids;
    }
    std::vector<bool> Enabled() const
    {
        std::vector<bool> enabled;
        for (size_t i = 0; i < 5; ++i) {
            enabled.push_back(pivora->GetButton(i)->IsEnabled());
        }
        return enabled;
    }
    // Drops the files on the window as a file manager does.
    void Drop(const std::vector<std::string>& paths)
    {
        QList<QUrl> urls;
        for (const std::string& path : paths) {
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        }
        QMimeData mime;
        mime.setUrls(urls);
        // Qt hands a drop only to the widget that accepted the drag entering it.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
    }
    void Screenshot(const std::string& name)
    {
        std::filesystem::create_directories("screenshots");
        pivora->GetFrame()->grab().save(QString::fromStdString("screenshots/" + name + ".png"));
    }

    // How many pixels of the window show a red picture.
    int RedPixels()
    {
        const QImage shot = window->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
            }
        }
        return red;
    }

    static inline std::shared_ptr<H264ClassFactory> h264Factory;
    QSize startingSize;
    std::unique_ptr<Pivora> pivora;
    HWND window = nullptr;
    VideoPlayer* player = nullptr;
};

TEST_F(PivoraWindowTest, LayoutAt96DpiWithOnlyOpenEnabled)
{
    EXPECT_EQ(window->size(), QSize(651, 381));
    EXPECT_EQ(player->GetPainter().geometry(), QRect(10, 10, 301, 281));
    EXPECT_EQ(pivora->GetTimeline()->Rect(), QRectF(10, 291, 301, 20));

    EXPECT_EQ(pivora->GetJobListPane()->Bounds(), QRectF(321, 10, 301, 361));
    EXPECT_EQ(Pictures(), (std::vector<uint16_t> {153, 158, 147, 151, 152}));
    EXPECT_EQ(Enabled(), (std::vector<bool> {true, false, false, false, false}));

    // Each button covers its 50 x 50 square, both edges included.
    for (size_t i = 0; i < 5; ++i) {
        RoundButton* button = pivora->GetButton(i);
        button->SetEnabled(true);
        const struct {
            int x, y;
            bool inside;
        } points[] = {{kButtonX[i], 321, true},      {kButtonX[i] + 50, 371, true},
                      {kButtonX[i] - 1, 321, false}, {kButtonX[i] + 51, 371, false},
                      {kButtonX[i] + 25, 320, false}, {kButtonX[i] + 25, 372, false}};
        for (const auto& p : points) {
            SendMessage(window, WM_MOUSEMOVE, 0, MakePointLParam(p.x, p.y));
            EXPECT_EQ(button->Region().IsHovering(), p.inside) << i << " at " << p.x << "," << p.y;
        }
        SendMessage(window, WM_MOUSEMOVE, 0, MakePointLParam(0, 0));
    }

    // Messages go to the buttons first (after the drawn controls, which only
    // note them), then the timeline, the job list, the pane and the scroll bar.
    const std::vector<EventHandler*> handlers = {
        pivora->GetDrawnControls(), pivora->GetButton(0), pivora->GetButton(1), pivora->GetButton(2),
        pivora->GetButton(3), pivora->GetButton(4), pivora->GetTimeline(), pivora->GetJobList(),
        pivora->GetJobListPane(), pivora->GetScrollBar()};
    EXPECT_EQ(pivora->GetHandlers(), handlers);
    const std::vector<Paintable*> paintables = {pivora->GetButton(0), pivora->GetButton(1), pivora->GetButton(2),
                                                pivora->GetButton(3), pivora->GetButton(4), pivora->GetTimeline(),
                                                pivora->GetJobListPane(), pivora->GetDrawnControls()};
    EXPECT_EQ(pivora->GetPaintables(), paintables);

    // The background is light grey around the widgets; the pane is darker.
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(315, 200), QColor(211, 211, 211));
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(211, 211, 211));
    EXPECT_EQ(shot.pixelColor(400, 300), QColor(169, 169, 169));

    // First start explains itself: how to begin in the preview, the keys in
    // each button's tip, the pane's purpose and no scroll bar yet.
    ASSERT_TRUE(pivora->GetStartHint()->isVisible());
    EXPECT_TRUE(pivora->GetStartHint()->text().startsWith("Open a movie or drop it here"));
    EXPECT_EQ(pivora->GetStartHint()->geometry(), QRect(10, 10, 301, 281));
    EXPECT_FALSE(pivora->GetScrollBar()->Control()->isVisible());
    const char* tips[] = {"Open a movie (Ctrl+O)", "Play (Space)", "Turn anti-clockwise (Left arrow)",
                          "Turn clockwise (Right arrow)", "Save a turned copy (Ctrl+S)"};
    for (size_t i = 0; i < 5; ++i) {
        SendMessage(window, WM_MOUSEMOVE, 0, MakePointLParam(kButtonX[i] + 25, 346));
        EXPECT_EQ(window->toolTip().toStdString(), tips[i]);
    }
    SendMessage(window, WM_MOUSEMOVE, 0, MakePointLParam(5, 5));
    EXPECT_EQ(window->toolTip(), "");
    Screenshot("idle");
}

TEST_F(PivoraWindowTest, AResizedWindowGivesThePreviewTheRoom)
{
    // A new window is larger than the smallest one, in its shape.
    EXPECT_GT(startingSize.height(), MinimumClientSize().height());
    EXPECT_GT(startingSize.width(), MinimumClientSize().width());
    ASSERT_TRUE(ResizeClient(startingSize));
    PumpEventsFor(std::chrono::milliseconds(100));
    Screenshot("first-start");
    ASSERT_TRUE(ResizeClient(MinimumClientSize()));

    Drop({RedMovie()});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->GetPainter().GetCurrentFrame() != nullptr; }));
    PumpEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(pivora->GetStartHint()->isVisible());
    const int smallest = RedPixels();
    ASSERT_GT(smallest, 10000);

    const QSize large(1200, 900 - (pivora->GetFrame()->height() - window->height()));
    ASSERT_TRUE(ResizeClient(large));
    PumpEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(player->GetPainter().geometry(), pivora->GetLayout().preview.toRect());
    EXPECT_GE(RedPixels(), smallest * 5 / 2) << smallest;
    // The buttons follow: a click on the moved play/pause button pauses.
    const QRectF playPause = pivora->GetLayout().buttons[1];
    const QPoint at = window->mapToGlobal(playPause.center().toPoint());
    ASSERT_TRUE(ClickAt(at.x(), at.y()));
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsPaused(); }));
    player->Play();
    PumpEventsFor(std::chrono::milliseconds(200));
    Screenshot("resized-playing");

    // F11 and back.
    ASSERT_TRUE(PressKeys("Pivora", "F11"));
    ASSERT_TRUE(PumpEventsUntil([&] { return pivora->GetFrame()->isFullScreen(); }));
    ASSERT_TRUE(PressKeys("Pivora", "F11"));
    ASSERT_TRUE(PumpEventsUntil([&] { return !pivora->GetFrame()->isFullScreen(); }));
}

TEST_F(PivoraWindowTest, ButtonClicksRunTheirCommandsAndFollowThePlayer)
{
    const std::string movie = SmallMovie();
    // Open by a click on the open button and the dialog.
    const QPoint open = ButtonOnScreen(0);
    RunWhilePumping("xdotool mousemove " + std::to_string(open.x()) + " " + std::to_string(open.y()) +
                    " click 1 && " + FocusCommand("Select movie to rotate") + " && sleep 0.3 && xdotool type --delay 2 " + ShellQuote(movie) +
                    " && sleep 0.2 && xdotool key Return");
    // The buttons follow once the player's events have been delivered.
    ASSERT_TRUE(PumpEventsUntil([&] { return pivora->GetButton(1)->IsEnabled() && Pictures()[1] == 157; }));
    EXPECT_EQ(player->GetPath(), movie);
    EXPECT_TRUE(player->IsLoaded());
    EXPECT_FALSE(player->IsPaused());
    EXPECT_EQ(Enabled(), (std::vector<bool> {true, true, true, true, false}));
    EXPECT_EQ(Pictures()[1], 157);

    ASSERT_TRUE(Click(1));
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsPaused() && pivora->GetButton(1)->ImageId() == 158; }));
    ASSERT_TRUE(Click(1));
    ASSERT_TRUE(PumpEventsUntil([&] { return !player->IsPaused() && pivora->GetButton(1)->ImageId() == 157; }));

    ASSERT_TRUE(Click(2));
    EXPECT_EQ(player->GetRotation(), 3);
    EXPECT_TRUE(pivora->GetButton(4)->IsEnabled());
    ASSERT_TRUE(Click(3));
    EXPECT_EQ(player->GetRotation(), 0);
    EXPECT_FALSE(pivora->GetButton(4)->IsEnabled());
    ASSERT_TRUE(Click(3));
    EXPECT_EQ(player->GetRotation(), 1);

    // The save button opens the save dialog; cancelling it queues nothing.
    const QPoint save = ButtonOnScreen(4);
    RunWhilePumping("xdotool mousemove " + std::to_string(save.x()) + " " + std::to_string(save.y()) +
                    " click 1 && " + FocusCommand("Save rotated movie as") + " && xdotool key Escape");
    EXPECT_EQ(pivora->GetJobList()->GetJobCount(), 0u);
    EXPECT_TRUE(player->IsLoaded());
}

TEST_F(PivoraWindowTest, KeysDoOnlyWhatCanSucceed)
{
    // With no movie, the keys of the disabled buttons do nothing: no turn, no dialog, no job.
    {
        ModalWatcher modal;
        ASSERT_TRUE(PressKeys("Pivora", "space Right Left ctrl+s"));
        PumpEventsFor(std::chrono::milliseconds(500));
        EXPECT_FALSE(modal.Seen());
    }
    EXPECT_FALSE(player->IsLoaded());
    EXPECT_EQ(player->GetRotation(), 0);
    EXPECT_EQ(pivora->GetJobList()->GetJobCount(), 0u);
    EXPECT_EQ(Enabled(), (std::vector<bool> {true, false, false, false, false}));

    ASSERT_TRUE(OpenThroughDialog(SmallMovie()));
    ASSERT_TRUE(PumpEventsUntil([&] { return !player->IsPaused(); }));
    ASSERT_TRUE(PressKeys("Pivora", "space"));
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsPaused(); }));

    // Nothing to turn (no turn, no display matrix): Ctrl+S says so and queues nothing.
    {
        BoxWatcher watcher;
        ASSERT_TRUE(PressKeys("Pivora", "ctrl+s"));
        ASSERT_TRUE(PumpEventsUntil([&] { return !watcher.Boxes().empty(); }, std::chrono::seconds(5)));
        EXPECT_EQ(watcher.Boxes().front().text, "Nothing to turn: turn the movie first.");
        EXPECT_EQ(pivora->GetJobList()->GetJobCount(), 0u);
    }
    EXPECT_FALSE(pivora->GetButton(4)->IsEnabled());
    ASSERT_TRUE(PressKeys("Pivora", "Right"));
    EXPECT_EQ(player->GetRotation(), 1);
    EXPECT_TRUE(pivora->GetButton(4)->IsEnabled());

    // Alt+/ and Alt+? open the About box; OK and Escape close it.
    for (const char* keys : {"alt+slash", "alt+question"}) {
        for (const char* close : {"Return", "Escape"}) {
            RunWhilePumping(FocusCommand("Pivora") + " && xdotool key " + keys + " && " +
                            FocusCommand("About Pivora") + " && xdotool key " + close);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << keys << " " << close;
        }
    }
}

TEST_F(PivoraWindowTest, SaveRoadFromDialogToCheckedFile)
{
    testsupport::TempDir dir;
    const std::string movie = SmallMovie();
    ASSERT_TRUE(OpenThroughDialog(movie));
    ASSERT_TRUE(PressKeys("Pivora", "Right Right Left"));
    ASSERT_EQ(player->GetRotation(), 1);
    PumpEventsFor(std::chrono::milliseconds(600));
    Screenshot("loaded-turned");

    // The pane's status line of the first job after every message the window handles.
    TranscodeJobList* jobs = pivora->GetJobList();
    std::vector<std::string> statuses;
    MessageObserver observer(pivora.get(), [&] {
        const TranscodeJob* first = nullptr;
        if (jobs->GetJobCount() > 0 && SUCCEEDED(jobs->GetJob(0, &first))) {
            const std::string status = JobStatusLine(*first);
            if (statuses.empty() || statuses.back() != status) {
                statuses.push_back(status);
            }
        }
    });
    window->SetHandler(&observer);

    const std::string output = dir.File("out.mp4");
    SaveThroughDialog(output);
    ASSERT_EQ(jobs->GetJobCount(), 1u);
    const TranscodeJob* job = nullptr;
    ASSERT_EQ(jobs->GetJob(0, &job), S_OK);
    EXPECT_EQ(job->inputPath, movie);
    EXPECT_EQ(job->outputPath, output);
    EXPECT_EQ(job->rotation, 1);
    EXPECT_EQ(job->kind, TranscodeKind::Reencode); // the first file type, the default
    // The movie stays on show, paused with its turn, ready to be saved again.
    EXPECT_TRUE(player->IsLoaded());
    EXPECT_TRUE(player->IsPaused());
    EXPECT_NE(player->GetDecoder(), nullptr);
    EXPECT_NE(player->GetPainter().GetCurrentFrame(), nullptr);
    EXPECT_EQ(player->GetPath(), movie);
    EXPECT_EQ(player->GetRotation(), 1);
    EXPECT_EQ(Enabled(), (std::vector<bool> {true, true, true, true, true}));
    EXPECT_EQ(Pictures()[1], 158);
    ASSERT_TRUE(PressKeys("Pivora", "space"));
    ASSERT_TRUE(PumpEventsUntil([&] { return !player->IsPaused(); }));

    ASSERT_TRUE(PumpEventsUntil([&] { return job->progress == 1000 || job->failed; }, std::chrono::seconds(120)));
    window->SetHandler(pivora.get());
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), "Status: Pending");
    EXPECT_TRUE(std::regex_match(statuses[1], std::regex("Status: [0-9]+\\.[0-9]%"))) << statuses[1];
    EXPECT_EQ(statuses.back(), "Status: Complete");

    std::string size;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
                                      "-of csv=p=0 " + ShellQuote(output), &size), 0);
    EXPECT_EQ(size, "240,320\n");
    std::string psnr;
    testsupport::RunCommand("ffmpeg -nostdin -hide_banner -i " + ShellQuote(output) + " -i " + ShellQuote(movie) +
                                " -lavfi '[1:v]transpose=clock[ref];[0:v][ref]psnr' -f null - 2>&1", &psnr);
    std::smatch average;
    ASSERT_TRUE(std::regex_search(psnr, average, std::regex("average:([0-9.]+|inf)"))) << psnr;
    if (average[1] != "inf") {
        EXPECT_GE(std::stod(average[1]), 38.0) << psnr;
    }
}

TEST_F(PivoraWindowTest, LosslessTurnChosenByKeyboardSavesATurnedCopy)
{
    testsupport::TempDir dir;
    const std::string movie = SmallMovie();
    ASSERT_TRUE(OpenThroughDialog(movie));
    ASSERT_TRUE(PressKeys("Pivora", "Left"));
    ASSERT_EQ(player->GetRotation(), 3);

    // From the name box the keyboard reaches the file type list; Down picks
    // the second type and Return saves.
    const std::string output = dir.File("quick.mp4");
    RunWhilePumping(FocusCommand("Pivora") + " && xdotool key ctrl+s && " + FocusCommand("Save rotated movie as") +
                    " && sleep 0.3 && xdotool key ctrl+a && xdotool type --delay 2 " + ShellQuote(output) +
                    " && sleep 0.3 && xdotool key Tab && sleep 0.3 && xdotool key Down && sleep 0.3 &&"
                    " xdotool key Return");
    TranscodeJobList* jobs = pivora->GetJobList();
    ASSERT_EQ(jobs->GetJobCount(), 1u);
    const TranscodeJob* job = nullptr;
    ASSERT_EQ(jobs->GetJob(0, &job), S_OK);
    EXPECT_EQ(job->kind, TranscodeKind::LosslessTurn);
    EXPECT_EQ(job->outputPath, output);
    EXPECT_EQ(job->rotation, 3);
    ASSERT_TRUE(PumpEventsUntil([&] { return job->progress == 1000 || job->failed; }, std::chrono::seconds(60)));
    EXPECT_EQ(JobStatusLine(*job), "Status: Complete");

    // Other players show it turned a quarter anti-clockwise; the stored pictures are the movie's own.
    std::string probe;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                      "stream=width,height:stream_side_data=rotation -of default=nw=1 " +
                                          ShellQuote(output), &probe), 0);
    EXPECT_NE(probe.find("width=320\nheight=240\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("rotation=90\n"), std::string::npos) << probe;
    // And the program opens and plays its own copy.
    player->Open(output);
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && player->GetPath() == output; }));
}

TEST_F(PivoraWindowTest, RefusedNamesShowTheirBoxAndQueueNothing)
{
    testsupport::TempDir dir;
    const std::string movie = dir.File("movie.mp4");
    std::filesystem::copy_file(SmallMovie(), movie);
    std::filesystem::create_symlink(movie, dir.File("link.mp4"));
    ASSERT_TRUE(OpenThroughDialog(movie));
    ASSERT_TRUE(PressKeys("Pivora", "Right"));

    const struct {
        std::string typed;
        const char* text;
    } cases[] = {
        {dir.File("out.MP4"), "Save filename must have .mp4 extension.\nCan only encode rotated video into MP4!"},
        {dir.File("out."), "Save filename must have .mp4 extension.\nCan only encode rotated video into MP4!"},
        {movie, "Input and output files must be different!"},
        {dir.File("link.mp4"), "Input and output files must be different!"},
    };
    for (const auto& c : cases) {
        BoxWatcher watcher;
        SaveThroughDialog(c.typed);
        // Choosing an existing file asks about overwriting first; the default there is No.
        if (std::filesystem::exists(c.typed)) {
            ASSERT_TRUE(PumpEventsUntil([&] { return !watcher.Boxes().empty(); }, std::chrono::seconds(5)));
        }
        ASSERT_TRUE(PumpEventsUntil([&] { return !watcher.Boxes().empty() &&
                                                 watcher.Boxes().back().text == c.text; },
                                    std::chrono::seconds(5)))
            << c.typed;
        EXPECT_EQ(watcher.Boxes().back().icon, QMessageBox::Critical);
        EXPECT_EQ(pivora->GetJobList()->GetJobCount(), 0u) << c.typed;
    }
    EXPECT_TRUE(player->IsLoaded());
}

TEST_F(PivoraWindowTest, ADropOfSeveralOpensTheFirstAndTheOthersWaitInOrder)
{
    testsupport::TempDir dir;
    const std::string first = dir.File("first.mp4");
    const std::string third = dir.File("third.mp4");
    std::filesystem::copy_file(SmallMovie(), first);
    std::filesystem::copy_file(RedMovie(), third);
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "Pivora");
    Drop({first, dir.File("missing.mp4"), third});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded(); }));
    EXPECT_EQ(player->GetPath(), first);
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "first.mp4 (1 of 3) — Pivora");
    EXPECT_FALSE(pivora->GetFrame()->FindCommand(ID_PREVIOUS_MOVIE)->isEnabled());
    EXPECT_TRUE(pivora->GetFrame()->FindCommand(ID_NEXT_MOVIE)->isEnabled());

    // The missing one is said when it is reached and left out; the next one opens.
    {
        BoxWatcher watcher;
        SendCommand(window, ID_NEXT_MOVIE);
        ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && player->GetPath() == third; }));
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        EXPECT_EQ(watcher.Boxes().front().text.toStdString(),
                  dir.File("missing.mp4") + " cannot be read: no such file");
    }
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "third.mp4 (2 of 2) — Pivora");
    EXPECT_FALSE(pivora->GetFrame()->FindCommand(ID_NEXT_MOVIE)->isEnabled());

    // One movie opened alone ends the batch.
    Drop({first});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && player->GetPath() == first; }));
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "first.mp4 — Pivora");
    EXPECT_EQ(pivora->GetMovies().Count(), 1u);
}

// With GL on X, and with QPainter where there is no GL (the offscreen platform).
TEST_F(PivoraWindowTest, ADroppedMovieShowsItsPictureInThePreview)
{
    Drop({SmallMovie()});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && player->GetPainter().GetCurrentFrame() != nullptr; }));
    PumpEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(ShowsAPicture(window->grab().toImage()))
        << "the preview shows no picture (" << (player->GetPainter().UsesGL() ? "GL" : "QPainter") << ")";
    Screenshot(player->GetPainter().UsesGL() ? "preview-gl" : "preview-qpainter");
}

TEST_F(PivoraWindowTest, UnplayableMovieIsReportedAndLeavesTheButtonsOff)
{
    testsupport::TempDir dir;
    const std::string notAMovie = dir.File("notes.mp4");
    std::ofstream(notAMovie) << "not a movie";
    BoxWatcher watcher;
    Drop({notAMovie});
    ASSERT_TRUE(PumpEventsUntil([&] { return !watcher.Boxes().empty(); }));
    EXPECT_EQ(watcher.Boxes().front().text.toStdString(), notAMovie + " is not a movie: unknown format");
    EXPECT_EQ(watcher.Boxes().front().title, "Cannot open the movie");
    EXPECT_EQ(watcher.Boxes().front().icon, QMessageBox::Critical);
    EXPECT_EQ(Enabled(), (std::vector<bool> {true, false, false, false, false}));
    EXPECT_EQ(watcher.Boxes().size(), 1u);
}

TEST_F(PivoraWindowTest, AFileThatIsNoMovieSaysWhyAndTheMovieOnShowStays)
{
    testsupport::TempDir dir;
    const std::string movie = SmallMovie();
    Drop({movie});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && player->GetPainter().GetCurrentFrame() != nullptr; }));
    pivora->OnRotateClockwise();
    const std::string notes = dir.File("notes.mp4");
    std::ofstream(notes) << "not a movie";
    const std::string song = SongWithoutPicture();
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        {notes, notes + " is not a movie: unknown format"},
        {song, song + " is not a movie: no picture"},
        {dir.File("gone.mp4"), dir.File("gone.mp4") + " cannot be read: no such file"},
    };
    for (const auto& c : cases) {
        BoxWatcher watcher;
        Drop({c.path});
        ASSERT_TRUE(PumpEventsUntil([&] { return !watcher.Boxes().empty(); })) << c.path;
        EXPECT_EQ(watcher.Boxes().front().text.toStdString(), c.text);
        EXPECT_EQ(watcher.Boxes().front().title, "Cannot open the movie");
        // The movie on show stays, with its turn.
        EXPECT_TRUE(player->IsLoaded());
        EXPECT_EQ(player->GetPath(), movie);
        EXPECT_EQ(player->GetRotation(), 1);
        EXPECT_NE(player->GetPainter().GetCurrentFrame(), nullptr);
    }
}

TEST_F(PivoraWindowTest, MissingFileIsReportedWhetherDroppedOrNamedAtStart)
{
    // A drop, then what the entry point does with a path from the command line.
    const std::function<void(const std::string&)> ways[] = {
        [&](const std::string& path) { Drop({path}); },
        [&](const std::string& path) {
            DroppedFiles files {path};
            SendMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
        },
    };
    for (const auto& open : ways) {
        BoxWatcher watcher;
        open("/no/such/folder/movie.mp4");
        ASSERT_TRUE(PumpEventsUntil([&] { return !watcher.Boxes().empty(); }));
        EXPECT_EQ(watcher.Boxes().front().text.toStdString(),
                  "/no/such/folder/movie.mp4 cannot be read: no such file");
        EXPECT_EQ(watcher.Boxes().front().icon, QMessageBox::Critical);
        EXPECT_EQ(watcher.Boxes().front().title, "Cannot open the movie");
        EXPECT_EQ(Enabled(), (std::vector<bool> {true, false, false, false, false}));
    }
}

TEST_F(PivoraWindowTest, OpenDialogStartsInVideosThenWhereTheLastMovieWas)
{
    // A home of the test's own with a Videos folder, and movies elsewhere.
    testsupport::TempDir home;
    for (const char* folder : {"Videos", "clips", "dropped"}) {
        std::filesystem::create_directory(home.File(folder));
    }
    const std::string chosen = home.File("clips/movie.mp4");
    const std::string dropped = home.File("dropped/movie.mp4");
    std::filesystem::copy_file(SmallMovie(), chosen);
    std::filesystem::copy_file(SmallMovie(), dropped);
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.File("config")));

    // The folder each open dialog shows when it comes up (one dialog may
    // take the place in memory of the one before: it is told apart by the
    // moments between them without any).
    std::vector<std::string> startFolders;
    bool dialogUp = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && !dialogUp) {
            startFolders.push_back(dialog->directory().absolutePath().toStdString());
        }
        dialogUp = dialog != nullptr;
    });
    look.start(20);
    const auto cancelDialog = [&] {
        RunWhilePumping(FocusCommand("Pivora") + " && xdotool key ctrl+o && " +
                        FocusCommand("Select movie to rotate") + " && sleep 0.3 && xdotool key Escape");
    };

    EXPECT_TRUE(OpenThroughDialog(chosen));
    cancelDialog();
    Drop({dropped});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && player->GetPath() == dropped; }));
    cancelDialog();
    look.stop();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);

    const std::vector<std::string> expected = {home.File("Videos"), home.File("clips"), home.File("dropped")};
    EXPECT_EQ(startFolders, expected);
    EXPECT_NE(startFolders.front(), QDir::currentPath().toStdString());
}

TEST_F(PivoraWindowTest, CloseAsksWhileSavesAreUnfinished)
{
    testsupport::TempDir dir;
    // With nothing to save the window goes at once.
    {
        Pivora quiet;
        ASSERT_EQ(quiet.Create(), S_OK);
        BoxWatcher watcher;
        quiet.GetFrame()->close();
        EXPECT_FALSE(IsWindow(quiet.GetWindow()));
        EXPECT_TRUE(watcher.Boxes().empty());
    }
    g_hwndMain = window;
    RestartEventLoops();

    TranscodeJobList* jobs = pivora->GetJobList();
    jobs->AddJob(std::make_unique<TranscodeJob>(LongMovie(), dir.File("first.mp4"), 1));
    jobs->AddJob(std::make_unique<TranscodeJob>(LongMovie(), dir.File("second.mp4"), 3));
    ASSERT_TRUE(jobs->HasUnfinishedJobs());

    // No is the default: Return keeps the window and the saves.
    BoxWatcher watcher(false);
    QTimer::singleShot(0, [&] { pivora->GetFrame()->close(); });
    RunWhilePumping(FocusCommand("Confirm exit") + " && xdotool key Return");
    ASSERT_FALSE(watcher.Boxes().empty());
    EXPECT_EQ(watcher.Boxes().back().title, "Confirm exit");
    EXPECT_EQ(watcher.Boxes().back().text,
              "You still have rotations being saved.\nAre you sure you want to exit?");
    EXPECT_EQ(watcher.Boxes().back().icon, QMessageBox::Warning);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(jobs->HasUnfinishedJobs());
    Screenshot("jobs");

    // Yes closes.
    QTimer::singleShot(0, [&] { pivora->GetFrame()->close(); });
    RunWhilePumping(FocusCommand("Confirm exit") + " && xdotool key alt+y");
    ASSERT_TRUE(PumpEventsUntil([&] { return !IsWindow(window); }, std::chrono::seconds(5)));

    // Tearing down cancels the running save and leaves no file behind.
    pivora.reset();
    EXPECT_FALSE(std::filesystem::exists(dir.File("first.mp4")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("second.mp4")));
}

TEST_F(PivoraWindowTest, FileExitClosesAtOnceEvenWithUnfinishedSaves)
{
    testsupport::TempDir dir;
    pivora->GetJobList()->AddJob(std::make_unique<TranscodeJob>(LongMovie(), dir.File("out.mp4"), 2));
    BoxWatcher watcher;
    ASSERT_TRUE(PressKeys("Pivora", "alt+f x"));
    ASSERT_TRUE(PumpEventsUntil([&] { return !IsWindow(window); }, std::chrono::seconds(5)));
    EXPECT_TRUE(watcher.Boxes().empty());
}

TEST_F(PivoraWindowTest, PostedCallbacksReachTheWindowsOwnHandling)
{
    bool ran = false;
    ASSERT_TRUE(PostMessage(window, WM_RUN_CALLBACK, 0,
                            reinterpret_cast<LPARAM>(new WindowCallback([&] { ran = true; }))));
    ASSERT_TRUE(PumpEventsUntil([&] { return ran; }, std::chrono::seconds(5)));
}

} // namespace

// The sides of `shot` where the preview shows a picture: blue left and red
// right for the phone movie shown upright.
static bool BlueLeftRedRight(const QImage& shot)
{
    const auto blue = [](const QColor& c) { return c.blue() > 150 && c.red() < 100; };
    const auto red = [](const QColor& c) { return c.red() > 150 && c.blue() < 100; };
    // The preview covers 10–310; the turned 240×320 picture fills 47–272 across.
    return blue(shot.pixelColor(110, 100)) && red(shot.pixelColor(210, 100)) && blue(shot.pixelColor(110, 220)) &&
           red(shot.pixelColor(210, 220));
}

// A saved copy's size, its display matrix if any, and the colour of its
// quarters (top left, top right, bottom left, bottom right: R red, B blue).
static std::string SavedPicture(const std::string& output)
{
    std::string probe;
    testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=width,height:stream_side_data "
                            "-of csv=p=0 " + ShellQuote(output), &probe);
    std::string pixels;
    testsupport::RunCommand("ffmpeg -v error -i " + ShellQuote(output) +
                                " -frames:v 1 -vf format=rgb24,scale=2:2:flags=area -f rawvideo -pix_fmt rgb24 -",
                            &pixels);
    std::string quarters;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        quarters += static_cast<unsigned char>(pixels[i]) > static_cast<unsigned char>(pixels[i + 2]) ? 'R' : 'B';
    }
    return probe + quarters;
}

TEST_F(PivoraWindowTest, PhoneMovieShowsUprightAndSavesTurnedFromThere)
{
    testsupport::TempDir dir;
    const std::string movie = PhoneMovie();
    ASSERT_FALSE(movie.empty());
    ASSERT_TRUE(OpenThroughDialog(movie));
    ASSERT_TRUE(PumpEventsUntil([&] { return player->GetPainter().GetCurrentFrame() != nullptr; }));
    PumpEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(BlueLeftRedRight(window->grab().toImage())) << "not shown upright";
    Screenshot("phone-upright");
    EXPECT_EQ(player->GetRotation(), 0);
    // Its display matrix is something to turn.
    EXPECT_TRUE(pivora->GetButton(4)->IsEnabled());

    // Saved with no turn of the user's: the upright copy.
    const std::string upright = dir.File("upright.mp4");
    SaveThroughDialog(upright);
    // The movie stays: Right, then Ctrl+S: turned a quarter from what the
    // preview showed, so the stored picture upside down.
    ASSERT_TRUE(PressKeys("Pivora", "Right"));
    ASSERT_EQ(player->GetRotation(), 1);
    const std::string turned = dir.File("turned.mp4");
    SaveThroughDialog(turned);

    TranscodeJobList* jobs = pivora->GetJobList();
    ASSERT_EQ(jobs->GetJobCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TranscodeJob* job = nullptr;
        ASSERT_EQ(jobs->GetJob(i, &job), S_OK);
        ASSERT_TRUE(PumpEventsUntil([&] { return job->progress == 1000 || job->failed; }, std::chrono::seconds(60)));
        EXPECT_EQ(JobStatusLine(*job), "Status: Complete") << i;
    }
    // No display matrix in either copy.
    EXPECT_EQ(SavedPicture(upright), "240,320\nBRBR");
    EXPECT_EQ(SavedPicture(turned), "320,240\nBBRR");
}

TEST_F(PivoraWindowTest, AFailedSaveSaysWhyOnItsCard)
{
    // Not even root may make files in /sys.
    const std::string output = "/sys/pivora-window-test.mp4";
    TranscodeJobList* jobs = pivora->GetJobList();
    jobs->AddJob(std::make_unique<TranscodeJob>(SmallMovie(), output, 1));
    const TranscodeJob* job = nullptr;
    ASSERT_EQ(jobs->GetJob(0, &job), S_OK);
    ASSERT_TRUE(PumpEventsUntil([&] { return job->progress == 1000 || job->failed; }, std::chrono::seconds(60)));
    ASSERT_TRUE(job->failed);
    EXPECT_EQ(JobStatusLine(*job), "Status: Failed");
    EXPECT_EQ(JobFailureText(*job), "Cannot write to /sys: permission denied");
    // The whole reason is the card's tip; the button's tip says what it does.
    const QRectF card = pivora->GetJobListPane()->RowRect(0);
    SendMessage(window, WM_MOUSEMOVE, 0, MakePointLParam(static_cast<int>(card.left()) + 20,
                                                         static_cast<int>(card.center().y())));
    EXPECT_NE(window->toolTip().toStdString().find("Cannot write to /sys: permission denied"), std::string::npos)
        << window->toolTip().toStdString();
    const QRectF button = pivora->GetJobListPane()->RowButton(0).Rect();
    SendMessage(window, WM_MOUSEMOVE, 0, MakePointLParam(static_cast<int>(button.center().x()),
                                                         static_cast<int>(button.center().y())));
    EXPECT_EQ(window->toolTip(), "Remove from the list");
    EXPECT_FALSE(pivora->GetJobListPane()->RowButton(0).ShowsStopSquare());
    // The card's third line, in red ink, under the status.
    PumpEventsFor(std::chrono::milliseconds(100));
    const QImage shot = window->grab().toImage();
    int redInk = 0;
    for (int y = static_cast<int>(card.center().y()); y < static_cast<int>(card.bottom()); ++y) {
        for (int x = static_cast<int>(card.left()); x < static_cast<int>(card.right()) - 30; ++x) {
            const QColor c = shot.pixelColor(x, y);
            redInk += c.red() > 120 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    }
    EXPECT_GT(redInk, 20);
    Screenshot("failed-card");
}

TEST_F(PivoraWindowTest, TheExitQuestionGoesWhenTheLastSaveEnds)
{
    testsupport::TempDir dir;
    TranscodeJobList* jobs = pivora->GetJobList();
    jobs->AddJob(std::make_unique<TranscodeJob>(SmallMovie(), dir.File("out.mp4"), 1));
    BoxWatcher watcher(false);
    QTimer::singleShot(0, [&] { pivora->GetFrame()->close(); });
    // Nobody answers: the window goes once the save has ended, and the copy is whole.
    ASSERT_TRUE(PumpEventsUntil([&] { return !IsWindow(window); }, std::chrono::seconds(60)));
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes().front().title, "Confirm exit");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.File("out.mp4")));
}

TEST_F(PivoraWindowTest, TheLastPictureStaysUntilThePlayedAgainMoviesFirst)
{
    Drop({SmallMovie()});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->GetPainter().GetCurrentFrame() != nullptr; }));
    // After every message: is a picture on show, and has the movie ended
    // (no clock while it loads again) and started again?
    bool everBlank = false;
    bool ended = false;
    bool restarted = false;
    MessageObserver observer(pivora.get(), [&] {
        everBlank = everBlank || player->GetPainter().GetCurrentFrame() == nullptr;
        ended = ended || player->GetClock() == nullptr;
        restarted = restarted || (ended && player->GetClock() != nullptr);
    });
    window->SetHandler(&observer);
    const bool playedAgain = PumpEventsUntil([&] { return restarted; }, std::chrono::seconds(20));
    PumpEventsFor(std::chrono::milliseconds(200));
    window->SetHandler(pivora.get());
    ASSERT_TRUE(playedAgain);
    EXPECT_FALSE(everBlank);
    EXPECT_NE(player->GetPainter().GetCurrentFrame(), nullptr);
}

namespace {

// The colour in the middle of the preview, as a screenshot shows it.
enum class Shown { Red, Blue, Other };

Shown PreviewMiddle(const Pivora& pivora)
{
    const QImage shot = pivora.GetWindow()->grab().toImage();
    const QColor c = shot.pixelColor(pivora.GetLayout().preview.center().toPoint());
    if (c.red() > 180 && c.green() < 80 && c.blue() < 80) {
        return Shown::Red;
    }
    if (c.blue() > 180 && c.red() < 80 && c.green() < 80) {
        return Shown::Blue;
    }
    return Shown::Other;
}

TEST_F(PivoraWindowTest, KeysAndAClickOnTheTimelineMoveThroughTheMovie)
{
    EXPECT_EQ(pivora->GetTimeline()->Duration(), 0) << "nothing to show without a movie";
    Drop({RedThenBlueMovie()});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && !player->IsPaused(); }));
    ASSERT_TRUE(PressKeys("Pivora", "space"));
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsPaused(); }));
    EXPECT_NEAR(static_cast<double>(pivora->GetTimeline()->Duration()), 10.0 * kTicksPerSecond,
                0.1 * kTicksPerSecond);
    ASSERT_TRUE(PumpEventsUntil([&] { return PreviewMiddle(*pivora) == Shown::Red; })) << "paused at the start";

    const struct {
        const char* keys;
        Shown shown;
    } steps[] = {
        {"ctrl+Right", Shown::Blue}, {"Home", Shown::Red}, {"End", Shown::Blue},
        {"ctrl+Left", Shown::Blue},  {"ctrl+Left", Shown::Red},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        ASSERT_TRUE(PressKeys("Pivora", step.keys));
        PumpEventsFor(std::chrono::milliseconds(100));
        ASSERT_TRUE(PumpEventsUntil([&] {
            return !player->GetDecoder()->IsSeeking() && PreviewMiddle(*pivora) == step.shown;
        }));
        EXPECT_TRUE(player->IsPaused()) << "a jump keeps the pause";
    }
    // Twice back from the end: the timeline is at the start again.
    EXPECT_LT(pivora->GetTimeline()->Position(), kTicksPerSecond / 10);
    EXPECT_EQ(player->GetRotation(), 0) << "the arrows alone turn; with Ctrl they move";

    // A click at three quarters of the bar.
    const QRectF track = pivora->GetTimeline()->TrackRect();
    const QPoint at = window->mapToGlobal(
        QPoint(static_cast<int>(track.left() + track.width() * 0.75), static_cast<int>(track.center().y())));
    ASSERT_TRUE(ClickAt(at.x(), at.y()));
    ASSERT_TRUE(PumpEventsUntil([&] {
        return !player->GetDecoder()->IsSeeking() && PreviewMiddle(*pivora) == Shown::Blue;
    }));
    EXPECT_NEAR(static_cast<double>(player->GetPosition()), 7.5 * kTicksPerSecond, 0.1 * kTicksPerSecond);
    EXPECT_TRUE(player->IsPaused());
    Screenshot("timeline");
}

// A drag through the bar while playing: the pictures follow the pointer while
// the button is held and the time (the sound) waits; on release it plays on
// from where the pointer let go.
TEST_F(PivoraWindowTest, ADragScrubsThePicturesAndTheSoundResumesOnRelease)
{
    Drop({RedThenBlueMovie()});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && !player->IsPaused(); }));
    // The track makes room for the time once the bar knows the length.
    ASSERT_TRUE(PumpEventsUntil([&] { return pivora->GetTimeline()->Duration() > 0; }));
    const QRectF track = pivora->GetTimeline()->TrackRect();
    const auto screenAt = [&](double share) {
        const QPoint at = window->mapToGlobal(
            QPoint(static_cast<int>(track.left() + track.width() * share), static_cast<int>(track.center().y())));
        return std::to_string(at.x()) + " " + std::to_string(at.y());
    };
    const auto landedOn = [&](Shown shown) {
        return PumpEventsUntil(
            [&] { return !player->GetDecoder()->IsSeeking() && PreviewMiddle(*pivora) == shown; });
    };

    ASSERT_EQ(desktopdriver::Xdo("mousemove " + screenAt(0.1) + " mousedown 1"), 0);
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsScrubbing(); }));
    ASSERT_TRUE(landedOn(Shown::Red));
    // Through the red part first, so that blue is shown only once the last place has landed.
    ASSERT_EQ(desktopdriver::Xdo("mousemove " + screenAt(0.3) + " sleep 0.1 mousemove " + screenAt(0.9)), 0);
    ASSERT_TRUE(landedOn(Shown::Blue)) << "the picture follows while the button is held";
    const int64_t held = player->GetPosition();
    EXPECT_NEAR(static_cast<double>(held), 9.0 * kTicksPerSecond, 0.1 * kTicksPerSecond);
    PumpEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(player->GetPosition(), held) << "the sound waits while the button is held";
    EXPECT_FALSE(player->IsPaused()) << "the button still says playing";

    ASSERT_EQ(desktopdriver::Xdo("mouseup 1"), 0);
    ASSERT_TRUE(PumpEventsUntil([&] { return !player->IsScrubbing(); }));
    ASSERT_TRUE(PumpEventsUntil([&] { return player->GetPosition() > held + 200 * kTicksPerMillisecond; }));
    EXPECT_FALSE(player->IsPaused());
}

// While playing, a jump goes on from there with the picture in step with the
// sound: the picture on show is never more than a frame (40 ms) behind the
// sound clock, and the clock counts only sound played from the jump's time.
TEST_F(PivoraWindowTest, AJumpWhilePlayingKeepsPictureAndSoundInStep)
{
    Drop({RedThenBlueMovie()});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && !player->IsPaused(); }));
    auto* audioClock = dynamic_cast<CubebAudioClock*>(player->GetClock());
    if (audioClock == nullptr) {
        GTEST_SKIP() << "no sound output (run pivora_start_services)";
    }
    PumpEventsFor(std::chrono::milliseconds(300));
    const int64_t target = 6 * kTicksPerSecond;
    player->Seek(target);
    // Settled: landed, and the sound has played a while from there.
    ASSERT_TRUE(PumpEventsUntil([&] {
        return !player->GetDecoder()->IsSeeking() && player->GetPosition() > target + 300 * kTicksPerMillisecond;
    }));
    EXPECT_EQ(PreviewMiddle(*pivora), Shown::Blue);

    std::vector<RepaintReport> reports;
    player->GetPainter().SetRepaintObserver([&](const RepaintReport& report) { reports.push_back(report); });
    const int64_t time0 = player->GetPosition();
    const uint64_t sound0 = audioClock->GetSoundFramesWritten();
    PumpEventsFor(std::chrono::milliseconds(1000));
    const int64_t time1 = player->GetPosition();
    const uint64_t sound1 = audioClock->GetSoundFramesWritten();
    player->GetPainter().SetRepaintObserver(nullptr);

    // The clock counts the sound written since the jump, from the jump's time on.
    EXPECT_LE(time1 - target, static_cast<int64_t>(sound1 * kTicksPerSecond / 48000) + 10 * kTicksPerMillisecond);
    EXPECT_GT(time1, time0);
    EXPECT_GT(sound1, sound0);
    ASSERT_GT(reports.size(), 10u);
    size_t inStep = 0;
    for (const RepaintReport& report : reports) {
        const int64_t behind = report.clockTime - report.frameTime;
        inStep += behind >= 0 && behind <= 40 * kTicksPerMillisecond ? 1 : 0;
    }
    EXPECT_GE(inStep * 10, reports.size() * 9) << inStep << " of " << reports.size() << " repaints in step";
}

} // namespace

// Width and height of the saved pictures, and "rotation=…" when the copy still has a display matrix.
static std::string SavedShape(const std::string& output)
{
    std::string probe;
    testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                            "stream=width,height:stream_side_data=rotation -of default=nw=1 " +
                                ShellQuote(output),
                            &probe);
    return probe;
}

// Three movies in a folder of their own, as a trip's movies are: landscape,
// a smaller landscape one, and a phone's, shown upright by its display matrix.
struct TripMovies {
    testsupport::TempDir dir;
    std::string a = dir.File("a.mp4");
    std::string b = dir.File("b.mp4");
    std::string c = dir.File("c.mp4");
    TripMovies()
    {
        std::filesystem::copy_file(SmallMovie(), a);
        std::filesystem::copy_file(testsupport::Fixture("window_360x200_1s.mp4",
                                                        "-f lavfi -i testsrc2=size=360x200:rate=25:duration=1 "
                                                        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"),
                                   b);
        std::filesystem::copy_file(PhoneMovie(), c);
    }
};

TEST_F(PivoraWindowTest, ThreeMoviesFromTheCommandLineQuickSavedAndTheRestSavedAlike)
{
    TripMovies trip;
    // What the entry point does with the movies named on its command line.
    DroppedFiles files {trip.a, trip.b, trip.c};
    SendMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && player->GetPath() == trip.a; }));
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "a.mp4 (1 of 3) — Pivora");

    // A quick save asks nothing, and the next movie plays at once.
    TranscodeJobList* jobs = pivora->GetJobList();
    {
        ModalWatcher modal;
        ASSERT_TRUE(PressKeys("Pivora", "Right ctrl+shift+s"));
        ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && player->GetPath() == trip.b; }));
        EXPECT_FALSE(modal.Seen());
    }
    ASSERT_EQ(jobs->GetJobCount(), 1u);
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "b.mp4 (2 of 3) — Pivora");
    EXPECT_EQ(player->GetRotation(), 0);
    ASSERT_TRUE(PumpEventsUntil([&] { return !player->IsPaused(); }));

    // The same turn for the movie on show and the one still waiting; the batch then ends.
    {
        ModalWatcher modal;
        ASSERT_TRUE(PressKeys("Pivora", "Left ctrl+shift+a"));
        ASSERT_TRUE(PumpEventsUntil([&] { return jobs->GetJobCount() == 3u; }));
        EXPECT_FALSE(modal.Seen());
    }
    EXPECT_EQ(player->GetPath(), trip.b);
    EXPECT_TRUE(player->IsPaused());
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "b.mp4 — Pivora");
    EXPECT_FALSE(pivora->GetFrame()->FindCommand(ID_NEXT_MOVIE)->isEnabled());

    const struct {
        std::string movie;
        std::string output;
        std::string line;
        std::string shape;
    } expected[] = {
        {trip.a, trip.dir.File("a.rotated.mp4"), "a.mp4 → a.rotated.mp4, 90° clockwise", "width=240\nheight=320\n"},
        {trip.b, trip.dir.File("b.rotated.mp4"), "b.mp4 → b.rotated.mp4, 90° anti-clockwise",
         "width=200\nheight=360\n"},
        // Upright as shown (portrait), then a quarter anti-clockwise: landscape, with no matrix left.
        {trip.c, trip.dir.File("c.rotated.mp4"), "c.mp4 → c.rotated.mp4, 90° anti-clockwise",
         "width=320\nheight=240\n"},
    };
    for (uint32_t i = 0; i < 3; ++i) {
        const TranscodeJob* job = nullptr;
        ASSERT_EQ(jobs->GetJob(i, &job), S_OK);
        ASSERT_TRUE(PumpEventsUntil([&] { return job->progress == 1000 || job->failed; }, std::chrono::seconds(120)));
        EXPECT_EQ(JobStatusLine(*job), "Status: Complete") << JobFailureText(*job);
        EXPECT_EQ(job->inputPath, expected[i].movie);
        EXPECT_EQ(job->outputPath, expected[i].output);
        EXPECT_EQ(job->kind, TranscodeKind::Reencode);
        EXPECT_EQ(JobOutputLine(*job), expected[i].line);
        EXPECT_EQ(SavedShape(expected[i].output), expected[i].shape) << expected[i].output;
    }
    Screenshot("batch-saved");
}

TEST_F(PivoraWindowTest, PageDownAndUpGoThroughTheMoviesEachFreshAndTheTitleFollows)
{
    TripMovies trip;
    DroppedFiles files {trip.a, trip.b, trip.c};
    SendMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded() && player->GetPath() == trip.a; }));
    const auto shows = [&](const std::string& movie) {
        return PumpEventsUntil([&] { return player->IsLoaded() && player->GetPath() == movie; });
    };
    ASSERT_TRUE(PressKeys("Pivora", "Right Next"));
    ASSERT_TRUE(shows(trip.b));
    EXPECT_EQ(player->GetRotation(), 0);
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "b.mp4 (2 of 3) — Pivora");
    ASSERT_TRUE(PressKeys("Pivora", "Next"));
    ASSERT_TRUE(shows(trip.c));
    // Past the last there is nothing to go to.
    ASSERT_TRUE(PressKeys("Pivora", "Next"));
    EXPECT_EQ(player->GetPath(), trip.c);
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "c.mp4 (3 of 3) — Pivora");
    ASSERT_TRUE(PressKeys("Pivora", "Prior Prior"));
    ASSERT_TRUE(shows(trip.a));
    EXPECT_EQ(player->GetRotation(), 0);
    EXPECT_EQ(pivora->GetFrame()->windowTitle(), "a.mp4 (1 of 3) — Pivora");
    EXPECT_EQ(pivora->GetJobList()->GetJobCount(), 0u);
}

TEST_F(PivoraWindowTest, QuickSaveTakesTheLastDialogsKindAndFolderAndNeverReplaces)
{
    TripMovies trip;
    testsupport::TempDir out;
    // Someone else's file with the name a quick save would take.
    const std::string taken = out.File("a.rotated.mp4");
    std::ofstream(taken) << "keep";
    Drop({trip.a});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsLoaded(); }));
    ASSERT_TRUE(PressKeys("Pivora", "Right"));
    // The lossless kind, chosen by keyboard in the save dialog, in another folder.
    RunWhilePumping(FocusCommand("Pivora") + " && xdotool key ctrl+s && " + FocusCommand("Save rotated movie as") +
                    " && sleep 0.3 && xdotool key ctrl+a && xdotool type --delay 2 " +
                    ShellQuote(out.File("chosen.mp4")) +
                    " && sleep 0.3 && xdotool key Tab && sleep 0.3 && xdotool key Down && sleep 0.3 &&"
                    " xdotool key Return");
    TranscodeJobList* jobs = pivora->GetJobList();
    ASSERT_EQ(jobs->GetJobCount(), 1u);
    // A single movie stays after a save: two quick saves in a row, both named
    // "a.rotated (2).mp4" when queued if the first has not ended yet.
    ASSERT_TRUE(PressKeys("Pivora", "ctrl+shift+s ctrl+shift+s"));
    ASSERT_EQ(jobs->GetJobCount(), 3u);
    std::set<std::string> outputs;
    for (uint32_t i = 0; i < 3; ++i) {
        const TranscodeJob* job = nullptr;
        ASSERT_EQ(jobs->GetJob(i, &job), S_OK);
        ASSERT_TRUE(PumpEventsUntil([&] { return job->progress == 1000 || job->failed; }, std::chrono::seconds(60)));
        EXPECT_EQ(JobStatusLine(*job), "Status: Complete") << JobFailureText(*job);
        EXPECT_EQ(job->kind, TranscodeKind::LosslessTurn);
        EXPECT_EQ(job->rotation, 1);
        outputs.insert(job->outputPath);
    }
    EXPECT_EQ(outputs, (std::set<std::string> {out.File("chosen.mp4"), out.File("a.rotated (2).mp4"),
                                                out.File("a.rotated (3).mp4")}));
    EXPECT_EQ(testsupport::ReadFile(taken), "keep");
    EXPECT_NE(SavedShape(out.File("a.rotated (3).mp4")).find("rotation=-90"), std::string::npos);
}

// Thirty saves of both kinds queued while the preview plays, every other one
// removed or cancelled (as its row button does) at a random moment: before
// it starts, at a point of its progress, a moment after it starts (its
// finish included), or once complete. Every job ends complete or gone, and
// the folder holds the completed copies and nothing else. PIVORA_SOAK_SEED
// repeats a run.
TEST_F(PivoraWindowTest, ManySavesRemovedOrCancelledAtRandomLoseNothing)
{
    uint32_t seed = std::random_device {}();
    if (const char* chosen = std::getenv("PIVORA_SOAK_SEED")) {
        seed = static_cast<uint32_t>(std::strtoul(chosen, nullptr, 10));
    }
    std::cout << "PIVORA_SOAK_SEED=" << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);

    Drop({SmallMovie()});
    ASSERT_TRUE(PumpEventsUntil([&] { return player->GetPainter().GetCurrentFrame() != nullptr; }));
    ASSERT_FALSE(player->IsPaused());

    enum class Moment { Pending, AtProgress, AfterStart, Complete };
    struct Planned {
        uint32_t id = 0;
        std::string output;
        bool touched = false; // removed or cancelled by the test
        Moment moment = Moment::Pending;
        uint32_t progress = 0; // AtProgress: from this per mille on
        int delayMs = 0;       // AfterStart: this long after its first progress
        QElapsedTimer started;
        bool pressed = false;
        bool completed = false; // seen complete at any time
    };
    constexpr int kSaves = 30;
    testsupport::TempDir dir;
    const std::string input = SmallMovie();
    ASSERT_FALSE(input.empty());
    std::vector<Planned> plan(kSaves);
    for (int i = 0; i < kSaves; ++i) {
        plan[i].output = dir.File("copy" + std::to_string(i) + ".mp4");
        plan[i].touched = i % 2 == 1;
        plan[i].moment = static_cast<Moment>(random() % 4);
        plan[i].progress = 1 + random() % 999;
        plan[i].delayMs = static_cast<int>(random() % 120);
    }

    TranscodeJobList* jobs = pivora->GetJobList();
    auto find = [&](uint32_t id, const TranscodeJob** job) -> int {
        for (uint32_t i = 0; i < jobs->GetJobCount(); ++i) {
            if (SUCCEEDED(jobs->GetJob(i, job)) && (*job)->id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    auto complete = [](const TranscodeJob& job) { return job.progress == 1000 && !job.failed; };
    int queued = 0;
    int picturesShown = 0;
    int64_t shown = -1;
    int presses[3] = {}; // on pending, running and ended jobs
    // The row button's press for `p`, once its moment has come.
    auto pressWhenDue = [&](Planned& p) {
        const TranscodeJob* job = nullptr;
        const int index = find(p.id, &job);
        if (!p.touched || p.pressed || index < 0) {
            return;
        }
        const bool ended = job->progress == 1000 || job->failed;
        if (job->progress > 0 && !p.started.isValid()) {
            p.started.start();
        }
        bool due = ended;
        switch (p.moment) {
        case Moment::Pending:
            due = true;
            break;
        case Moment::AtProgress:
            due = due || job->progress >= p.progress;
            break;
        case Moment::AfterStart:
            due = due || (p.started.isValid() && p.started.elapsed() >= p.delayMs);
            break;
        case Moment::Complete:
            break;
        }
        if (due) {
            ++presses[job->progress == 0 ? 0 : ended ? 2 : 1];
            p.completed = p.completed || complete(*job);
            p.pressed = true;
            EXPECT_EQ(S_OK, jobs->RemoveOrCancelJob(static_cast<uint32_t>(index)));
        }
    };

    // After every message the window handles: which jobs have completed, and
    // the presses that have come due, made between one message and the next.
    MessageObserver observer(pivora.get(), [&] {
        for (int i = 0; i < queued; ++i) {
            const TranscodeJob* job = nullptr;
            if (find(plan[i].id, &job) >= 0 && complete(*job)) {
                plan[i].completed = true;
            }
            pressWhenDue(plan[i]);
        }
    });
    window->SetHandler(&observer);

    // Queued a few milliseconds apart, while earlier ones run.
    int gapMs = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    QElapsedTimer sinceQueued;
    sinceQueued.start();
    const bool ended = PumpEventsUntil(
        [&] {
            if (queued < kSaves && sinceQueued.elapsed() >= gapMs) {
                // Mostly re-encoded: a lossless turn is over in a few milliseconds.
                const TranscodeKind kind = random() % 4 != 0 ? TranscodeKind::Reencode : TranscodeKind::LosslessTurn;
                auto job = std::make_unique<TranscodeJob>(input, plan[queued].output, 1 + queued % 3, kind);
                plan[queued].id = job->id;
                jobs->AddJob(std::move(job));
                ++queued;
                gapMs = static_cast<int>(random() % 120);
                sinceQueued.restart();
            }
            for (int i = 0; i < queued; ++i) {
                pressWhenDue(plan[i]);
            }
            // Played again whenever it reaches its end and stops.
            player->Play();
            const DecodedSample* frame = player->GetPainter().GetCurrentFrame();
            if (frame != nullptr && frame->timestamp != shown) {
                shown = frame->timestamp;
                ++picturesShown;
            }
            return queued == kSaves && !jobs->HasUnfinishedJobs();
        },
        std::chrono::seconds(240));
    const int64_t soakMs = elapsed.elapsed();
    std::cout << "Removed " << presses[0] << " pending, cancelled " << presses[1] << " running, removed "
              << presses[2] << " ended saves in " << soakMs << " ms" << std::endl;
    window->SetHandler(pivora.get());
    ASSERT_TRUE(ended) << "saves still unfinished; seed " << seed;

    std::set<std::string> expected;
    for (const Planned& p : plan) {
        SCOPED_TRACE(p.output + "; seed " + std::to_string(seed));
        ASSERT_TRUE(p.pressed || !p.touched);
        const TranscodeJob* job = nullptr;
        if (find(p.id, &job) >= 0) {
            // An untouched save completes; a cancelled one stays only when it completed first.
            EXPECT_EQ(JobStatusLine(*job), "Status: Complete");
            EXPECT_TRUE(p.completed);
        } else {
            EXPECT_TRUE(p.touched) << "an untouched job went";
        }
        if (p.completed) {
            expected.insert(std::filesystem::path(p.output).filename().string());
        }
    }
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        found.insert(entry.path().filename().string());
    }
    EXPECT_EQ(found, expected) << "seed " << seed;
    for (const std::string& name : expected) {
        std::string duration;
        testsupport::RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                    ShellQuote(dir.File(name)), &duration);
        EXPECT_GT(std::atof(duration.c_str()), 0.9) << name << "; seed " << seed;
    }
    // The preview played on throughout, never held up by the saves (how
    // smoothly is for the preview's own tests: here the saves share the cores).
    EXPECT_TRUE(player->IsLoaded());
    EXPECT_NE(player->GetPainter().GetCurrentFrame(), nullptr);
    EXPECT_GT(picturesShown, 2 + soakMs / 1000) << soakMs << " ms";
}
