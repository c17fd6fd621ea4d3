// The program as a native Wayland client, on the headless weston that
// scripts/test-env.sh starts. A Wayland client cannot type into or click on
// another client's window, so the window is driven through Qt's own events
// (clicks on its buttons, the dialog's controls) and the binary through its
// command line and a signal.

#include "app/MainFrame.h"
#include "app/Pivora.h"
#include "platform/media/EncoderRegistry.h"
#include "platform/window/MessageWindow.h"
#include "playback/VideoPlayer.h"
#include "transcode/H264ClassFactory.h"
#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobList.h"
#include "ui/D2DManager.h"
#include "ui/JobListPane.h"
#include "ui/VideoPainter.h"

#include "tests/app/NotificationService.h"
#include "tests/app/PreviewPicture.h"
#include "tests/app/SessionBus.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestSupport.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLWindow>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

namespace {

using testsupport::PumpEventsFor;
using testsupport::PumpEventsUntil;
using testsupport::ShellQuote;

constexpr char kAppId[] = "app.pivora.pivora";

std::string Movie()
{
    return testsupport::Fixture("wayland_320x240_2s_sound.mp4",
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                                "-f lavfi -i sine=frequency=440:duration=2 "
                                "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
}

// The compositor the tests connect to; without one Qt's wayland platform cannot start.
bool CompositorReachable()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    return runtime != nullptr && socket != nullptr && *socket != '\0' &&
           std::filesystem::exists(std::filesystem::path(runtime) / socket);
}

class WaylandWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A session bus of the test's own, so that the notice reaches the test's service.
        bus = std::make_unique<SessionBus>();
        ASSERT_FALSE(bus->Address().empty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus->Address()));
        // As the program does: the layout is scaled by the program alone.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        ASSERT_TRUE(CompositorReachable()) << "no Wayland compositor: source scripts/test-env.sh and call "
                                              "pivora_start_services";
        testsupport::Application();
        CreateSharedDrawingResources();
        h264Factory = RegisterH264EncoderFactory();
    }
    static void TearDownTestSuite()
    {
        MFTUnregisterLocal(h264Factory);
        h264Factory.reset();
        bus.reset();
    }

    // A left click at a point of the window, as the compositor would deliver it.
    void Click(QPoint at)
    {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        }
    }
    // The centre of one of the five buttons, where the window's layout put it.
    static QPoint Button(const Pivora& pivora, int index)
    {
        return pivora.GetLayout().buttons[static_cast<size_t>(index)].center().toPoint();
    }

    static inline std::unique_ptr<SessionBus> bus;
    static inline std::shared_ptr<H264ClassFactory> h264Factory;
    HWND window = nullptr;
};

TEST_F(WaylandWindowTest, OpensFromTheCommandLinePlaysTurnsSavesAndNotifies)
{
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    const std::string movie = Movie();
    testsupport::TempDir dir;
    const std::string output = dir.File("turned.mp4");
    NotificationService service(QString::fromStdString(bus->Address()));
    ASSERT_TRUE(service.Register());

    Pivora pivora;
    ASSERT_EQ(pivora.Create(), S_OK);
    window = pivora.GetWindow();
    VideoPlayer* player = pivora.GetPlayer();
    ASSERT_TRUE(PumpEventsUntil([&] {
        return pivora.GetFrame()->windowHandle() != nullptr && pivora.GetFrame()->windowHandle()->isExposed();
    }));

    // What the entry point does with a movie named on the command line.
    DroppedFiles files {movie};
    SendMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
    ASSERT_TRUE(PumpEventsUntil([&] {
        return player->IsLoaded() && !player->IsPaused() && player->GetPainter().GetCurrentFrame() != nullptr;
    }));
    // The preview (GL through EGL on Wayland where Mesa can, else QPainter) shows the picture,
    // and goes on drawing new ones while it plays (a GL window the compositor
    // stopped showing would draw none).
    int drawn = 0;
    player->GetPainter().SetRepaintObserver([&](const RepaintReport& report) { drawn += report.framesTaken > 0; });
    PumpEventsFor(std::chrono::milliseconds(500));
    player->GetPainter().SetRepaintObserver(nullptr);
    EXPECT_GE(drawn, 5) << "pictures drawn in half a second of a 25 frames/s movie";
    EXPECT_TRUE(ShowsAPicture(window->grab().toImage()))
        << "the preview shows no picture (" << (player->GetPainter().UsesGL() ? "GL" : "QPainter") << ")";

    // Pause and play again, then a quarter turn clockwise.
    Click(Button(pivora, 1));
    ASSERT_TRUE(PumpEventsUntil([&] { return player->IsPaused(); }));
    Click(Button(pivora, 1));
    ASSERT_TRUE(PumpEventsUntil([&] { return !player->IsPaused(); }));
    Click(Button(pivora, 3));
    ASSERT_EQ(player->GetRotation(), 1);

    // The save dialog is a window of its own over the main window: Wayland
    // places a dialog by its parent alone.
    bool dialogSeen = false;
    bool overTheMainWindow = false;
    QString title;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->windowHandle() == nullptr || !dialog->windowHandle()->isExposed()) {
            return;
        }
        answer.stop();
        dialogSeen = true;
        title = dialog->windowTitle();
        overTheMainWindow = dialog->windowHandle()->transientParent() == pivora.GetFrame()->windowHandle();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        if (name == nullptr || buttons == nullptr || buttons->button(QDialogButtonBox::Save) == nullptr) {
            dialog->reject();
            return;
        }
        name->setText(QString::fromStdString(output));
        buttons->button(QDialogButtonBox::Save)->click();
    });
    answer.start(50);
    Click(Button(pivora, 4));
    answer.stop();
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(title, "Save rotated movie as");
    EXPECT_TRUE(overTheMainWindow);

    TranscodeJobList* jobs = pivora.GetJobList();
    ASSERT_EQ(jobs->GetJobCount(), 1u);
    const TranscodeJob* job = nullptr;
    ASSERT_EQ(jobs->GetJob(0, &job), S_OK);
    ASSERT_TRUE(PumpEventsUntil([&] { return job->progress == 1000 || job->failed; }, std::chrono::seconds(120)));
    EXPECT_EQ(JobStatusLine(*job), "Status: Complete");
    std::string size;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
                                      "-of csv=p=0 " +
                                          ShellQuote(output),
                                      &size),
              0);
    EXPECT_EQ(size, "240,320\n");

    // A headless compositor gives no window the keyboard: the program counts
    // as elsewhere, and the desktop is told, naming the desktop entry.
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
    ASSERT_TRUE(PumpEventsUntil([&] { return !service.Notices().empty(); }));
    EXPECT_EQ(service.Notices().front().summary, "Rotated movie saved");
    EXPECT_EQ(service.Notices().front().hints.value("desktop-entry").toString(), kAppId);
}

// A preview made while its window is on its way to the screen (shown, not yet
// configured by the compositor) comes on screen with it: a GL window that is
// never exposed never paints.
TEST_F(WaylandWindowTest, APreviewMadeWhileItsWindowComesUpIsOnScreen)
{
    MessageWindow host;
    host.resize(651, 381);
    host.show();
    VideoPainter painter(&host, 10.0f, 40.0f, 361.0f, 331.0f);
    ASSERT_EQ(painter.Create(), S_OK);
    if (!painter.UsesGL()) {
        GTEST_SKIP() << "no OpenGL on this compositor";
    }
    const auto glWindowsExposed = [] {
        int exposed = 0;
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (qobject_cast<QOpenGLWindow*>(window) != nullptr) {
                if (!window->isExposed()) {
                    return false;
                }
                ++exposed;
            }
        }
        return exposed == 1;
    };
    EXPECT_TRUE(PumpEventsUntil(glWindowsExposed, std::chrono::seconds(5))) << "the preview's GL window is not on screen";
}

// The compositor hands a drop to the surface under the pointer, and over the
// preview that is the GL window's: the movie dropped there opens.
TEST_F(WaylandWindowTest, AMovieDroppedOnThePreviewOpens)
{
    Pivora pivora;
    ASSERT_EQ(pivora.Create(), S_OK);
    window = pivora.GetWindow();
    VideoPlayer* player = pivora.GetPlayer();
    QOpenGLWindow* preview = nullptr;
    ASSERT_TRUE(PumpEventsUntil([&] {
        for (QWindow* each : QGuiApplication::allWindows()) {
            if (auto* gl = qobject_cast<QOpenGLWindow*>(each); gl != nullptr && gl->isExposed()) {
                preview = gl;
            }
        }
        return preview != nullptr || (pivora.GetFrame()->windowHandle() != nullptr &&
                                       pivora.GetFrame()->windowHandle()->isExposed() && !player->GetPainter().UsesGL());
    }));
    if (preview == nullptr) {
        GTEST_SKIP() << "no OpenGL on this compositor";
    }
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(Movie()))});
    const QPoint centre(preview->width() / 2, preview->height() / 2);
    QDragEnterEvent enter(centre, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(preview, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the preview refuses a movie";
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(preview, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(PumpEventsUntil([&] { return player->IsLoaded(); })) << "the dropped movie did not open";
}

TEST(WaylandProgram, OpensAMovieFromTheCommandLineUnderItsApplicationIdAndEndsOnSigterm)
{
    ASSERT_TRUE(CompositorReachable());
    const std::string movie = Movie();
    testsupport::TempDir state;
    const std::string log = state.File("Pivora/log.txt");
    // The client's side of the protocol (WAYLAND_DEBUG) shows what the compositor is told.
    std::string status;
    std::thread program([&] {
        testsupport::RunCommand("XDG_STATE_HOME=" + ShellQuote(state.path().string()) +
                                    " QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client " + ShellQuote(PIVORA_BINARY) +
                                    " " + ShellQuote(movie) + " >/dev/null 2>" + ShellQuote(state.File("stderr.txt")) +
                                    " & echo $! >" + ShellQuote(state.File("pid")) + "; wait $!; echo $?",
                                &status);
    });
    const bool played = PumpEventsUntil(
        [&] { return testsupport::ReadFile(log).find("VideoPlayer::OnPlaybackEnded") != std::string::npos; },
        std::chrono::seconds(60));
    PumpEventsUntil([&] { return !testsupport::ReadFile(state.File("pid")).empty(); });
    const int pid = std::atoi(testsupport::ReadFile(state.File("pid")).c_str());
    if (pid > 0) {
        kill(pid, SIGTERM);
    }
    program.join();
    EXPECT_TRUE(played) << testsupport::ReadFile(log);
    EXPECT_EQ(status, std::to_string(128 + SIGTERM) + "\n");

    const std::string protocol = testsupport::ReadFile(state.File("stderr.txt"));
    EXPECT_NE(protocol.find("xdg_toplevel@"), std::string::npos) << "not a native Wayland window";
    EXPECT_TRUE(std::regex_search(protocol, std::regex(R"(xdg_toplevel@[0-9]+\.set_app_id\("app\.pivora\.pivora"\))")));
    // The title names the movie.
    EXPECT_TRUE(std::regex_search(
        protocol, std::regex(R"(xdg_toplevel@[0-9]+\.set_title\("wayland_320x240_2s_sound\.mp4 — Pivora"\))")));
    const std::string logText = testsupport::ReadFile(log);
    EXPECT_NE(logText.find("VideoPlayer::OnLoaded\n"), std::string::npos);
    // Ended by its own handler, in order, not by the signal's default action.
    const size_t received = logText.find("Received SIGTERM: ending");
    ASSERT_NE(received, std::string::npos) << logText;
    EXPECT_NE(logText.find("Application exit", received), std::string::npos) << logText;
}

} // namespace
