/*
 * Exercises TranscodeJobList end to end on real clips. The fixture builds a MessageWindow whose
 * recorder passes each message on to the list's HandleMessage, so the list is driven the same way
 * the main window drives it. Add hands each job to the list and names its outputs out0.mp4,
 * out1.mp4 and so on inside a temporary folder. Each test then pumps events until the jobs end. It
 * checks the order of their messages, their progress and failure fields, the files left behind,
 * list-change counts and log lines.
 */
#include "transcode/TranscodeJobList.h"

#include "tests/support/SoundTrackMovies.h"
#include "tests/transcode/JobTestSupport.h"
#include "tests/transcode/SaveTestSupport.h"
#include "ui/JobListPane.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::PumpEventsUntil;

class TranscodeJobListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::Application();
        // The window comes first because the list takes its pointer and posts to it.
        window_ = std::make_unique<MessageWindow>(&recorder_);
        list_ = std::make_unique<TranscodeJobList>(window_.get());
        // As in the main window: the list is offered every message first.
        recorder_.forward = [this](HWND hwnd, const WindowMessage& m) {
            // list_ is reset while the window still holds posted messages in the last test, so
            // this check keeps those late messages from reaching a destroyed list.
            if (list_ != nullptr) {
                list_->HandleMessage(hwnd, m.msg, m.wParam, m.lParam);
            }
        };
    }

    uint32_t Add(const std::string& input, int rotation)
    {
        // added_ counts every Add, so the first job writes out0.mp4 and the second out1.mp4; the
        // naming test relies on out0.mp4 belonging to the first job.
        auto job = std::make_unique<TranscodeJob>(input, outDir_.File("out" + std::to_string(added_++) + ".mp4"),
                                                  rotation);
        // The recorder is told of the job while the pointer is still in hand; after the move
        // below, job is empty.
        recorder_.Know(job.get());
        // The id is read before std::move, because AddJob takes ownership and leaves job null.
        const uint32_t id = job->id;
        EXPECT_EQ(list_->AddJob(std::move(job)), S_OK);
        return id;
    }

    // The reference points into the list's own job and stays valid only while the list keeps that
    // row.
    const TranscodeJob& Job(uint32_t index) const
    {
        const TranscodeJob* job = nullptr;
        EXPECT_EQ(list_->GetJob(index, &job), S_OK);
        return *job;
    }

    // Returns the ids in list order, so removal tests can compare whole rows at once.
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < list_->GetJobCount(); ++i) {
            ids.push_back(Job(i).id);
        }
        return ids;
    }

    // Every listed job is complete or failed and its runner has reported its end
    // (a failed job's runner still winds down after MSG_TRANSCODE_FAILED).
    bool WaitUntilAllEnded()
    {
        return PumpEventsUntil([&] {
            if (list_->HasUnfinishedJobs()) {
                return false;
            }
            // HasUnfinishedJobs alone is not enough here; each job's completion must also have
            // reached the recorder.
            for (uint32_t i = 0; i < list_->GetJobCount(); ++i) {
                if (!recorder_.Completed(Job(i).id)) {
                    return false;
                }
            }
            return true;
        });
    }

    // The first message of each job follows the last message of the one before.
    void ExpectRunOneAfterAnother(const std::vector<uint32_t>& order)
    {
        std::vector<uint32_t> sequence;
        for (const auto& m : recorder_.messages) {
            // Collapses runs of messages from the same job. For example, a,a,b,b,c gives {a,b,c},
            // while interleaved a,b,a gives {a,b,a} and fails the comparison, so any overlap
            // between jobs shows.
            if (sequence.empty() || sequence.back() != m.jobId) {
                sequence.push_back(m.jobId);
            }
        }
        EXPECT_EQ(sequence, order);
    }

    testsupport::TempDir outDir_;
    jobtest::JobMessageRecorder recorder_;
    std::unique_ptr<MessageWindow> window_;
    std::unique_ptr<TranscodeJobList> list_;
    int added_ = 0;
};

TEST_F(TranscodeJobListTest, SavesAddedQuicklyRunOneAfterAnotherInOrder)
{
    EXPECT_FALSE(list_->HasUnfinishedJobs());
    // Only log text written after this offset is searched, which keeps earlier tests' lines out.
    const size_t logOffset = jobtest::LogSize();
    const uint32_t a = Add(jobtest::ShortClip(), 1);
    const uint32_t b = Add(jobtest::ShortClip(), 2);
    const uint32_t c = Add(jobtest::ShortClip(), 3);
    // Ids come from one counter, so jobs added in a row get consecutive numbers.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_TRUE(list_->HasUnfinishedJobs());
    EXPECT_EQ(Job(1).progress, 0u); // pending while the first runs
    EXPECT_EQ(Job(2).progress, 0u);

    ASSERT_TRUE(WaitUntilAllEnded());
    ExpectRunOneAfterAnother({a, b, c});
    // One list-change notification per Add; there are three adds and no removals.
    EXPECT_EQ(recorder_.listChanged, 3);
    const std::string log = jobtest::LogSince(logOffset);
    size_t at = 0;
    for (const uint32_t id : {a, b, c}) {
        // Each search starts where the previous match was found, so the completions must appear in
        // the log in the order a, b, c. Once one is missing, at becomes npos and the searches
        // after it fail too.
        at = log.find("MSG_TRANSCODE_COMPLETE id=" + std::to_string(id) + "\n", at);
        EXPECT_NE(at, std::string::npos) << id << log;
    }
    for (uint32_t i = 0; i < 3; ++i) {
        // 1000 is full progress, the top value the runner reports.
        EXPECT_EQ(Job(i).progress, 1000u);
        EXPECT_FALSE(Job(i).failed);
        EXPECT_TRUE(std::filesystem::exists(Job(i).outputPath));
    }
}

// A failed save shows as failed and does not hold up the next one.
TEST_F(TranscodeJobListTest, FailedSavesAreMarkedAndTheNextStarts)
{
    // A missing input fails at set-up, before any progress message, so it does not trigger the
    // folder removal below.
    const uint32_t missing = Add(outDir_.File("no such movie.mp4"), 1);
    // The folder of its output goes while it runs: it fails at its end.
    const std::filesystem::path gone = outDir_.path() / "gone";
    std::filesystem::create_directory(gone);
    auto job = std::make_unique<TranscodeJob>(jobtest::LongClip(), (gone / "out.mp4").string(), 1);
    recorder_.Know(job.get());
    const uint32_t unturned = job->id;
    ASSERT_EQ(list_->AddJob(std::move(job)), S_OK);
    // The old forward is copied by value so the wrapper still hands every message to the list.
    const auto toList = recorder_.forward;
    recorder_.forward = [&gone, toList](HWND hwnd, const WindowMessage& m) {
        // The first progress message comes from the second job, since the first failed without
        // one. The folder is deleted then, so that job's finished file has nowhere to go.
        if (m.msg == MSG_TRANSCODE_PROGRESS && std::filesystem::exists(gone)) {
            std::filesystem::remove(gone);
        }
        toList(hwnd, m);
    };
    const uint32_t good = Add(jobtest::ShortClip(), 1);
    ASSERT_TRUE(WaitUntilAllEnded());
    ExpectRunOneAfterAnother({missing, unturned, good});
    EXPECT_TRUE(Job(0).failed);
    EXPECT_TRUE(Job(1).failed);
    // Progress above zero shows the job got past set-up before failing.
    EXPECT_GT(Job(1).progress, 0u); // it did run its set-up
    EXPECT_FALSE(Job(2).failed);
    EXPECT_EQ(Job(2).progress, 1000u);
    EXPECT_FALSE(list_->HasUnfinishedJobs());
}

// A job marked to be named at its start is named then, after the one before
// it has written its file; a name that cannot be had fails it, and the next starts.
TEST_F(TranscodeJobListTest, JobsNamedAtTheirStartSeeTheEarlierSavesFiles)
{
    std::vector<bool> earlierWritten;
    // The namer runs when a job marked freeNameAtStart starts. It records whether the first job's
    // out0.mp4 already exists at that moment; expecting {true, true} means it ran twice, each time
    // after that file was written.
    list_->SetOutputNamer([&](TranscodeJob* job) {
        earlierWritten.push_back(std::filesystem::exists(outDir_.File("out0.mp4")));
        // The job with the empty input gets E_FAIL, which must become its failure code.
        if (job->inputPath.empty()) {
            return E_FAIL;
        }
        job->outputPath = outDir_.File("named at start.mp4");
        return S_OK;
    });
    Add(jobtest::ShortClip(), 1);
    for (const std::string& input : {std::string(), jobtest::ShortClip()}) {
        auto job = std::make_unique<TranscodeJob>(input, outDir_.File("queued.mp4"), 2);
        job->freeNameAtStart = true;
        recorder_.Know(job.get());
        ASSERT_EQ(list_->AddJob(std::move(job)), S_OK);
    }
    ASSERT_TRUE(PumpEventsUntil([&] { return !list_->HasUnfinishedJobs(); }));
    // HasUnfinishedJobs can turn false before the last runner's completion message arrives, so
    // that is waited for separately.
    ASSERT_TRUE(PumpEventsUntil([&] { return recorder_.Completed(Job(2).id); }));
    EXPECT_EQ(earlierWritten, (std::vector<bool> {true, true}));
    EXPECT_TRUE(Job(1).failed);
    EXPECT_EQ(Job(1).failure, E_FAIL);
    EXPECT_EQ(Job(2).outputPath, outDir_.File("named at start.mp4"));
    EXPECT_EQ(Job(2).progress, 1000u);
    EXPECT_TRUE(std::filesystem::exists(Job(2).outputPath));
    // Neither queued job wrote to the path it was created with: one failed at naming and the other
    // was renamed.
    EXPECT_FALSE(std::filesystem::exists(outDir_.File("queued.mp4")));
}

// A save that left out sound that does not decode completes, and its row
// says so; the completion message carries it to the record.
TEST_F(TranscodeJobListTest, SaveWithoutItsSoundCompletesWithTheNote)
{
    // This clip's sound cannot be decoded, so the save drops it and keeps the video.
    const std::string emptySound = testsupport::EmptySoundTrackTs();
    const uint32_t silent = Add(emptySound, 1);
    const uint32_t good = Add(jobtest::ShortClip(), 1);
    ASSERT_TRUE(WaitUntilAllEnded());
    EXPECT_FALSE(Job(0).failed);
    EXPECT_EQ(Job(0).progress, 1000u);
    EXPECT_TRUE(Job(0).withoutSound);
    EXPECT_EQ(JobStatusLine(Job(0)), "Status: Complete (without sound)");
    // Equal frame counts show that all of the video was kept.
    EXPECT_EQ(savetest::ProbeNumber(Job(0).outputPath, "v:0", "nb_read_frames"),
              savetest::ProbeNumber(emptySound, "v:0", "nb_read_frames"));
    // An empty codec name means the output has no audio stream.
    EXPECT_EQ(savetest::ProbeValue(Job(0).outputPath, "a", "codec_name"), "");
    const auto messages = recorder_.For(silent);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().msg, MSG_TRANSCODE_COMPLETE);
    // The completion message's wParam carries kSaveLeftOutSound; a normal save sends 0 (checked
    // below).
    EXPECT_EQ(messages.back().wParam, kSaveLeftOutSound);

    EXPECT_FALSE(Job(1).withoutSound);
    EXPECT_EQ(JobStatusLine(Job(1)), "Status: Complete");
    EXPECT_EQ(recorder_.For(good).back().wParam, 0u);
}

TEST_F(TranscodeJobListTest, FinishedAndPendingRowsAreRemovedAtOnce)
{
    const uint32_t complete = Add(jobtest::ShortClip(), 1);
    const uint32_t failed = Add(outDir_.File("missing.mp4"), 1);
    // Waiting first makes the first two rows complete and failed before the removals.
    ASSERT_TRUE(WaitUntilAllEnded());
    // A long clip keeps this row running while the later rows are still pending.
    const uint32_t running = Add(jobtest::LongClip(), 1);
    const uint32_t pending = Add(jobtest::ShortClip(), 1);
    const uint32_t last = Add(jobtest::ShortClip(), 1);
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{complete, failed, running, pending, last}));

    // Index 3 is pending, so it is dropped at once without starting.
    EXPECT_EQ(list_->RemoveOrCancelJob(3), S_OK); // pending
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{complete, failed, running, last}));
    // Removal shifts the rows, so index 0 twice removes the complete row and then the failed one.
    EXPECT_EQ(list_->RemoveOrCancelJob(0), S_OK); // complete
    EXPECT_EQ(list_->RemoveOrCancelJob(0), S_OK); // failed
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{running, last}));

    // Numbers are never reused after removals.
    const uint32_t added = Add(jobtest::ShortClip(), 1);
    EXPECT_EQ(added, last + 1);

    ASSERT_TRUE(WaitUntilAllEnded());
    // Six additions and three removals.
    EXPECT_TRUE(PumpEventsUntil([&] { return recorder_.listChanged == 9; })) << recorder_.listChanged;
    EXPECT_TRUE(recorder_.For(pending).empty()); // never started
    ExpectRunOneAfterAnother({complete, failed, running, last, added});
}

TEST_F(TranscodeJobListTest, RemovingTheRunningRowCancelsItAndRemovesItWhenItStops)
{
    const uint32_t running = Add(jobtest::LongClip(), 1);
    const uint32_t next = Add(jobtest::ShortClip(), 1);
    // Progress starts at 1, so a value above 1 means the job is past set-up and transcoding.
    ASSERT_TRUE(PumpEventsUntil([&] { return Job(0).progress > 1; }));

    // For the running row this only requests a cancel and marks removeWhenDone; the row stays.
    EXPECT_EQ(list_->RemoveOrCancelJob(0), S_OK);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{running, next})); // still listed
    EXPECT_TRUE(Job(0).removeWhenDone);
    EXPECT_EQ(list_->RemoveJob(0), E_FAIL); // its worker still reads it

    // The list drops the row by itself once the cancelled runner stops.
    ASSERT_TRUE(PumpEventsUntil([&] { return list_->GetJobCount() == 1; }));
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{next}));
    for (const auto& m : recorder_.For(running)) {
        EXPECT_NE(m.msg, MSG_TRANSCODE_FAILED); // cancelled, not failed
    }
    // out0.mp4 is the cancelled job's output; none is left.
    EXPECT_FALSE(std::filesystem::exists(outDir_.File("out0.mp4")));
    ASSERT_TRUE(WaitUntilAllEnded());
    // Job(0) is now the job that was next, and it runs to the end.
    EXPECT_EQ(Job(0).progress, 1000u);
}

TEST_F(TranscodeJobListTest, BadIndexesAndPointersFailAndChangeNothing)
{
    const size_t logOffset = jobtest::LogSize();
    // A missing input makes the single job fail fast, so the test does not wait long at the end.
    const uint32_t id = Add(outDir_.File("missing.mp4"), 1);
    const TranscodeJob* job = nullptr;
    // With one job, index 1 is out of range; the out pointer stays null.
    EXPECT_EQ(list_->GetJob(1, &job), E_FAIL);
    EXPECT_EQ(job, nullptr);
    EXPECT_EQ(list_->GetJob(0, nullptr), E_POINTER);
    EXPECT_EQ(list_->RemoveOrCancelJob(1), E_FAIL);
    EXPECT_EQ(list_->RemoveJob(UINT32_MAX), E_FAIL);
    EXPECT_EQ(Ids(), std::vector<uint32_t>{id});
    const std::string log = jobtest::LogSince(logOffset);
    // Each rejected call logs the condition that failed, tagged with the class.
    EXPECT_NE(log.find("##index < jobs_.size()## FAILED TranscodeJobList:"), std::string::npos) << log;
    EXPECT_NE(log.find("##job != nullptr## FAILED TranscodeJobList:"), std::string::npos) << log;
    ASSERT_TRUE(WaitUntilAllEnded());
}

TEST_F(TranscodeJobListTest, LeavesOtherMessagesToOtherHandlers)
{
    const uint32_t id = Add(outDir_.File("missing.mp4"), 1);
    ASSERT_TRUE(WaitUntilAllEnded());
    const TranscodeJob* job = nullptr;
    ASSERT_EQ(list_->GetJob(0, &job), S_OK);
    // The list's own job is passed as lParam, so only the message number decides the answer.
    const LPARAM record = reinterpret_cast<LPARAM>(job);
    for (const UINT msg : {WM_PAINT, WM_LBUTTONDOWN, WM_RUN_CALLBACK, MSG_JOB_LIST_CHANGED, WM_USER + 4}) {
        EXPECT_FALSE(list_->HandleMessage(window_.get(), msg, 500, record)) << msg;
    }
    // A job message about a record this list does not hold is not its business.
    TranscodeJob stranger;
    // A job message about a record the list does not own is declined and changes nothing.
    EXPECT_FALSE(list_->HandleMessage(window_.get(), MSG_TRANSCODE_PROGRESS, 500,
                                      reinterpret_cast<LPARAM>(&stranger)));
    EXPECT_EQ(Job(0).progress, 0u);
    EXPECT_EQ(Job(0).id, id);
}

TEST_F(TranscodeJobListTest, DestroyingTheListStopsTheRunningSaveAndRemovesItsOutput)
{
    Add(jobtest::LongClip(), 1);
    Add(jobtest::ShortClip(), 1);
    ASSERT_TRUE(PumpEventsUntil([&] { return Job(0).progress > 1; }));
    // The list is destroyed while the window is still alive, so late posts land in a live window.
    list_.reset(); // cancels and joins; the pending save never starts
    EXPECT_EQ(jobtest::FileCount(outDir_.path()), 0u);
    // What the worker posted last is dropped with the window, unread.
    window_.reset();
}

} // namespace
