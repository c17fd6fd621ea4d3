// Bad input never crashes, hangs or leaks (run under AddressSanitizer too),
// and a movie can never make the reader open another file.

#include "platform/media/AVUtils.h"
#include "platform/media/MovieInput.h"
#include "platform/media/SourceReader.h"

#include "tests/platform/ReaderTestSupport.h"
#include "tests/support/StalledMount.h"
#include "tests/support/TestSupport.h"
#include "util/Utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <utility>
#include <vector>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace readertest;

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string RandomBytes(size_t size)
{
    std::mt19937 random(20261216);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// Counts the opens and reads of one file while it lives.
class FileWatch {
public:
    explicit FileWatch(const std::string& path)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS), 0) << path;
    }
    ~FileWatch() { ::close(fd_); }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
    bool Touched() const
    {
        char events[4096];
        return ::read(fd_, events, sizeof(events)) > 0;
    }

private:
    int fd_;
};

class SourceReaderSafetyTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_STATE_HOME", logDir_.path().c_str(), 1); }
    std::string Log() const { return testsupport::ReadFile(logDir_.File("Pivora/log.txt")); }

    testsupport::TempDir logDir_;
    testsupport::TempDir dir_;
};

TEST_F(SourceReaderSafetyTest, BadFilesFailWithALogLine)
{
    const std::string movie = H264AacMp4();
    const std::string whole = testsupport::ReadFile(movie);
    const std::string playlistTarget = dir_.File("secret.ts");
    std::filesystem::copy_file(SizeChangeTs(), playlistTarget);
    const std::string listTarget = dir_.File("secret.mp4");
    std::filesystem::copy_file(movie, listTarget);

    struct Case {
        const char* label;
        std::string name;
        std::function<void(const std::string&)> make; // null: nothing is made
        std::string guarded;                          // a file that must stay unopened
    };
    const Case cases[] = {
        {"missing", "missing.mp4", nullptr, ""},
        {"empty", "empty.mp4", [](const std::string& p) { WriteFile(p, ""); }, ""},
        {"random", "random.mp4", [](const std::string& p) { WriteFile(p, RandomBytes(256 * 1024)); }, ""},
        {"truncated", "truncated.mp4", [&](const std::string& p) { WriteFile(p, whole.substr(0, whole.size() / 2)); }, ""},
        {"text", "notes.mov",
         [](const std::string& p) {
             std::string text;
             for (int i = 0; i < 200; ++i) {
                 text += "This is a plain text file, not a movie at all.\n";
             }
             WriteFile(p, text);
         },
         ""},
        {"folder", "folder.mp4", [](const std::string& p) { std::filesystem::create_directory(p); }, ""},
        {"hls playlist", "playlist.avi",
         [](const std::string& p) {
             WriteFile(p, "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
                          "#EXTINF:1.0,\nsecret.ts\n#EXT-X-ENDLIST\n");
         },
         playlistTarget},
        {"concat list", "list.mp4",
         [](const std::string& p) { WriteFile(p, "ffconcat version 1.0\nfile secret.mp4\n"); }, listTarget},
        {"session description", "session.wmv",
         [](const std::string& p) {
             WriteFile(p, "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\n"
                          "m=video 5004 RTP/AVP 96\na=rtpmap:96 H264/90000\n");
         },
         ""},
        {"protocol in the name", "concat:secret.mp4|secret.mp4", nullptr, listTarget},
    };
    const auto previous = std::filesystem::current_path();
    // Relative names inside playlists resolve against the movie's folder.
    std::filesystem::current_path(dir_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir_.File(c.name);
        if (c.make) {
            c.make(path);
        }
        std::unique_ptr<FileWatch> watch;
        if (!c.guarded.empty()) {
            watch = std::make_unique<FileWatch>(c.guarded);
        }
        const size_t logBefore = Log().size();
        std::shared_ptr<SourceReader> reader;
        const HRESULT hr = MFCreateSourceReaderFromURL(path, nullptr, &reader);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(reader, nullptr);
        EXPECT_GT(Log().size(), logBefore) << "no log line";
        if (watch) {
            EXPECT_FALSE(watch->Touched()) << c.guarded << " was opened";
        }
        // The relative name fails the same way.
        EXPECT_TRUE(FAILED(MFCreateSourceReaderFromURL(c.name, nullptr, &reader)));
        if (watch) {
            EXPECT_FALSE(watch->Touched()) << c.guarded << " was opened";
        }
    }
    std::filesystem::current_path(previous);
    std::shared_ptr<SourceReader> reader;
    EXPECT_TRUE(FAILED(MFCreateSourceReaderFromURL("", nullptr, &reader)));
    EXPECT_EQ(MFCreateSourceReaderFromURL(movie, nullptr, nullptr), E_POINTER);
}

TEST_F(SourceReaderSafetyTest, FailureKeepsTheFFmpegCodeAndText)
{
    std::shared_ptr<SourceReader> reader;
    const HRESULT hr = MFCreateSourceReaderFromURL(dir_.File("none.mp4"), nullptr, &reader);
    EXPECT_EQ(AVErrorFromHResult(hr), AVERROR(ENOENT));
    EXPECT_NE(Log().find("No such file or directory"), std::string::npos) << Log();
}

// A movie cut short after its header opens; reading it ends (with end of
// stream or an error) instead of crashing or hanging.
TEST_F(SourceReaderSafetyTest, MovieCutShortEndsReading)
{
    const std::string faststart = testsupport::Fixture(
        "h264_aac_faststart.mp4",
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i sine=sample_rate=48000:duration=2"
        " -c:v libx264 -preset veryfast -c:a aac -movflags +faststart");
    const std::string whole = testsupport::ReadFile(faststart);
    for (size_t keep : {whole.size() / 3, whole.size() / 2, whole.size() - 1000}) {
        SCOPED_TRACE(keep);
        const std::string path = dir_.File("cut.mp4");
        WriteFile(path, whole.substr(0, keep));
        std::shared_ptr<SourceReader> reader;
        ASSERT_EQ(MFCreateSourceReaderFromURL(path, nullptr, &reader), S_OK);
        ASSERT_EQ(SetOutput(*reader, 0, MFMediaType_Video, MFVideoFormat_RGB32), S_OK);
        ASSERT_EQ(SetOutput(*reader, 1, MFMediaType_Audio, MFAudioFormat_PCM), S_OK);
        int ends = 0;
        size_t pictures = 0;
        for (int reads = 0; reads < 10000 && ends < 2; ++reads) {
            uint32_t flags = 0;
            uint32_t stream = 0;
            std::shared_ptr<MediaSample> sample;
            const HRESULT hr = reader->ReadSample(MF_SOURCE_READER_ANY_STREAM, 0, &stream, &flags, nullptr, &sample);
            if (FAILED(hr)) {
                EXPECT_NE(flags & MF_SOURCE_READERF_ERROR, 0u);
                break;
            }
            ends += (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0 ? 1 : 0;
            pictures += sample && stream == 0 ? 1 : 0;
        }
        EXPECT_LT(pictures, 50u);
    }
}

// Anything but a regular file is refused at once, by what the opened
// descriptor is (a named pipe would otherwise block the reader for ever).
TEST_F(SourceReaderSafetyTest, OnlyRegularFilesOpen)
{
    const std::string fifo = dir_.File("pipe.mp4");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir_.File("folder.mkv");
    std::filesystem::create_directory(folder);
    const std::string socketPath = dir_.File("socket.mp4");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A link to a device is judged by what it names.
    const std::string link = dir_.File("zero.mp4");
    std::filesystem::create_symlink("/dev/zero", link);
    // A node of our own for /dev/null where this user may make one: opening a
    // device can act on it (rewind a tape, hang up a line), so it is never opened.
    std::vector<std::string> paths {fifo, "/dev/zero", "/dev/null", folder, socketPath, link};
    const std::string device = dir_.File("null.mp4");
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        paths.push_back(device);
    }

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Only our own nodes: anything may open the system's meanwhile.
        std::unique_ptr<FileWatch> watch;
        if (path == fifo || path == device) {
            watch = std::make_unique<FileWatch>(path);
        }
        const size_t logBefore = Log().size();
        const auto started = std::chrono::steady_clock::now();
        auto opening = std::async(std::launch::async, [path] {
            std::shared_ptr<SourceReader> reader;
            return MFCreateSourceReaderFromURL(path, nullptr, &reader);
        });
        ASSERT_EQ(opening.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "open hangs";
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        EXPECT_EQ(opening.get(), HResultFromAVError(AVERROR_INVALIDDATA));
        const std::string log = Log().substr(logBefore);
        EXPECT_NE(log.find("Cannot open movie " + path + ": it is a"), std::string::npos) << log;
        if (watch != nullptr) {
            EXPECT_FALSE(watch->Touched()) << "opened before it was refused";
        }
    }
    ::close(listener);
}

// A selected stream that is not being read keeps a bounded queue: its oldest
// packets go, up to a key frame, and it reads on from there without errors.
TEST_F(SourceReaderSafetyTest, UnreadStreamStaysBounded)
{
    // 5000 tiny pictures: more than a stream's queue holds.
    const std::string movie = testsupport::Fixture(
        "many_pictures.mp4",
        "-f lavfi -i testsrc2=size=32x32:rate=1000:duration=5 -f lavfi -i sine=sample_rate=48000:duration=5"
        " -c:v libx264 -preset ultrafast -g 250 -c:a aac");
    auto reader = Open(movie);
    ASSERT_TRUE(reader);
    ASSERT_EQ(SetOutput(*reader, 0, MFMediaType_Video, MFVideoFormat_NV12), S_OK);
    ASSERT_EQ(SetOutput(*reader, 1, MFMediaType_Audio, MFAudioFormat_PCM), S_OK);
    const size_t logBefore = Log().size();
    const auto sound = ReadAll(*reader, 1, false);
    EXPECT_GT(sound.size(), 200u);
    EXPECT_NE(Log().substr(logBefore).find("Stream 0 is not being read: dropped"), std::string::npos);
    const size_t logAfterSound = Log().size();
    const auto pictures = ReadAll(*reader, 0, false);
    ASSERT_GT(pictures.size(), 100u);
    EXPECT_LE(pictures.size(), 4096u + 250u + 1u);
    // Picked up at a key frame: later than the start, and nothing failed to decode.
    EXPECT_GT(pictures.front().time, 0);
    EXPECT_EQ(Log().substr(logAfterSound).find("failed"), std::string::npos) << Log().substr(logAfterSound);
    EXPECT_EQ(pictures.back().flags, MF_SOURCE_READERF_ENDOFSTREAM);
}

// Interrupt from another thread stops a reader that is reading: the read in
// progress returns, and everything after fails at once with E_ABORT.
TEST_F(SourceReaderSafetyTest, InterruptStopsReadingFromAnotherThread)
{
    const std::string movie = testsupport::Fixture(
        "interrupt_1080p.mp4",
        "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=20 -c:v libx264 -preset ultrafast -g 600");
    std::shared_ptr<SourceReader> reader;
    ASSERT_EQ(MFCreateSourceReaderFromURL(movie, nullptr, &reader), S_OK);
    ASSERT_EQ(SetOutput(*reader, 0, MFMediaType_Video, MFVideoFormat_RGB32), S_OK);
    std::promise<void> firstRead;
    auto reading = std::async(std::launch::async, [&] {
        bool told = false;
        for (;;) {
            uint32_t flags = 0;
            std::shared_ptr<MediaSample> sample;
            const HRESULT hr = reader->ReadSample(0, 0, nullptr, &flags, nullptr, &sample);
            if (!told) {
                firstRead.set_value();
                told = true;
            }
            if (FAILED(hr) || (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
                return std::make_pair(hr, flags);
            }
        }
    });
    firstRead.get_future().wait();
    const auto interrupted = std::chrono::steady_clock::now();
    reader->Interrupt();
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(1));
    const auto [hr, flags] = reading.get();
    EXPECT_EQ(hr, E_ABORT);
    EXPECT_NE(flags & MF_SOURCE_READERF_ERROR, 0u);
    EXPECT_NE(Log().find("interrupted"), std::string::npos);

    uint32_t flagsAfter = 0;
    std::shared_ptr<MediaSample> sample;
    EXPECT_EQ(reader->ReadSample(MF_SOURCE_READER_ANY_STREAM, 0, nullptr, &flagsAfter, nullptr, &sample), E_ABORT);
    EXPECT_EQ(reader->SetCurrentPosition(0), E_ABORT);
    EXPECT_EQ(reader->SetCurrentPosition(10000000), E_ABORT);
}

// Reads pictures on another thread until they stop coming (the source
// stalls in the kernel), then interrupts: the waiting read must end within
// 1 s. `release` is called to end a read the interrupt did not, so a failure
// cannot hang.
void ExpectInterruptEndsAStalledRead(SourceReader& reader, const std::function<void()>& release)
{
    ASSERT_EQ(SetOutput(reader, 0, MFMediaType_Video, MFVideoFormat_RGB32), S_OK);
    std::atomic<int> frames {0};
    auto reading = std::async(std::launch::async, [&] {
        for (;;) {
            uint32_t flags = 0;
            std::shared_ptr<MediaSample> sample;
            const HRESULT hr = reader.ReadSample(0, 0, nullptr, &flags, nullptr, &sample);
            if (FAILED(hr) || (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
                return hr;
            }
            frames += sample != nullptr ? 1 : 0;
        }
    });
    // Stalled: frames came, then stopped coming while the source stays open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int seen = -1;
    while ((frames == 0 || frames != seen) && std::chrono::steady_clock::now() < deadline) {
        seen = frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_GT(frames, 0);
    EXPECT_NE(reading.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "read past the stall";

    const auto interrupted = std::chrono::steady_clock::now();
    reader.Interrupt();
    const bool ended = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    const auto took = std::chrono::steady_clock::now() - interrupted;
    if (!ended) {
        release();
    }
    ASSERT_TRUE(ended) << "the interrupt did not end the stalled read";
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(reading.get(), E_ABORT);
    EXPECT_LT(frames, 150);
}

std::string StallingMovie()
{
    return testsupport::Fixture(
        "stall.ts", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=6 -c:v libx264 -preset ultrafast -g 25");
}

// A pipe whose writer sent the first half of a movie and then stops sending
// without closing.
TEST_F(SourceReaderSafetyTest, InterruptStopsAReadStalledInTheKernel)
{
    const std::string bytes = testsupport::ReadFile(StallingMovie());
    const std::string fifo = dir_.File("stalled.ts");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and writing, so it never blocks and the pipe always
    // has a writer; the pipe is made large enough to hold the whole first half.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const size_t half = bytes.size() / 2;
    ASSERT_GE(::fcntl(writer, F_SETPIPE_SZ, static_cast<int>(half)), static_cast<int>(half));
    ASSERT_EQ(::write(writer, bytes.data(), half), static_cast<ssize_t>(half));

    MovieInput::AcceptPipesForTesting(true);
    std::shared_ptr<SourceReader> reader;
    const HRESULT opened = MFCreateSourceReaderFromURL(fifo, nullptr, &reader);
    MovieInput::AcceptPipesForTesting(false);
    ASSERT_EQ(opened, S_OK);
    int writing = writer;
    ExpectInterruptEndsAStalledRead(*reader, [&writing] { ::close(std::exchange(writing, -1)); });
    if (writing >= 0) {
        ::close(writing);
    }
    EXPECT_NE(Log().find("Reader of " + fifo + " interrupted\n"), std::string::npos) << Log();
}

// A regular file on a mount that stops answering: poll() says it is always
// ready, so only a read the reader can walk away from ends in time. The reader
// then goes away while the read still hangs, and the mount is taken down.
TEST_F(SourceReaderSafetyTest, InterruptStopsAReadStalledOnAMount)
{
    if (const std::string why = testsupport::StalledMount::Unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string movie = testsupport::StalledMount::Movie();
    auto mount = std::make_unique<testsupport::StalledMount>(movie, "stalled.mp4",
                                                             std::filesystem::file_size(movie) / 2);
    ASSERT_TRUE(mount->Mounted());
    std::shared_ptr<SourceReader> reader;
    auto opening = std::async(std::launch::async,
                              [&] { return MFCreateSourceReaderFromURL(mount->Path(), nullptr, &reader); });
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        mount.reset(); // fails the stalled read, so the open ends
        FAIL() << "opening the movie read into its stalled part";
    }
    ASSERT_EQ(opening.get(), S_OK);
    ExpectInterruptEndsAStalledRead(*reader, [&mount] { mount.reset(); });
    ASSERT_TRUE(mount != nullptr);
    EXPECT_TRUE(mount->Stalled());
    const auto released = std::chrono::steady_clock::now();
    reader.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::seconds(1)) << "the reader waited for the read";
}

} // namespace
