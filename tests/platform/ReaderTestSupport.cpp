/*
 * Builds the fixture movies the reader tests open and the helpers that read them back. Each
 * fixture function passes testsupport::Fixture a file name and an ffmpeg argument string of lavfi
 * test inputs and encoder options, and returns the string Fixture gives back. The shared source
 * strings end at "duration=", so every caller appends its own length in seconds. Open, SetOutput
 * and ReadAll wrap a SourceReader so tests can open a file, choose a decoded output type and drain
 * samples into Read records. Psnr compares decoded bytes, and Probe gets reference values from
 * ffprobe.
 */
#include "tests/platform/ReaderTestSupport.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace readertest {

namespace {
// Each caller appends the length and then a space before more options. For example, kPicture + "2
// " gives a two-second 320x240 test pattern at 25 fps.
const std::string kPicture = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=";
// A 440 Hz tone at 48 kHz. The channel count comes from each caller's own options, such as -ac 2
// or the 5.1 aformat filter.
const std::string kStereo48k = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=";
// Starts with a space so it can follow a duration directly. yuv420p gives 4:2:0 pictures.
const std::string kFastH264 = " -c:v libx264 -preset veryfast -pix_fmt yuv420p";
} // namespace

// -bf 2 allows B-frames, so decode order differs from display order. -g 25 puts a key frame every
// 25 pictures, which is once a second at 25 fps.
std::string H264AacMp4()
{
    return testsupport::Fixture("h264_aac_320x240.mp4",
                                kPicture + "2 " + kStereo48k + "2" + kFastH264 +
                                    " -bf 2 -g 25 -c:a aac -ac 2 -b:a 96k");
}

std::string H264PcmMov()
{
    return testsupport::Fixture("h264_pcm.mov",
                                kPicture + "1 " + kStereo48k + "1" + kFastH264 + " -c:a pcm_s16le -ac 2");
}

// Uses its own 300 Hz tone at 44.1 kHz. MPEG-4 video is encoded at the fixed quantiser 3 rather
// than a bitrate.
std::string Mpeg4Mp3Avi()
{
    return testsupport::Fixture(
        "mpeg4_mp3.avi", kPicture + "1 -f lavfi -i sine=frequency=300:sample_rate=44100:duration=1"
                                    " -c:v mpeg4 -q:v 3 -c:a libmp3lame -ac 2 -b:a 128k");
}

std::string Wmv2Wma2Wmv()
{
    return testsupport::Fixture(
        "wmv2_wma2.wmv", kPicture + "1 -f lavfi -i sine=frequency=300:sample_rate=44100:duration=1"
                                    " -c:v wmv2 -b:v 1M -c:a wmav2 -ac 2 -b:a 128k");
}

// Uses its own 176x144 source at 15 fps instead of kPicture, because that is one of the standard
// H.263 picture sizes. Audio is a single 22.05 kHz channel.
std::string H263Aac3gp()
{
    return testsupport::Fixture(
        "h263_aac.3gp", "-f lavfi -i testsrc2=size=176x144:rate=15:duration=1"
                        " -f lavfi -i sine=frequency=300:sample_rate=22050:duration=1"
                        " -c:v h263 -q:v 4 -c:a aac -ac 1 -b:a 32k");
}

// -deadline realtime and -cpu-used 8 make the VP9 encoder work fast enough for a test fixture.
std::string Vp9OpusWebm()
{
    return testsupport::Fixture("vp9_opus.webm",
                                kPicture + "1 " + kStereo48k + "1" +
                                    " -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 500k"
                                    " -c:a libopus -ac 2");
}

// Uses testsrc at an odd size. yuv444p keeps chroma at full size, so 641x359 needs no rounding to
// an even size.
std::string Odd641x359Mp4()
{
    return testsupport::Fixture("odd_641x359.mp4",
                                "-f lavfi -i testsrc=size=641x359:rate=25:duration=1"
                                " -c:v libx264 -preset veryfast -pix_fmt yuv444p");
}

// 0.4 s at 25 fps is ten frames. setsar tags a 16:11 sample aspect ratio without changing the
// pixel count.
std::string Anamorphic720x576Mp4()
{
    return testsupport::Fixture("par_16_11_720x576.mp4",
                                "-f lavfi -i testsrc2=size=720x576:rate=25:duration=0.4"
                                " -vf setsar=16/11" + kFastH264);
}

// -map 1:a before -map 0:v writes the tone as stream 0 and the picture as stream 1.
std::string AudioFirstMp4()
{
    return testsupport::Fixture("audio_first.mp4", kPicture + "1 " + kStereo48k + "1" +
                                                       " -map 1:a -map 0:v" + kFastH264 +
                                                       " -c:a aac -ac 2");
}

std::string VideoOnlyMp4()
{
    return testsupport::Fixture("video_only.mp4", kPicture + "1" + kFastH264);
}

std::string AudioOnlyM4a()
{
    return testsupport::Fixture("audio_only.m4a", kStereo48k + "1 -c:a aac -ac 2");
}

std::string Mono44kMp4()
{
    return testsupport::Fixture("mono_44k.mp4",
                                kPicture + "1 -f lavfi -i sine=frequency=500:sample_rate=44100:duration=1" +
                                    kFastH264 + " -c:a aac -ac 1");
}

// aformat converts the one-channel tone to a six-channel 5.1 layout before AAC encoding.
std::string Surround51Mp4()
{
    return testsupport::Fixture("surround_51.mp4",
                                kPicture + "1 " + kStereo48k + "1" + kFastH264 +
                                    " -c:a aac -af aformat=channel_layouts=5.1");
}

// 0.2 s at 25 fps is five 1280x720 frames, with no colour tags.
std::string Hd720Mp4()
{
    return testsupport::Fixture("hd_1280x720.mp4",
                                "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=0.2" + kFastH264);
}

// Tags the stream's matrix, primaries and transfer as BT.709.
std::string Bt709TaggedMp4()
{
    return testsupport::Fixture("bt709_tagged.mp4", kPicture + "0.4" + kFastH264 +
                                                        " -colorspace bt709 -color_primaries bt709"
                                                        " -color_trc bt709");
}

// yuvj420p is the full-range 4:2:0 format, so the stream is marked full range.
std::string FullRangeMp4()
{
    return testsupport::Fixture("full_range.mp4", kPicture +
                                                      "0.4 -c:v libx264 -preset veryfast -pix_fmt yuvj420p");
}

std::string FourStreamsMkv()
{
    // The fixture folder comes from PIVORA_FIXTURE_DIR when it is set. Otherwise it is "fixtures",
    // relative to the working directory.
    const char* folder = std::getenv("PIVORA_FIXTURE_DIR");
    const std::string folderPath = folder != nullptr ? folder : "fixtures";
    const std::string subtitles = folderPath + "/one_line.srt";
    // The subtitle file is written only when it is absent, so later runs reuse it.
    if (!std::filesystem::exists(subtitles)) {
        // Written under a unique name and renamed: tests in other processes may
        // be reading it at the same moment.
        std::filesystem::create_directories(folderPath);
        // The process id makes the partial name unique to each writer process.
        const std::string partial = subtitles + ".part" + std::to_string(::getpid());
        {
            // The inner scope closes the stream before the rename, so the text is on disk when the
            // file appears under its final name.
            std::ofstream out(partial);
            out << "1\n00:00:00,000 --> 00:00:00,500\nHello\n";
        }
        // If another process renamed its copy first, this rename replaces it with identical text.
        std::filesystem::rename(partial, subtitles);
    }
    // Inputs are 0 picture, 1 tone and 2 subtitles. The maps give streams audio, video, the same
    // video again, then subtitles, matching the order promised in the header.
    return testsupport::Fixture("audio_video_video_subtitles.mkv",
                                kPicture + "1 " + kStereo48k + "1 -i " + testsupport::ShellQuote(subtitles) +
                                    " -map 1:a -map 0:v -map 0:v -map 2:s" + kFastH264 +
                                    " -c:a aac -ac 2 -c:s srt");
}

// A failed open is recorded as a non-fatal test failure. The caller still receives whatever
// pointer the call left, so it should check the pointer before use.
std::shared_ptr<SourceReader> Open(const std::string& path)
{
    std::shared_ptr<SourceReader> reader;
    const HRESULT hr = MFCreateSourceReaderFromURL(path, nullptr, &reader);
    EXPECT_EQ(hr, S_OK) << path;
    return reader;
}

// The type carries only the major type and subtype, so the reader must fill in every other
// attribute itself.
HRESULT SetOutput(SourceReader& reader, uint32_t stream, const GUID& major, const GUID& subtype)
{
    MediaType type;
    type.SetGUID(MF_MT_MAJOR_TYPE, major);
    type.SetGUID(MF_MT_SUBTYPE, subtype);
    return reader.SetCurrentMediaType(stream, type);
}

std::vector<Read> ReadAll(SourceReader& reader, uint32_t stream, bool keepData, size_t limit)
{
    // This is a hard cap, so a reader that never reports end of stream cannot loop forever.
    constexpr size_t kMostReads = 100000;
    std::vector<Read> reads;
    // One stream, or every selected one.
    size_t open = 1;
    // For any-stream reads, selected streams are counted by probing indices until
    // GetStreamSelection fails. The loop then waits for one end-of-stream read per counted stream.
    if (stream == MF_SOURCE_READER_ANY_STREAM) {
        open = 0;
        bool selected = false;
        for (uint32_t i = 0; SUCCEEDED(reader.GetStreamSelection(i, &selected)); ++i) {
            open += selected ? 1 : 0;
        }
    }
    // With the default limit of SIZE_MAX, std::min gives 100000.
    while (open > 0 && reads.size() < std::min(limit, kMostReads)) {
        Read read;
        std::shared_ptr<MediaSample> sample;
        const HRESULT hr = reader.ReadSample(stream, 0, &read.stream, &read.flags, &read.time, &sample);
        if (FAILED(hr)) {
            ADD_FAILURE() << "ReadSample failed: 0x" << std::hex << hr;
            break;
        }
        // An end-of-stream read must carry no sample. Once every counted stream has ended, open
        // reaches zero and the loop stops.
        if ((read.flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
            EXPECT_EQ(sample, nullptr);
            --open;
        } else if (sample) {
            int64_t time = 0;
            EXPECT_EQ(sample->GetSampleTime(&time), S_OK);
            // The sample's own time must equal the timestamp ReadSample reported.
            EXPECT_EQ(time, read.time);
            sample->GetSampleDuration(&read.duration);
            uint32_t count = 0;
            sample->GetBufferCount(&count);
            EXPECT_EQ(count, 1u);
            std::shared_ptr<MediaBuffer> buffer;
            if (SUCCEEDED(sample->GetBufferByIndex(0, &buffer))) {
                read.pitch = buffer->GetPitch();
                if (keepData) {
                    uint8_t* data = nullptr;
                    uint32_t length = 0;
                    // Lock reports the current length, and exactly that many bytes are copied.
                    buffer->Lock(&data, nullptr, &length);
                    read.data.assign(data, data + length);
                    buffer->Unlock();
                } else {
                    // Without keepData, only the length is kept, as a zero-filled vector of that
                    // size, which avoids copying the frame bytes.
                    read.data.resize(buffer->GetCurrentLength());
                }
            }
        } else {
            ADD_FAILURE() << "a read with neither sample nor end of stream, flags " << read.flags;
        }
        // Every read is kept, including end-of-stream ones.
        reads.push_back(std::move(read));
    }
    // Reaching the cap counts as a failure. Stopping at a smaller limit does not.
    EXPECT_LT(reads.size(), kMostReads) << "reading did not end";
    return reads;
}

// Sums squared byte differences, takes their mean and returns 10·log10(255²/mean). For example, if
// every byte differs by 1, the mean is 1 and the result is about 48.13 dB. Identical inputs, and a
// size of 0, return +inf before any division.
double Psnr(const uint8_t* a, const uint8_t* b, size_t size)
{
    double squared = 0;
    for (size_t i = 0; i < size; ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squared += d * d;
    }
    if (squared == 0) {
        return std::numeric_limits<double>::infinity();
    }
    const double mean = squared / static_cast<double>(size);
    return 10.0 * std::log10(255.0 * 255.0 / mean);
}

std::vector<double> Probe(const std::string& path, const std::string& stream, const std::string& entry)
{
    std::string output;
    // An empty stream selector leaves out -select_streams, so ffprobe reports every stream.
    const std::string select = stream.empty() ? "" : " -select_streams " + stream;
    // csv=p=0 prints values without the section name, one line per frame or stream.
    const int status = testsupport::RunCommand("ffprobe -v error" + select +
                                                   " -show_entries " + entry + " -of csv=p=0 " +
                                                   testsupport::ShellQuote(path),
                                               &output);
    EXPECT_EQ(status, 0) << output;
    std::vector<double> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Empty lines and ffprobe's "N/A" are skipped, so the result can be shorter than the
        // number of frames. std::stod throws on any other non-numeric line.
        if (!line.empty() && line != "N/A") {
            values.push_back(std::stod(line));
        }
    }
    return values;
}

} // namespace readertest
