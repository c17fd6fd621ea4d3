// Desktop notices of finished saves, on a session bus of the test's own with a
// notification service of its own.

#include "app/Pivora.h"
#include "platform/media/EncoderRegistry.h"
#include "transcode/H264ClassFactory.h"
#include "transcode/TranscodeJob.h"
#include "transcode/TranscodeJobList.h"
#include "ui/D2DManager.h"
#include "util/Utils.h"

#include "tests/app/DesktopDriver.h"
#include "tests/app/NotificationService.h"
#include "tests/app/SessionBus.h"
#include "tests/support/TestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using testsupport::PumpEventsUntil;

std::string ShortMovie()
{
    return testsupport::Fixture("notice_160x120_1s.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                                                          "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
}

// Long enough to be cancelled while it runs.
std::string SlowMovie()
{
    return testsupport::Fixture("notice_640x480_10s.mp4", "-f lavfi -i testsrc2=size=640x480:rate=25:duration=10 "
                                                           "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
}

bool Finished(const TranscodeJob& job)
{
    return job.failed || job.progress == 1000;
}

class JobNoticeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus = std::make_unique<SessionBus>();
        ASSERT_FALSE(bus->Address().empty());
        // Before anything in the process opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus->Address()));

        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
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

    void SetUp() override
    {
        // A main window destroyed before ends the event loops; the dialogs need them again.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        pivora = std::make_unique<Pivora>();
        ASSERT_EQ(pivora->Create(), S_OK);
        jobs = pivora->GetJobList();
    }
    void TearDown() override { pivora.reset(); }

    static bool Activate()
    {
        return desktopdriver::FocusWindow("Pivora") &&
               PumpEventsUntil([] { return QApplication::activeWindow() != nullptr; });
    }
    // Gives the keyboard to the desktop itself: no window of the program is active.
    static bool GoElsewhere()
    {
        return desktopdriver::RunWhilePumping("xdotool windowfocus \"$(xdotool search --maxdepth 0 --name '' | "
                                              "head -n 1)\" 2>&1") == 0 &&
               PumpEventsUntil([] { return QApplication::activeWindow() == nullptr; });
    }
    const TranscodeJob* Job(uint32_t index) const
    {
        const TranscodeJob* job = nullptr;
        return SUCCEEDED(jobs->GetJob(index, &job)) ? job : nullptr;
    }
    bool AllFinished() const
    {
        for (uint32_t i = 0; i < jobs->GetJobCount(); ++i) {
            if (!Finished(*Job(i))) {
                return false;
            }
        }
        return true;
    }
    std::string NotAMovie()
    {
        const std::string path = dir.File("notes.mp4");
        std::ofstream(path) << "not a movie";
        return path;
    }

    static inline std::unique_ptr<SessionBus> bus;
    static inline std::shared_ptr<H264ClassFactory> h264Factory;
    testsupport::TempDir dir;
    std::unique_ptr<Pivora> pivora;
    TranscodeJobList* jobs = nullptr;
};

TEST_F(JobNoticeTest, OneNoticePerFinishedSaveWhileTheUserIsElsewhere)
{
    const size_t logStart = testsupport::ReadFile(LogFilePath()).size();
    NotificationService service(QString::fromStdString(bus->Address()));
    ASSERT_TRUE(service.Register());

    // In the program: the pane says it all, the desktop is not bothered.
    ASSERT_TRUE(Activate());
    jobs->AddJob(std::make_unique<TranscodeJob>(ShortMovie(), dir.File("here.mp4"), 1));
    jobs->AddJob(std::make_unique<TranscodeJob>(NotAMovie(), dir.File("here-failed.mp4"), 1));
    ASSERT_TRUE(PumpEventsUntil([&] { return AllFinished(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(QApplication::activeWindow() != nullptr);

    // Elsewhere: a cancelled save says nothing, a complete and a failed one do.
    ASSERT_TRUE(GoElsewhere());
    service.HoldAnswers(true);
    jobs->AddJob(std::make_unique<TranscodeJob>(SlowMovie(), dir.File("cancelled.mp4"), 2));
    ASSERT_TRUE(PumpEventsUntil([&] { return Job(2)->progress > 0; }, std::chrono::seconds(30)));
    ASSERT_EQ(jobs->RemoveOrCancelJob(2), S_OK);
    jobs->AddJob(std::make_unique<TranscodeJob>(ShortMovie(), dir.File("saved & done.mp4"), 3));
    jobs->AddJob(std::make_unique<TranscodeJob>(NotAMovie(), dir.File("failed.mp4"), 1));

    // Notices from one sender arrive in the order sent: any notice the program
    // should not have sent would be among these.
    ASSERT_TRUE(PumpEventsUntil([&] { return service.Notices().size() >= 2 && AllFinished(); },
                                std::chrono::seconds(60)));
    // The service answers on this same thread, and has not yet: the program
    // went on without waiting for it.
    EXPECT_EQ(service.HeldAnswers(), 2u);
    service.HoldAnswers(false);
    testsupport::PumpEventsFor(std::chrono::milliseconds(200));

    const struct {
        QString summary;
        QString body;
    } expected[] = {
        {"Rotated movie saved", "File: saved &amp; done.mp4\nStatus: Complete"},
        {"Rotated movie not saved", "File: failed.mp4\nStatus: Failed"},
    };
    ASSERT_EQ(service.Notices().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const NotificationService::Notice& notice = service.Notices()[i];
        EXPECT_EQ(notice.summary, expected[i].summary) << i;
        EXPECT_EQ(notice.body, expected[i].body) << i;
        EXPECT_EQ(notice.appName, "Pivora") << i;
        EXPECT_EQ(notice.appIcon, "app.pivora.pivora") << i;
        EXPECT_EQ(notice.hints.value("desktop-entry").toString(), "app.pivora.pivora") << i;
    }
    EXPECT_EQ(testsupport::ReadFile(LogFilePath()).find("not shown", logStart), std::string::npos);
}

TEST_F(JobNoticeTest, WithoutAServiceTheNoticeIsOnlyLogged)
{
    const size_t logStart = testsupport::ReadFile(LogFilePath()).size();
    ASSERT_TRUE(GoElsewhere());
    const std::string marker = "Desktop notice \"Rotated movie saved\" not shown: "
                               "org.freedesktop.DBus.Error.ServiceUnknown";
    bool boxShown = false;
    jobs->AddJob(std::make_unique<TranscodeJob>(ShortMovie(), dir.File("unseen.mp4"), 1));
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            boxShown = boxShown || QApplication::activeModalWidget() != nullptr;
            return testsupport::ReadFile(LogFilePath()).find(marker, logStart) != std::string::npos;
        },
        std::chrono::seconds(60)))
        << testsupport::ReadFile(LogFilePath());
    EXPECT_TRUE(Finished(*Job(0)));
    EXPECT_FALSE(boxShown);
}

} // namespace
