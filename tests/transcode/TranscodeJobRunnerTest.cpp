/*
 * Exercises TranscodeJobRunner alone: one runner transcodes one job on a worker and posts messages
 * to a MessageWindow whose recorder logs them. RunToCompletion creates the runner, optionally
 * cancels it first, starts it, pumps until the completion message and then destroys it. The tests
 * check the message shapes. A success sends progress from 1 rising to 1000 and then a completion.
 * A failure sends a failure message and then a completion. A cancel ends with a completion and
 * leaves no output. A fifo, a stalled mount, a FUSE passthrough mount and a blocking commit hook
 * bring the runner to hard spots: a stuck set-up, a read that never returns, file systems without
 * unnamed files, and each step of committing the file.
 */
#include "transcode/TranscodeJobRunner.h"

#include "platform/media/MovieInput.h"
#include "platform/media/OutputFile.h"
#include "tests/support/PassthroughMount.h"
#include "tests/support/StalledMount.h"
#include "tests/transcode/JobTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using jobtest::JobMessage;
using testsupport::PumpEventsUntil;

class TranscodeJobRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::Application();
        window_ = std::make_unique<MessageWindow>(&recorder_);
        // Later checks read only the log written from here on.
        logOffset_ = jobtest::LogSize();
    }

    // Runs the job to its completion message, the way the job list does.
    std::vector<JobMessage> RunToCompletion(TranscodeJob& job, bool cancelFirst = false)
    {
        recorder_.Know(&job);
        // The runner holds the job's address, so the job must outlive it; runner_ is reset before
        // this returns.
        runner_ = std::make_unique<TranscodeJobRunner>(&job, window_.get());
        if (cancelFirst) {
            // Cancelling before Start tests the path where the cancel is already set when set-up
            // finishes.
            runner_->RequestCancel();
        }
        EXPECT_EQ(runner_->Start(), S_OK);
        EXPECT_TRUE(PumpEventsUntil([&] { return recorder_.Completed(job.id); }));
        // Destroying the runner joins its worker, so nothing touches the job after this returns.
        runner_.reset();
        return recorder_.For(job.id);
    }

    testsupport::TempDir outDir_;
    jobtest::JobMessageRecorder recorder_;
    std::unique_ptr<MessageWindow> window_;
    std::unique_ptr<TranscodeJobRunner> runner_;
    size_t logOffset_ = 0;
};

// Progress starts at 1, only rises and every message is handled on the window thread.
void ExpectRisingProgressFromOne(const std::vector<JobMessage>& messages)
{
    // An ASSERT in a void helper only returns from the helper; the calling test goes on.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().msg, MSG_TRANSCODE_PROGRESS);
    EXPECT_EQ(messages.front().wParam, 1u);
    // With last starting at 0 and each step required to be strictly greater, progress may never
    // repeat or fall.
    WPARAM last = 0;
    for (const JobMessage& m : messages) {
        EXPECT_TRUE(m.onWindowThread);
        if (m.msg == MSG_TRANSCODE_PROGRESS) {
            EXPECT_GT(m.wParam, last);
            EXPECT_LE(m.wParam, 1000u);
            last = m.wParam;
        }
    }
}

TEST_F(TranscodeJobRunnerTest, FinishedJobEndsWithProgress1000ThenComplete)
{
    TranscodeJob job(jobtest::ShortClip(), outDir_.File("turned.mp4"), 1);
    const auto messages = RunToCompletion(job);

    ExpectRisingProgressFromOne(messages);
    ASSERT_GE(messages.size(), 3u);
    // A full run ends with exactly progress 1000 followed by the completion message.
    EXPECT_EQ(messages[messages.size() - 2].msg, MSG_TRANSCODE_PROGRESS);
    EXPECT_EQ(messages[messages.size() - 2].wParam, 1000u);
    EXPECT_EQ(messages.back().msg, MSG_TRANSCODE_COMPLETE);
    EXPECT_TRUE(std::filesystem::exists(job.outputPath));

    const std::string log = jobtest::LogSince(logOffset_);
    // The start block lists input, output and rotation, in that order, each on its own line.
    const std::string start = "New transcode starting:\nInput: " + job.inputPath + "\nOutput: " + job.outputPath +
                              "\nRotation: 1\n";
    EXPECT_NE(log.find(start), std::string::npos) << log;
    EXPECT_NE(log.find("Trancode finished took "), std::string::npos) << log;
}

TEST_F(TranscodeJobRunnerTest, SetUpFailureReportsFailedThenCompleteWithoutTiming)
{
    TranscodeJob job(outDir_.File("missing.mp4"), outDir_.File("turned.mp4"), 1);
    const auto messages = RunToCompletion(job);

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].msg, MSG_TRANSCODE_FAILED);
    // The reason travels with the failure.
    EXPECT_EQ(static_cast<HRESULT>(static_cast<uint32_t>(messages[0].wParam)), HResultFromErrno(ENOENT));
    EXPECT_EQ(messages[1].msg, MSG_TRANSCODE_COMPLETE);
    const std::string log = jobtest::LogSince(logOffset_);
    const auto failedLine = log.find("Failed to initialize transcode\nFAILED: hr=0x");
    EXPECT_NE(failedLine, std::string::npos) << log;
    // Searching from the failure line requires the runner's tag to follow that line.
    EXPECT_NE(log.find(" TranscodeJobRunner:", failedLine), std::string::npos) << log;
    // When set-up fails, no timing line is logged.
    EXPECT_EQ(log.find("Trancode finished took"), std::string::npos) << log;
    EXPECT_EQ(jobtest::FileCount(outDir_.path()), 0u);
}

TEST_F(TranscodeJobRunnerTest, LosslessTurnReportsAsAnyJob)
{
    // A lossless turn with rotation 3 must report exactly like a re-encode.
    TranscodeJob job(jobtest::LongClip(), outDir_.File("turned.mp4"), 3, TranscodeKind::LosslessTurn);
    const auto messages = RunToCompletion(job);

    ExpectRisingProgressFromOne(messages);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 2].wParam, 1000u);
    EXPECT_EQ(messages.back().msg, MSG_TRANSCODE_COMPLETE);
    // Exactly one file, the output, with no temporary copy beside it.
    EXPECT_EQ(jobtest::FileCount(outDir_.path()), 1u);
    EXPECT_NE(jobtest::LogSince(logOffset_).find("Trancode finished took "), std::string::npos);
}

TEST_F(TranscodeJobRunnerTest, LosslessTurnOfACodecMp4CannotCarryFailsAtSetUp)
{
    // Builds a one-second VP8 WebM fixture; a lossless turn cannot put that codec into MP4.
    const std::string vp8 = testsupport::Fixture(
        "jobs_vp8.webm", "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -c:v libvpx -b:v 300k");
    TranscodeJob job(vp8, outDir_.File("turned.mp4"), 1, TranscodeKind::LosslessTurn);
    const auto messages = RunToCompletion(job);

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].msg, MSG_TRANSCODE_FAILED);
    EXPECT_EQ(messages[1].msg, MSG_TRANSCODE_COMPLETE);
    const std::string log = jobtest::LogSince(logOffset_);
    const auto codecLine = log.find("MP4 cannot carry the video codec vp8");
    EXPECT_NE(codecLine, std::string::npos) << log;
    // The codec reason is logged before the general set-up failure line.
    EXPECT_NE(log.find("Failed to initialize transcode\n", codecLine), std::string::npos) << log;
    EXPECT_EQ(jobtest::FileCount(outDir_.path()), 0u);
}

TEST_F(TranscodeJobRunnerTest, FailureWhileRunningReportsFailedThenComplete)
{
    // The folder of the output goes while the save runs: the finished file
    // has nowhere to be named.
    const std::filesystem::path folder = outDir_.path() / "gone";
    std::filesystem::create_directory(folder);
    TranscodeJob job(jobtest::LongClip(), (folder / "turned.mp4").string(), 1);
    // This forward does not reach any list. It only deletes the folder at the first progress
    // message, after set-up has opened its output.
    recorder_.forward = [&](HWND, const WindowMessage& message) {
        if (message.msg == MSG_TRANSCODE_PROGRESS && std::filesystem::exists(folder)) {
            std::filesystem::remove(folder);
        }
    };
    const auto messages = RunToCompletion(job);

    ExpectRisingProgressFromOne(messages);
    ASSERT_GE(messages.size(), 3u);
    // Set-up succeeded, so the failure comes after progress, and the timing line is still logged.
    EXPECT_EQ(messages[messages.size() - 2].msg, MSG_TRANSCODE_FAILED);
    EXPECT_EQ(messages.back().msg, MSG_TRANSCODE_COMPLETE);
    EXPECT_NE(jobtest::LogSince(logOffset_).find("Trancode finished took "), std::string::npos);
}

TEST_F(TranscodeJobRunnerTest, CancelBeforeStartEndsAfterSetUpWithoutAnySample)
{
    TranscodeJob job(jobtest::LongClip(), outDir_.File("turned.mp4"), 3);
    // The runner finishes set-up, reports progress 1, sees the cancel and stops before any sample.
    const auto messages = RunToCompletion(job, /*cancelFirst=*/true);

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].msg, MSG_TRANSCODE_PROGRESS);
    EXPECT_EQ(messages[0].wParam, 1u);
    EXPECT_EQ(messages[1].msg, MSG_TRANSCODE_COMPLETE);
    EXPECT_NE(jobtest::LogSince(logOffset_).find("Trancode finished took "), std::string::npos);
    EXPECT_EQ(jobtest::FileCount(outDir_.path()), 0u); // no partial output left
}

// The input is a pipe that never sends a byte, so the set-up waits in the
// kernel for the movie's first bytes until the cancel comes.
TEST_F(TranscodeJobRunnerTest, CancelDuringSetUpEndsQuietlyAsCancelled)
{
    const std::string fifo = outDir_.File("stalled.mp4");
    // A named pipe stands in for the movie, so reading it blocks instead of ending.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening both ends does not wait for a peer. While this end stays open, a reader never sees
    // end of file and waits.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); // a writer that stays silent
    ASSERT_GE(writer, 0);
    // Pipes are refused as input unless this is switched on.
    MovieInput::AcceptPipesForTesting(true);
    TranscodeJob job(fifo, outDir_.File("turned.mp4"), 1);
    recorder_.Know(&job);
    runner_ = std::make_unique<TranscodeJobRunner>(&job, window_.get());
    ASSERT_EQ(runner_->Start(), S_OK);
    // The start block ends with the rotation line, so set-up has begun once it is logged.
    EXPECT_TRUE(PumpEventsUntil([&] { return jobtest::LogSince(logOffset_).find("Rotation: 1\n") != std::string::npos; }));
    runner_->RequestCancel();
    const auto cancelled = std::chrono::steady_clock::now();
    // Five seconds bounds the wait; the one-second expectation is checked below.
    const bool completed = PumpEventsUntil([&] { return recorder_.Completed(job.id); }, std::chrono::seconds(5));
    const auto took = std::chrono::steady_clock::now() - cancelled;
    ::close(writer); // ends a set-up that the cancel did not, so a failure cannot hang
    runner_.reset();
    // Switched back off so later tests refuse pipes again.
    MovieInput::AcceptPipesForTesting(false);

    ASSERT_TRUE(completed) << "the cancel did not end the stalled set-up";
    EXPECT_LT(took, std::chrono::seconds(1));
    const auto messages = recorder_.For(job.id);
    // Only the completion is sent: no progress, because set-up never finished, and no failure,
    // because it was cancelled.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].msg, MSG_TRANSCODE_COMPLETE);
    const std::string log = jobtest::LogSince(logOffset_);
    EXPECT_NE(log.find("Transcode cancelled during set-up\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to initialize transcode"), std::string::npos) << log;
    // The fifo is removed first so the count sees only what the runner left.
    std::filesystem::remove(fifo);
    EXPECT_EQ(jobtest::FileCount(outDir_.path()), 0u); // nothing left behind
}

// A movie on a mount that stops answering half-way: the save waits in a read
// the kernel never ends, and the cancel still ends it within 1 s, quietly and
// leaving nothing behind, whichever kind of save it is.
TEST_F(TranscodeJobRunnerTest, CancelEndsASaveStalledOnAMount)
{
    // A non-empty reason means the mount cannot be set up here, and the test is skipped.
    if (const std::string why = testsupport::StalledMount::Unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string movie = testsupport::StalledMount::Movie();
    // The mount stops answering halfway through the movie's bytes.
    testsupport::StalledMount mount(movie, "stalled.mp4", std::filesystem::file_size(movie) / 2);
    ASSERT_TRUE(mount.Mounted());
    for (const TranscodeKind kind : {TranscodeKind::Reencode, TranscodeKind::LosslessTurn}) {
        SCOPED_TRACE(kind == TranscodeKind::Reencode ? "re-encoded" : "lossless");
        TranscodeJob job(mount.Path(), outDir_.File("turned.mp4"), 1, kind);
        recorder_.Know(&job);
        runner_ = std::make_unique<TranscodeJobRunner>(&job, window_.get());
        ASSERT_EQ(runner_->Start(), S_OK);
        // Stalled: the save began and then sent nothing more for a second.
        size_t seen = 0;
        auto quietSince = std::chrono::steady_clock::now();
        // seen tracks the message count and quietSince restarts with each new message. The wait
        // ends once at least one message came and none followed for over a second.
        EXPECT_TRUE(PumpEventsUntil([&] {
            const size_t count = recorder_.For(job.id).size();
            if (count != seen) {
                seen = count;
                quietSince = std::chrono::steady_clock::now();
            }
            return count > 0 && std::chrono::steady_clock::now() - quietSince > std::chrono::seconds(1);
        }));
        ASSERT_FALSE(recorder_.Completed(job.id)) << "the save read past the stall";
        EXPECT_TRUE(mount.Stalled());
        runner_->RequestCancel();
        const auto cancelled = std::chrono::steady_clock::now();
        const bool completed = PumpEventsUntil([&] { return recorder_.Completed(job.id); }, std::chrono::seconds(5));
        const auto took = std::chrono::steady_clock::now() - cancelled;
        ASSERT_TRUE(completed) << "the cancel did not end the stalled save";
        // runner_ is reset inside the loop, so the second kind gets a fresh runner.
        runner_.reset();
        EXPECT_LT(took, std::chrono::seconds(1));
        const auto messages = recorder_.For(job.id);
        EXPECT_EQ(messages.back().msg, MSG_TRANSCODE_COMPLETE);
        // Progress stayed below 1000, so the stalled save never finished.
        EXPECT_LT(job.progress, 1000u);
        EXPECT_EQ(jobtest::FileCount(outDir_.path()), 0u);
    }
}

TEST_F(TranscodeJobRunnerTest, CancelDuringTranscodeStopsWithoutFailure)
{
    TranscodeJob job(jobtest::LongClip(), outDir_.File("turned.mp4"), 2);
    recorder_.Know(&job);
    runner_ = std::make_unique<TranscodeJobRunner>(&job, window_.get());
    bool cancelled = false;
    recorder_.forward = [&](HWND, const WindowMessage& message) {
        // The first progress above 1 means transcoding is under way. The flag makes the cancel
        // happen only once.
        if (!cancelled && message.msg == MSG_TRANSCODE_PROGRESS && message.wParam > 1) {
            runner_->RequestCancel();
            cancelled = true;
        }
    };
    ASSERT_EQ(runner_->Start(), S_OK);
    ASSERT_TRUE(PumpEventsUntil([&] { return recorder_.Completed(job.id); }));
    runner_.reset();

    const auto messages = recorder_.For(job.id);
    ExpectRisingProgressFromOne(messages);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(messages.back().msg, MSG_TRANSCODE_COMPLETE);
    EXPECT_EQ(messages[messages.size() - 2].msg, MSG_TRANSCODE_PROGRESS);
    // The last progress is below 1000, and the last message is a completion with no failure.
    EXPECT_LT(messages[messages.size() - 2].wParam, 1000u);
    EXPECT_NE(jobtest::LogSince(logOffset_).find("Trancode finished took "), std::string::npos);
    EXPECT_EQ(jobtest::FileCount(outDir_.path()), 0u);
}

// Both kinds of save on a file system that makes no unnamed files (a FUSE
// mount): each completes with only its copy in the folder, and one cancelled
// half-way leaves nothing, no hidden file either.
TEST_F(TranscodeJobRunnerTest, SavesWhereNoUnnamedFileCanBeMadeLeaveOnlyTheirCopies)
{
    // Skipped when a FUSE mount cannot be made here.
    if (const std::string why = testsupport::FuseMount::Unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    testsupport::PassthroughMount mount;
    ASSERT_TRUE(mount.Mounted());
    for (const TranscodeKind kind : {TranscodeKind::Reencode, TranscodeKind::LosslessTurn}) {
        SCOPED_TRACE(kind == TranscodeKind::Reencode ? "re-encoding" : "lossless");
        const std::string output = mount.File("turned.mp4");
        TranscodeJob job(jobtest::ShortClip(), output, 1, kind);
        const auto messages = RunToCompletion(job);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[messages.size() - 2].msg, MSG_TRANSCODE_PROGRESS);
        EXPECT_EQ(messages[messages.size() - 2].wParam, 1000u);
        std::string duration;
        // A duration above 0.9 s shows the copy was written out whole, not cut short.
        testsupport::RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                    testsupport::ShellQuote(output), &duration);
        EXPECT_GT(std::atof(duration.c_str()), 0.9);
        // Only the output copy is in the folder, with no hidden temporary file.
        EXPECT_EQ(jobtest::FileCount(mount.Path()), 1u);
        std::filesystem::remove(output);
    }
    // The runner logs that it fell back because this file system makes no unnamed files.
    EXPECT_NE(jobtest::LogSince(logOffset_).find("makes no unnamed files"), std::string::npos);

    TranscodeJob job(jobtest::LongClip(), mount.File("cancelled.mp4"), 1);
    size_t whileSaving = 0;
    recorder_.forward = [&](HWND, const WindowMessage& message) {
        // At the first progress message this counts the files on the mount and then cancels. The
        // check on whileSaving keeps it to a single count.
        if (message.msg == MSG_TRANSCODE_PROGRESS && runner_ != nullptr && whileSaving == 0) {
            whileSaving = jobtest::FileCount(mount.Path());
            runner_->RequestCancel();
        }
    };
    RunToCompletion(job);
    // During the save the mount holds one file, the hidden one being written; after the cancel it
    // holds none.
    EXPECT_EQ(whileSaving, 1u) << "the hidden file being written";
    EXPECT_EQ(jobtest::FileCount(mount.Path()), 0u);
}

// Holds a save's commit at one step until the test lets it go.
struct HeldCommit {
    OutputFile::CommitStep step = OutputFile::CommitStep::Flushed;
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false; // guarded by mutex
    bool released = false; // guarded by mutex
};
// The hook lambda captures nothing, so it reaches the current HeldCommit through this pointer.
HeldCommit* g_held = nullptr;

// A cancel while the finished file is flushed wins: the old file stays. One
// just after the rename comes too late: the new file is in place, whole, and
// the job completes, so the list keeps its row and the user is not told the
// old file is safe.
TEST_F(TranscodeJobRunnerTest, CancelUpToTheRenameKeepsTheOldFileAndAfterItTheJobCompletes)
{
    for (const auto step : {OutputFile::CommitStep::Flushed, OutputFile::CommitStep::Renamed}) {
        for (const TranscodeKind kind : {TranscodeKind::Reencode, TranscodeKind::LosslessTurn}) {
            const bool renamed = step == OutputFile::CommitStep::Renamed;
            SCOPED_TRACE(std::string(renamed ? "after the rename, " : "at the flush, ") +
                         (kind == TranscodeKind::Reencode ? "re-encoding" : "lossless"));
            const std::string output = outDir_.File("turned.mp4");
            // An older file already sits at the output path, so the test can see whether the
            // commit replaced it.
            std::ofstream(output) << "the older copy";
            HeldCommit held;
            held.step = step;
            g_held = &held;
            // The hook runs at each commit step on the worker. Only at the chosen step does it
            // mark arrival, wake the test and block until released.
            OutputFile::SetCommitHookForTesting([](OutputFile::CommitStep reached) {
                if (reached != g_held->step) {
                    return;
                }
                std::unique_lock lock(g_held->mutex);
                g_held->arrived = true;
                g_held->changed.notify_all();
                g_held->changed.wait(lock, [] { return g_held->released; });
            });

            TranscodeJob job(jobtest::ShortClip(), output, 1, kind);
            recorder_.Know(&job);
            runner_ = std::make_unique<TranscodeJobRunner>(&job, window_.get());
            ASSERT_EQ(runner_->Start(), S_OK);
            // Once arrived is true, the worker is held at the chosen step, so the cancel lands
            // exactly there.
            ASSERT_TRUE(PumpEventsUntil([&] {
                const std::lock_guard lock(held.mutex);
                return held.arrived;
            }));
            // The cancel is requested before the release, so the worker sees it as soon as the
            // commit resumes.
            runner_->RequestCancel();
            {
                const std::lock_guard lock(held.mutex);
                held.released = true;
                held.changed.notify_all();
            }
            ASSERT_TRUE(PumpEventsUntil([&] { return recorder_.Completed(job.id); }));
            runner_.reset();
            // The hook is cleared so later commits run straight through.
            OutputFile::SetCommitHookForTesting(nullptr);

            // Never failed; complete exactly when the new file took the output's place.
            bool complete = false;
            for (const JobMessage& m : recorder_.For(job.id)) {
                EXPECT_NE(m.msg, MSG_TRANSCODE_FAILED);
                // The job counts as complete if it reported progress 1000; that must match whether
                // the rename happened.
                complete = complete || (m.msg == MSG_TRANSCODE_PROGRESS && m.wParam == 1000u);
            }
            EXPECT_EQ(complete, renamed);
            if (renamed) {
                std::string duration;
                testsupport::RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                            testsupport::ShellQuote(output), &duration);
                EXPECT_GT(std::atof(duration.c_str()), 0.9);
            } else {
                EXPECT_EQ(testsupport::ReadFile(output), "the older copy");
            }
            // Exactly one file: the old copy or the new one, with no leftover temporary.
            EXPECT_EQ(jobtest::FileCount(outDir_.path()), 1u);
            std::filesystem::remove(output);
        }
    }
}

TEST_F(TranscodeJobRunnerTest, AnOutputTheSaveCouldNeverWriteIsRefusedBeforeAnyWork)
{
    // The read-only refusal takes the same road; root, who runs these tests,
    // is not stopped by a read-only file (OutputFile's tests show that one).
    const std::string output = outDir_.File(std::string(296, 'n') + ".mp4");
    TranscodeJob job(jobtest::ShortClip(), output, 1);
    const auto messages = RunToCompletion(job);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].msg, MSG_TRANSCODE_FAILED);
    const std::string log = jobtest::LogSince(logOffset_);
    EXPECT_NE(log.find("The file name is too long (300 bytes; at most 255): choose a shorter name"), std::string::npos);
    // Refused before set-up, so the set-up failure line never appears.
    EXPECT_EQ(log.find("Failed to initialize"), std::string::npos);
    EXPECT_EQ(jobtest::FileCount(outDir_.path()), 0u);
}

TEST_F(TranscodeJobRunnerTest, DestroyingARunningRunnerCancelsAndJoins)
{
    TranscodeJob job(jobtest::LongClip(), outDir_.File("turned.mp4"), 1);
    recorder_.Know(&job);
    runner_ = std::make_unique<TranscodeJobRunner>(&job, window_.get());
    ASSERT_EQ(runner_->Start(), S_OK);
    // Checking the last message's wParam above 1 waits until the job is past set-up.
    ASSERT_TRUE(PumpEventsUntil([&] {
        const auto messages = recorder_.For(job.id);
        return !messages.empty() && messages.back().wParam > 1;
    }));
    runner_.reset(); // returns once the worker has ended
    EXPECT_EQ(jobtest::FileCount(outDir_.path()), 0u);
    // The completion the worker posted before it ended is still read from the window's queue after
    // the runner is gone.
    ASSERT_TRUE(PumpEventsUntil([&] { return recorder_.Completed(job.id); }));
    // Progress stayed below 1000 because the save was cut off.
    EXPECT_LT(job.progress, 1000u);
}

} // namespace
