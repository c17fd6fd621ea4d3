/*
 * Runs the rotating save end to end, through savetest::SaveWhole or RotationTranscoder directly,
 * on sources the CLI makes, and judges the results with ffprobe and against the CLI's own turn.
 * The fixture's Save adds a callback that checks GetProgress after set-up and after each step. The
 * tests cover picture size and quality for each rotation, pixel aspect, and sound that is copied
 * or resampled. They also cover failures that must leave the folder as it was, and outputs that
 * are links, special files or the input itself.
 */
#include "transcode/RotationTranscoder.h"

#include "platform/media/EncoderRegistry.h"
#include "tests/support/TestSupport.h"
#include "tests/transcode/SaveTestSupport.h"
#include "transcode/H264ClassFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::Fixture;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using savetest::Psnr;
using savetest::ProbeNumber;
using savetest::ProbeValue;

class RotationTranscoderTest : public savetest::RegisteredEncoderTest {
protected:
    // The callback gets the transcoder, the last step's result, and whether set-up has just run.
    // Progress must be 0 after set-up and must never go down from one step to the next.
    static HRESULT Save(const std::string& input, const std::string& output, int rotation)
    {
        // `last` is captured by reference, so it carries the previous step's progress from one
        // callback to the next.
        uint32_t last = 0;
        return savetest::SaveWhole(input, output, rotation,
                                   [&](const RotationTranscoder& transcoder, HRESULT hr, bool setUp) {
            const uint32_t progress = transcoder.GetProgress();
            if (setUp) {
                EXPECT_EQ(0u, progress);
                return;
            }
            // Per mille of the video's position: 1 to 999 while writing, 1000
            // only once finished.
            EXPECT_GE(progress, last);
            // Reaching 1000 is accepted only together with a successful result. A step that fails
            // while reporting 1000 fails this check, and so does 0 after set-up.
            EXPECT_TRUE(progress >= 1 && (progress <= 999 || (progress == 1000 && SUCCEEDED(hr)))) << progress;
            last = progress;
        });
    }
};

// With no sound, the arguments are only the test pattern and the video encoder. A sound source
// adds its input plus AAC at 128 kbit/s and -shortest, so both streams end together.
std::string Clip(const std::string& name, const std::string& size, const std::string& audio,
                 const std::string& extra = "", int seconds = 2)
{
    std::string args = "-f lavfi -i testsrc2=size=" + size +
                       ":rate=25:duration=" + std::to_string(seconds) + " ";
    if (!audio.empty()) {
        args += "-f lavfi -i " + audio + " ";
    }
    args += extra + " -c:v libx264 -preset ultrafast -crf 12";
    if (!audio.empty()) {
        args += " -c:a aac -b:a 128k -shortest";
    }
    return Fixture(name, args);
}

// High-definition pictures made and tagged as BT.709, as cameras make them;
// the test pattern's saturated colours then stay inside the RGB cube.
std::string HdClip(const std::string& name, const std::string& size)
{
    // One second of pictures with no sound.
    return Clip(name, size, "",
                "-vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p -colorspace bt709 "
                "-color_primaries bt709 -color_trc bt709",
                1);
}

std::string StereoClip()
{
    // 44.1 kHz stereo AAC: the sound test expects this kind to be copied at its own rate, not
    // resampled to 48 kHz.
    return Clip("saving_320x240_44k_stereo.mp4", "320x240",
                "sine=frequency=440:sample_rate=44100:duration=2", "-ac 2 -pix_fmt yuv420p");
}

// reference is the filter chain the CLI applies to the source before the PSNR comparison. minPsnr
// is the lowest average accepted.
struct SaveCase {
    const char* name;
    std::string source;
    int rotation;
    std::string reference; // the CLI's own turn of the source (and scale or crop)
    int width;
    int height;
    double minPsnr;
};

// The checks every save must pass: the turned size, the picture against the
// CLI's turn, frame count and duration, and the time stamps' offset.
void ExpectFaithfulSave(const SaveCase& c, const std::string& out)
{
    EXPECT_EQ(c.width, ProbeNumber(out, "v:0", "width"));
    EXPECT_EQ(c.height, ProbeNumber(out, "v:0", "height"));
    EXPECT_GE(Psnr(out, c.source, c.reference), c.minPsnr);
    const double frameSeconds = 1.0 / 25;
    // Frame counts may differ by one frame.
    EXPECT_NEAR(ProbeNumber(c.source, "v:0", "nb_read_frames"), ProbeNumber(out, "v:0", "nb_read_frames"), 1);
    // Durations may differ by one frame at 25 fps (0.04 s) plus 1 ms for rounding.
    EXPECT_NEAR(ProbeNumber(c.source, "v:0", "duration"), ProbeNumber(out, "v:0", "duration"),
                frameSeconds + 1e-3);
    // The save must keep the video's start offset to within one frame.
    EXPECT_NEAR(ProbeNumber(c.source, "v:0", "start_time"), ProbeNumber(out, "v:0", "start_time"),
                frameSeconds);
}

TEST_F(RotationTranscoderTest, everyRotationAndShape_matchesTheCliTurn)
{
    const std::string stereo = StereoClip();
    const std::string fullHd = HdClip("saving_1920x1080_bt709_1s.mp4", "1920x1080");
    const std::string hd = HdClip("saving_1280x720_bt709_1s.mp4", "1280x720");
    // Lossless RGB keeps the odd size (4:2:0 encoders round it to even).
    const std::string odd = Fixture("saving_321x241_rgb.mov",
                                    "-f lavfi -i testsrc2=size=322x242:rate=25:duration=2 "
                                    "-vf format=rgb24,crop=321:241:0:0 -c:v png");
    const std::string anamorphic =
        Clip("saving_720x576_16to11.mp4", "720x576", "", "-vf setsar=16/11 -pix_fmt yuv420p");
    // The anamorphic source is turned without being resampled to square pixels, so 720x576 becomes
    // 576x720. The next test checks its pixel aspect.
    const SaveCase cases[] = {
        {"quarter", stereo, 1, "transpose=1", 240, 320, 42},
        {"half", stereo, 2, "hflip,vflip", 320, 240, 42},
        {"threeQuarters", stereo, 3, "transpose=2", 240, 320, 42},
        // Portrait once turned, at full size.
        {"fullHdQuarter", fullHd, 1, "transpose=1", 1080, 1920, 42},
        {"fullHdHalf", fullHd, 2, "hflip,vflip", 1920, 1080, 42},
        {"hdThreeQuarters", hd, 3, "transpose=2", 720, 1280, 42},
        // The odd edge the rotator cannot place is cropped: one column short
        // on the left of the CLI's turn, one row short at the bottom.
        {"oddQuarter", odd, 1, "transpose=1,crop=240:320:1:0", 240, 320, 42},
        {"oddHalf", odd, 2, "hflip,vflip,crop=320:240:1:1", 320, 240, 42},
        {"oddThreeQuarters", odd, 3, "transpose=2,crop=240:320:0:1", 240, 320, 42},
        {"anamorphicQuarter", anamorphic, 1, "transpose=1", 576, 720, 42},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.source.empty());
        TempDir dir;
        const std::string out = dir.File("out.mp4");
        // Going through Save also runs the progress checks on every step.
        ASSERT_EQ(S_OK, Save(c.source, out, c.rotation));
        ExpectFaithfulSave(c, out);
    }
}

// A quarter turn swaps the width and height of each pixel, so 16:11 becomes 11:16. A half turn
// keeps 16:11.
TEST_F(RotationTranscoderTest, quarterTurn_invertsThePixelAspect)
{
    const std::string anamorphic =
        Clip("saving_720x576_16to11.mp4", "720x576", "", "-vf setsar=16/11 -pix_fmt yuv420p");
    TempDir dir;
    ASSERT_EQ(S_OK, Save(anamorphic, dir.File("quarter.mp4"), 3));
    EXPECT_EQ("11:16", ProbeValue(dir.File("quarter.mp4"), "v:0", "sample_aspect_ratio"));
    ASSERT_EQ(S_OK, Save(anamorphic, dir.File("half.mp4"), 2));
    EXPECT_EQ("16:11", ProbeValue(dir.File("half.mp4"), "v:0", "sample_aspect_ratio"));
}

TEST_F(RotationTranscoderTest, sound_passesOrIsResampledToStereo_withItsLengthAndOffset)
{
    struct SoundCase {
        const char* name;
        std::string source;
        int rate;
    };
    // "sound first" maps the sound as the file's first stream, ahead of the video. In the 90 s
    // case, setpts pushes the pictures 90 s later, and passthrough keeps those time stamps as they
    // are.
    const SoundCase cases[] = {
        {"44k stereo AAC is copied", StereoClip(), 44100},
        // Sound in other codecs goes through the audio processor to 48 kHz stereo AAC.
        {"22k mono MP3", Fixture("saving_22k_mono_mp3.mp4",
                                 "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i "
                                 "sine=frequency=300:sample_rate=22050:duration=2 -ac 1 -c:v libx264 "
                                 "-preset ultrafast -crf 12 -pix_fmt yuv420p -c:a libmp3lame -shortest"),
         48000},
        {"5.1 AC-3", Fixture("saving_48k_51_ac3.mp4",
                             "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i "
                             "sine=frequency=300:sample_rate=48000:duration=2 -ac 6 -c:v libx264 "
                             "-preset ultrafast -crf 12 -pix_fmt yuv420p -c:a ac3 -shortest"),
         48000},
        {"sound first", Fixture("saving_audio_first.mp4",
                                "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000:duration=2 -map 1:a -map 0:v "
                                "-ac 2 -c:v libx264 -preset ultrafast -crf 12 -c:a aac -shortest"),
         48000},
        // More sound packets before the first picture than the reader's queue
        // holds while the set-up reads that picture: none of them may be lost.
        {"sound 90 s ahead of the pictures",
         Fixture("saving_sound_90s_ahead.mp4",
                 "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -f lavfi -i "
                 "sine=frequency=440:sample_rate=48000:duration=92 -filter_complex '[0:v]setpts=PTS+90/TB[v]' "
                 "-map '[v]' -map 1:a -fps_mode passthrough -ac 2 -c:v libx264 -preset ultrafast -crf 12 "
                 "-pix_fmt yuv420p -c:a aac"),
         48000},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.source.empty());
        TempDir dir;
        const std::string out = dir.File("out.mp4");
        ASSERT_EQ(S_OK, Save(c.source, out, 1));
        EXPECT_EQ("aac", ProbeValue(out, "a:0", "codec_name"));
        EXPECT_EQ(c.rate, ProbeNumber(out, "a:0", "sample_rate"));
        EXPECT_EQ(2, ProbeNumber(out, "a:0", "channels"));
        // The sound's length must match within 50 ms.
        EXPECT_NEAR(ProbeNumber(c.source, "a:0", "duration"), ProbeNumber(out, "a:0", "duration"), 0.05);
        // An AAC frame holds 1024 samples: about 23.2 ms at 44.1 kHz and 21.3 ms at 48 kHz. Start
        // times may differ by one frame.
        const double audioFrame = 1024.0 / c.rate;
        EXPECT_NEAR(ProbeNumber(c.source, "a:0", "start_time"), ProbeNumber(out, "a:0", "start_time"),
                    audioFrame);
        EXPECT_NEAR(ProbeNumber(c.source, "v:0", "start_time"), ProbeNumber(out, "v:0", "start_time"),
                    audioFrame);
        // The quarter turn still happened: the 320x240 source comes out 240 wide.
        EXPECT_EQ(240, ProbeNumber(out, "v:0", "width"));
    }
}

TEST_F(RotationTranscoderTest, silentMovie_givesVideoOnlyMp4)
{
    const std::string silent = HdClip("saving_1280x720_bt709_1s.mp4", "1280x720");
    TempDir dir;
    const std::string out = dir.File("out.mp4");
    ASSERT_EQ(S_OK, Save(silent, out, 2));
    // A silent source gives no sound stream at all, so asking for the sound codec prints nothing.
    EXPECT_EQ("", ProbeValue(out, "a", "codec_name"));
    EXPECT_EQ("h264", ProbeValue(out, "v", "codec_name"));
}

TEST_F(RotationTranscoderTest, missingInput_failsWithoutMakingAnOutput)
{
    TempDir dir;
    // The folder must stay empty: no output and no temporary file is left behind.
    EXPECT_TRUE(FAILED(Save(dir.File("absent.mp4"), dir.File("out.mp4"), 1)));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(RotationTranscoderTest, movieWithoutVideo_isUnexpected)
{
    const std::string sound = Fixture("saving_sound_only.m4a",
                                      "-f lavfi -i sine=frequency=440:duration=1 -c:a aac");
    TempDir dir;
    // A file with sound but no video fails with exactly E_UNEXPECTED and writes nothing.
    EXPECT_EQ(E_UNEXPECTED, Save(sound, dir.File("out.mp4"), 1));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(RotationTranscoderTest, outputOntoTheInput_isRefusedHoweverSpelled)
{
    TempDir dir;
    const std::string input = dir.File("movie.mp4");
    std::filesystem::copy_file(StereoClip(), input);
    const std::string before = testsupport::ReadFile(input);
    std::filesystem::create_symlink(input, dir.File("link.mp4"));
    std::filesystem::create_hard_link(input, dir.File("hard.mp4"));
    // All four paths reach the same file: the input itself, a symbolic link, a hard link, and a
    // path through ".".
    const std::string spellings[] = {input, dir.File("link.mp4"), dir.File("hard.mp4"),
                                     (dir.path() / "." / "movie.mp4").string()};
    for (const std::string& output : spellings) {
        SCOPED_TRACE(output);
        EXPECT_TRUE(FAILED(Save(input, output, 1)));
        // The input must be unchanged after every refused attempt.
        EXPECT_EQ(before, testsupport::ReadFile(input));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.mp4")));
    // Only movie.mp4, link.mp4 and hard.mp4 remain: no temporary file, and the link is not
    // replaced.
    EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));
}

TEST_F(RotationTranscoderTest, unwritableOutputFolder_failsTheSetUp)
{
    TempDir dir;
    const std::filesystem::path folder = testsupport::UnwritableFolder(dir);
    EXPECT_TRUE(FAILED(Save(StereoClip(), (folder / "out.mp4").string(), 1)));
    // Owner rights are given back to "locked" so the folder can be listed; nothing may have been
    // created inside it.
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "locked"));
}

TEST_F(RotationTranscoderTest, cancelledHalfWay_leavesNoFileAndTheExistingOutputUntouched)
{
    TempDir dir;
    const std::string output = dir.File("existing.mp4");
    {
        std::ofstream(output) << "precious";
    }
    {
        // The transcoder is driven directly: Initialize, then ProcessSample once per step.
        TranscodeJob job;
        job.inputPath = StereoClip();
        job.outputPath = output;
        job.rotation = 3;
        RotationTranscoder transcoder(&job);
        ASSERT_EQ(S_OK, transcoder.Initialize());
        EXPECT_EQ(0u, transcoder.GetProgress());
        // The loop runs at most 40 steps and stops at 40% progress, so the job is still unfinished
        // when the transcoder is destroyed.
        for (int i = 0; i < 40 && transcoder.GetProgress() < 400; ++i) {
            ASSERT_EQ(S_OK, transcoder.ProcessSample());
        }
        EXPECT_GE(transcoder.GetProgress(), 1u);
        EXPECT_LE(transcoder.GetProgress(), 999u);
        // Destroyed here, before finishing: what a cancelled job does.
    }
    EXPECT_EQ("precious", testsupport::ReadFile(output));
    // Only existing.mp4 remains: the unfinished output is removed and the old file is not
    // replaced.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));
}

// A video stream that opens but decodes no picture: every picture slice is
// taken out, the container, the stream's set-up and its packets stay. (Bytes
// overwritten with noise can still parse as a slice the decoder conceals into
// a picture.)
std::string UndecodableVideoClip()
{
    const std::string source = Clip("saving_undecodable_source.mp4", "320x240",
                                    "sine=frequency=440:sample_rate=48000:duration=2", "-ac 2 -pix_fmt yuv420p");
    // NAL unit types 1 and 5 are H.264's coded slices of ordinary and IDR pictures. Removing them
    // leaves parameter sets and other units, but no picture data.
    return Fixture("saving_no_picture_slices.mp4",
                   "-i " + ShellQuote(source) + " -c copy -bsf:v 'filter_units=remove_types=1|5'");
}

TEST_F(RotationTranscoderTest, videoThatDecodesNoPicture_failsAndLeavesNothing)
{
    TempDir dir;
    const std::string existing = dir.File("existing.mp4");
    std::ofstream(existing) << "precious";
    // The save must fail both to a new name and over an existing file.
    EXPECT_TRUE(FAILED(Save(UndecodableVideoClip(), dir.File("out.mp4"), 1)));
    EXPECT_TRUE(FAILED(Save(UndecodableVideoClip(), existing, 1)));
    EXPECT_EQ("precious", testsupport::ReadFile(existing));
    // The existing file keeps its contents and stays the only entry: no partial output is left.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));
}

TEST_F(RotationTranscoderTest, specialFileAtTheOutput_isRefusedAndLeftAlone)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe.mp4");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    std::filesystem::create_directory(dir.File("folder.mp4"));
    // The three outputs are a character device, a FIFO and a directory. Each must be refused.
    for (const std::string& output : {std::string("/dev/null"), fifo, dir.File("folder.mp4")}) {
        SCOPED_TRACE(output);
        const auto before = std::filesystem::symlink_status(output).type();
        EXPECT_TRUE(FAILED(Save(StereoClip(), output, 1)));
        // The entry's type must not change. The save must not replace it with a regular file or
        // remove it.
        EXPECT_EQ(before, std::filesystem::symlink_status(output).type());
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder.mp4")));
    // Only pipe.mp4 and folder.mp4 remain.
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));
}

TEST_F(RotationTranscoderTest, outputThroughALink_writesTheTargetKeepingItsMode)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    const std::string target = dir.File("real/turned.mp4");
    std::ofstream(target) << "old";
    std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read);
    const std::string link = dir.File("link.mp4");
    std::filesystem::create_symlink(target, link);
    // The save writes through the link to the file it points at.
    ASSERT_EQ(S_OK, Save(StereoClip(), link, 1));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(240, ProbeNumber(target, "v:0", "width"));
    // The target keeps its 0640 mode rather than taking that of a freshly made file.
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read,
              std::filesystem::status(target).permissions());
    // The target's folder holds only the target, with no temporary file left beside it.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path() / "real"),
                               std::filesystem::directory_iterator()));
}

} // namespace
