/*
 * Tests the FFmpeg helpers the media code relies on. ChooseYuvColour turns a picture's colour
 * tags, pixel format and height into a Media Foundation matrix and range, and AVColorSpaceFor and
 * AVColorRangeFor turn that choice back into tags. AVCheck and HResultFromAVError carry an FFmpeg
 * error inside an HRESULT, and AVErrorFromHResult gets it back. AVCheck logs a failure to
 * Pivora/log.txt under XDG_STATE_HOME. The owning pointer types are built and dropped for a leak
 * checker to judge.
 */
#include "platform/media/AVUtils.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The cases set the rule. An untagged picture gets BT601 below 720 lines and BT709 from 720 lines
// up. An explicit tag beats the height, so BT709 at 240 lines and BT470BG at 1080 lines. An
// untagged range means 16–235, except for the full-range YUVJ format, which gives 0–255.
TEST(AVUtilsTest, ColourRuleUsesTagsThenHeight)
{
    struct Case {
        AVColorSpace colorspace;
        AVColorRange range;
        AVPixelFormat format;
        int height;
        MFVideoTransferMatrix matrix;
        MFNominalRange nominal;
    };
    const Case cases[] = {
        {AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 719,
         MFVideoTransferMatrix_BT601, MFNominalRange_16_235},
        {AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 720,
         MFVideoTransferMatrix_BT709, MFNominalRange_16_235},
        {AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P, 240, MFVideoTransferMatrix_BT709,
         MFNominalRange_16_235},
        {AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, AV_PIX_FMT_YUV420P, 1080,
         MFVideoTransferMatrix_BT601, MFNominalRange_0_255},
        {AVCOL_SPC_SMPTE170M, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 1080,
         MFVideoTransferMatrix_BT601, MFNominalRange_16_235},
        {AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUVJ420P, 480,
         MFVideoTransferMatrix_BT601, MFNominalRange_0_255},
        {AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P10LE, 2160,
         MFVideoTransferMatrix_BT2020_10, MFNominalRange_16_235},
    };
    for (const Case& c : cases) {
        const YuvColour colour = ChooseYuvColour(c.colorspace, c.range, c.format, c.height);
        // The streamed tag, height and format name the failing case, since the loop itself gives
        // no label.
        EXPECT_EQ(colour.matrix, c.matrix) << c.colorspace << " " << c.height;
        EXPECT_EQ(colour.range, c.nominal) << c.range << " " << c.format;
        // Tagging an encoded picture with the choice gives the same choice back.
        const YuvColour back = ChooseYuvColour(AVColorSpaceFor(colour.matrix),
                                               AVColorRangeFor(colour.range), AV_PIX_FMT_YUV420P,
                                               c.height);
        EXPECT_EQ(back.matrix, colour.matrix);
        EXPECT_EQ(back.range, colour.range);
    }
    // Both sides are pointers to swscale's coefficient tables, so this checks that the matching
    // table is handed out.
    EXPECT_EQ(SwsCoefficients(MFVideoTransferMatrix_BT709), sws_getCoefficients(SWS_CS_ITU709));
    EXPECT_EQ(SwsCoefficients(MFVideoTransferMatrix_BT601), sws_getCoefficients(SWS_CS_ITU601));
}

// A damaged file's colour number outside the enum is taken as untagged.
TEST(AVUtilsTest, OutOfRangeColourTagsCountAsUntagged)
{
    // Works on the frame overload, which reads tags, format and height from the AVFrame itself.
    AVFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->height = 1080;
    for (int stored : {static_cast<int>(AVCOL_SPC_NB), 1000, -3}) {
        // memcpy stores a raw int in the enum fields, so values outside the enum can be planted
        // without a cast. AVCOL_SPC_NB is one past the last valid value.
        std::memcpy(&frame->colorspace, &stored, sizeof(stored));
        std::memcpy(&frame->color_range, &stored, sizeof(stored));
        const YuvColour colour = ChooseYuvColour(*frame);
        // Untagged at 1080 lines, the height rule gives BT709 and the range falls back to 16–235.
        EXPECT_EQ(colour.matrix, MFVideoTransferMatrix_BT709) << stored;
        EXPECT_EQ(colour.range, MFNominalRange_16_235) << stored;
    }
    const int bt709 = AVCOL_SPC_BT709;
    std::memcpy(&frame->colorspace, &bt709, sizeof(bt709));
    // With a valid BT709 tag, 240 lines still yields BT709, so the tag is read and not ignored.
    frame->height = 240;
    EXPECT_EQ(ChooseYuvColour(*frame).matrix, MFVideoTransferMatrix_BT709);
}

TEST(AVUtilsTest, FailureKeepsFFmpegCodeAndLogsItsTextOnce)
{
    testsupport::TempDir dir;
    // The log goes to a fresh temporary state directory, so the whole file can be compared below.
    setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    const HRESULT hr = AVCheck(AVERROR_INVALIDDATA, "avformat_open_input");
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(AVErrorFromHResult(hr), AVERROR_INVALIDDATA);
    // Zero and positive returns count as success and log nothing; the single log line below proves
    // it.
    EXPECT_EQ(AVCheck(0, "x"), S_OK);
    EXPECT_EQ(AVCheck(5, "x"), S_OK);
    const std::string log = testsupport::ReadFile(dir.File("Pivora/log.txt"));
    // The log opens with a UTF-8 byte-order mark, then the failing call's name, FFmpeg's text for
    // the code and the code itself.
    EXPECT_EQ(log, "\xEF\xBB\xBF" "FFmpeg avformat_open_input failed: Invalid data found when "
                   "processing input (" + std::to_string(AVERROR_INVALIDDATA) + ")\n");
}

// FFmpeg's codes arrive as HRESULTs of their own, never as the raw negative
// number, and the FFmpeg code comes back out unchanged.
TEST(AVUtilsTest, FFmpegCodesBecomeHResultsAndComeBack)
{
    const struct {
        int averror;
        // S_OK marks cases where only the general rules below are checked, not one exact HRESULT.
        HRESULT expected; // S_OK: any failure HRESULT that is not the raw code
    } cases[] = {
        {AVERROR_EXIT, E_ABORT},
        {AVERROR(ENOMEM), E_OUTOFMEMORY},
        {AVERROR(EINVAL), E_INVALIDARG},
        {AVERROR(EACCES), E_ACCESSDENIED},
        {AVERROR(ENOENT), S_OK},
        {AVERROR(EIO), S_OK},
        {AVERROR_INVALIDDATA, S_OK},
        {AVERROR_EOF, S_OK},
        {AVERROR_DECODER_NOT_FOUND, S_OK},
        {AVERROR_HTTP_SERVER_ERROR, S_OK},
        {AVERROR_EXPERIMENTAL, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AVErrorText(c.averror));
        const HRESULT hr = HResultFromAVError(c.averror);
        EXPECT_TRUE(FAILED(hr));
        // The result must not be the raw negative code, and E_FAIL is kept for codes FFmpeg does
        // not name.
        EXPECT_NE(hr, c.averror);
        EXPECT_NE(hr, E_FAIL);
        if (c.expected != S_OK) {
            EXPECT_EQ(hr, c.expected);
        }
        // Every case must round-trip back to the same FFmpeg code.
        EXPECT_EQ(AVErrorFromHResult(hr), c.averror);
    }
    // Distinct codes stay distinct.
    EXPECT_NE(HResultFromAVError(AVERROR(ENOENT)), HResultFromAVError(AVERROR(EIO)));
    EXPECT_NE(HResultFromAVError(AVERROR_INVALIDDATA), HResultFromAVError(AVERROR_EOF));
    // What FFmpeg does not name, and what is no FFmpeg code at all.
    EXPECT_EQ(HResultFromAVError(-0x12345678), E_FAIL);
    EXPECT_EQ(HResultFromAVError(0), E_FAIL);
    // An HRESULT never made from an FFmpeg code reads back as AVERROR_UNKNOWN and as errno 0,
    // while an errno wrapped by HResultFromErrno comes back unchanged.
    EXPECT_EQ(AVErrorFromHResult(MF_E_INVALIDMEDIATYPE), AVERROR_UNKNOWN);
    EXPECT_EQ(ErrnoFromHResult(MF_E_INVALIDMEDIATYPE), 0);
    EXPECT_EQ(ErrnoFromHResult(HResultFromErrno(ENOSPC)), ENOSPC);
}

TEST(AVUtilsTest, DeletersFreeWhatTheyOwn)
{
    // Run under AddressSanitizer: a leak or double free here fails the test.
    AVFramePtr frame(av_frame_alloc());
    ASSERT_TRUE(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 48;
    // Real buffers are allocated, so the frame deleter has pixel data to free as well as the
    // frame.
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    AVPacketPtr packet(av_packet_alloc());
    ASSERT_TRUE(packet);
    ASSERT_GE(av_new_packet(packet.get(), 100), 0);
    AVCodecContextPtr codec(avcodec_alloc_context3(nullptr));
    ASSERT_TRUE(codec);
    // A 64×48 YUV420P to BGRA scaler at the same size, only so there is a context to configure and
    // free.
    SwsContextPtr sws(sws_getContext(64, 48, AV_PIX_FMT_YUV420P, 64, 48, AV_PIX_FMT_BGRA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr));
    ASSERT_TRUE(sws);
    EXPECT_EQ(SetSwsColour(sws.get(), YuvColour{}, true), S_OK);
    SwrContextPtr swr(swr_alloc());
    ASSERT_TRUE(swr);
    // No file or I/O is opened on this context, so it is freed with nothing attached.
    AVFormatOutputPtr output(avformat_alloc_context());
    ASSERT_TRUE(output);
}

} // namespace
