// Bad input never crashes, hangs or leaks (run under AddressSanitizer too),
// and a movie can never make the reader open another file.

#include "platform/media/AVUtils.h"
#include "platform/media/SourceReader.h"

#include "tests/platform/ReaderTestSupport.h"
#include "tests/support/TestSupport.h"
#include "util/Utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/inotify.h>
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

} // namespace
