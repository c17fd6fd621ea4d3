// Movies damaged in ways the reader's fuzz target found: each is made at test
// time by the ffmpeg tool and must read to its end with sound results.

#include "platform/media/SourceReader.h"

#include "tests/platform/ReaderTestSupport.h"
#include "tests/support/TestSupport.h"
#include "util/MediaTime.h"

#include <gtest/gtest.h>

namespace {

using namespace readertest;

// After a first frame 1 ms into the movie, the stamps jump to 9.3e14 ms, which
// 64 bits of 100-ns ticks cannot hold: subtracting the start from such a stamp
// overflowed (undefined; in practice every later frame got one huge time).
TEST(SourceReaderDamagedInputTest, StampsBeyondTheTickRangeFollowTheFrameBefore)
{
    const std::string path = testsupport::Fixture(
        "ticks_overflow.mkv", "-f lavfi -i testsrc2=size=48x32:rate=25:duration=0.2 -c:v mjpeg"
                              " -bsf:v 'setts=ts=if(eq(N\\,0)\\,PTS+1\\,PTS+9.3e14)'");
    ASSERT_FALSE(path.empty());
    for (const GUID& subtype : {MFVideoFormat_RGB32, MFVideoFormat_NV12}) {
        auto reader = Open(path);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(SetOutput(*reader, MF_SOURCE_READER_FIRST_VIDEO_STREAM, MFMediaType_Video, subtype), S_OK);
        std::vector<Read> frames;
        for (Read& read : ReadAll(*reader, MF_SOURCE_READER_FIRST_VIDEO_STREAM, false)) {
            if ((read.flags & MF_SOURCE_READERF_ENDOFSTREAM) == 0) {
                frames.push_back(read);
            }
        }
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(frames[0].time, 0);
        for (size_t i = 1; i < frames.size(); ++i) {
            ASSERT_LT(frames[i].time, kTicksPerSecond) << "frame " << i;
            EXPECT_GT(frames[i - 1].duration, 0);
            EXPECT_EQ(frames[i].time, frames[i - 1].time + frames[i - 1].duration) << "frame " << i;
        }
    }
}

} // namespace
