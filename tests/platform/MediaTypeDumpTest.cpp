/*
 * Tests WriteMediaTypeToLog, which writes a media type's attributes to Pivora/log.txt under
 * XDG_STATE_HOME, one line each as tab, attribute name, tab, value. Known GUIDs are named from
 * kMediaGuidNames; other GUIDs are written in braced hex. Size and ratio keys are formatted by
 * LogSpecialAttribute, and aperture blobs by LogDisplayArea, which also appear as direct calls
 * here. A display area that fails to format ends the dump with its error.
 */
#include "platform/media/MediaGuids.h"
#include "platform/media/MediaType.h"
#include "platform/media/MediaTypeDump.h"
#include "platform/media/VideoArea.h"
#include "util/Utils.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

class MediaTypeDumpTest : public ::testing::Test {
protected:
    // Each test logs into its own temporary state directory.
    void SetUp() override { setenv("XDG_STATE_HOME", dir_.path().c_str(), 1); }
    // The log without its byte-order mark.
    std::string Log() const
    {
        const std::string text = testsupport::ReadFile(dir_.File("Pivora/log.txt"));
        // rfind at position 0 is a starts-with test; the mark is three bytes long.
        return text.rfind(kByteOrderMark, 0) == 0 ? text.substr(3) : text;
    }

    testsupport::TempDir dir_;
};

// Packs an MFVideoArea into the raw bytes an aperture attribute holds. fractionX 32768 with valueX
// 0 is logged as 0.500000.
std::vector<uint8_t> AreaBlob(uint16_t fractionX, int16_t valueX, int32_t width, int32_t height)
{
    MFVideoArea area {};
    area.OffsetX = MFOffset {fractionX, valueX};
    area.Area = SIZE {width, height};
    std::vector<uint8_t> blob(sizeof(area));
    std::memcpy(blob.data(), &area, sizeof(area));
    return blob;
}

// Absent from the name table, so it is always logged in braced hex form.
constexpr GUID kUnnamed = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TEST_F(MediaTypeDumpTest, OneLinePerAttributeInItsFormat)
{
    struct Case {
        const char* label;
        std::function<void(MediaType&)> fill;
        std::string log;
        HRESULT result;
    };
    // The result is S_OK where every attribute is a pair or display area, and S_FALSE in cases
    // that also hold attributes LogSpecialAttribute does not format itself, matching its S_FALSE
    // for the subtype below.
    const Case cases[] = {
        {"empty", [](MediaType&) {}, "Empty media type.\n", S_OK},
        {"pairs",
         [](MediaType& t) {
             MFSetAttributeRatio(t, MF_MT_FRAME_RATE, 25, 1);
             MFSetAttributeRatio(t, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
             MFSetAttributeSize(t, MF_MT_FRAME_SIZE, 1920, 1080);
         },
         "\tMF_MT_FRAME_RATE\t25 x 1\n\tMF_MT_PIXEL_ASPECT_RATIO\t1 x 1\n\tMF_MT_FRAME_SIZE\t1920 x 1080\n",
         S_OK},
        {"guids",
         [](MediaType& t) {
             t.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
             t.SetGUID(MF_MT_SUBTYPE, MFVideoFormat_NV12);
             t.SetGUID(MF_MT_AM_FORMAT_TYPE, kUnnamed);
         },
         "\tMF_MT_MAJOR_TYPE\tMFMediaType_Video\n\tMF_MT_SUBTYPE\tMFVideoFormat_NV12\n"
         "\tMF_MT_AM_FORMAT_TYPE\t{12345678-9ABC-DEF0-0123-456789ABCDEF}\n",
         S_FALSE},
        {"numbers",
         [](MediaType& t) {
             // The stride is logged signed, so 4294967295 appears as -1.
             t.SetUINT32(MF_MT_DEFAULT_STRIDE, 4294967295u);
             // 30 in the high half and 1 in the low half logs as "30 x 1", because this key is a
             // ratio.
             t.SetUINT64(MF_MT_FRAME_RATE_RANGE_MAX, (uint64_t {30} << 32) | 1);
             t.SetUINT64(MF_MT_AVG_BIT_ERROR_RATE, 12345678901ull);
             t.SetDouble(MF_MT_AUDIO_FLOAT_SAMPLES_PER_SECOND, 0.5);
         },
         "\tMF_MT_DEFAULT_STRIDE\t-1\n\tMF_MT_FRAME_RATE_RANGE_MAX\t30 x 1\n"
         "\tMF_MT_AVG_BIT_ERROR_RATE\t12345678901\n\tMF_MT_AUDIO_FLOAT_SAMPLES_PER_SECOND\t0.500000\n",
         S_FALSE},
        {"text, blob, object and unnamed key",
         [](MediaType& t) {
             // Percent signs must appear literally, so the text is not used as a format string.
             t.SetString(MF_MT_USER_DATA, "100% sure %s");
             const uint8_t bytes[] = {1, 2, 3};
             t.SetBlob(MF_MT_MPEG_SEQUENCE_HEADER, bytes, sizeof(bytes));
             t.SetUnknown(MF_MT_WRAPPED_TYPE, std::make_shared<int>(1));
             t.SetUINT32(kUnnamed, 7);
         },
         "\tMF_MT_USER_DATA\t100% sure %s\n\tMF_MT_MPEG_SEQUENCE_HEADER\t<<byte array>>\n"
         "\tMF_MT_WRAPPED_TYPE\tIUnknown\n\t{12345678-9ABC-DEF0-0123-456789ABCDEF}\t7\n",
         S_FALSE},
        {"display area",
         [](MediaType& t) {
             const auto blob = AreaBlob(32768, 0, 720, 480);
             t.SetBlob(MF_MT_GEOMETRIC_APERTURE, blob.data(), static_cast<uint32_t>(blob.size()));
         },
         "\tMF_MT_GEOMETRIC_APERTURE\t(0.500000,0.000000) (720,480)\n", S_OK},
        {"short display area ends the dump",
         [](MediaType& t) {
             t.SetUINT32(MF_MT_INTERLACE_MODE, 2);
             const uint8_t eight[8] = {};
             // Eight bytes is too small for an MFVideoArea, so the dump stops after the name and a
             // tab. SAMPLE_SIZE is never written.
             t.SetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, eight, sizeof(eight));
             t.SetUINT32(MF_MT_SAMPLE_SIZE, 1);
         },
         "\tMF_MT_INTERLACE_MODE\t2\n\tMF_MT_MINIMUM_DISPLAY_APERTURE\t\n", MF_E_BUFFERTOOSMALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removing the log keeps each case's comparison to its own output.
        std::filesystem::remove(dir_.File("Pivora/log.txt"));
        MediaType type;
        c.fill(type);
        EXPECT_EQ(WriteMediaTypeToLog(&type), c.result);
        EXPECT_EQ(Log(), c.log);
    }
}

TEST_F(MediaTypeDumpTest, SpecialFormatsAndTheirFailures)
{
    EXPECT_EQ(LogSpecialAttribute(MF_MT_SUBTYPE, AttributeValue {MFVideoFormat_NV12}), S_FALSE);
    // A frame size of 2 and 3, packed high and low, is written as "2 x 3" with no tab or newline.
    EXPECT_EQ(LogSpecialAttribute(MF_MT_FRAME_SIZE, AttributeValue {uint64_t {(uint64_t {2} << 32) | 3}}), S_OK);
    // The two failing calls write nothing, so only the two successful calls build the expected
    // log.
    EXPECT_EQ(LogDisplayArea(AttributeValue {std::vector<uint8_t>(15)}), MF_E_BUFFERTOOSMALL);
    EXPECT_EQ(LogDisplayArea(AttributeValue {uint32_t {1}}), MF_E_INVALIDTYPE);
    // valueX -3 with a zero fraction gives -3.000000; the zero Y offset gives 0.000000.
    EXPECT_EQ(LogDisplayArea(AttributeValue {AreaBlob(0, -3, 4, 5)}), S_OK);
    EXPECT_EQ(Log(), "2 x 3(-3.000000,0.000000) (4,5)");
    EXPECT_EQ(WriteMediaTypeToLog(nullptr), E_POINTER);
}

TEST(MediaGuidNamesTest, EveryTableNameDescribesItsGuid)
{
    // The count is pinned, so adding or removing table entries fails here until it is updated.
    ASSERT_EQ(kMediaGuidNameCount, 138u);
    for (size_t i = 0; i < kMediaGuidNameCount; ++i) {
        const NamedGuid& entry = kMediaGuidNames[i];
        // Lookup must return each entry's own name, which rules out the same GUID appearing twice
        // under different names.
        EXPECT_STREQ(LookUpGuidName(entry.guid), entry.name);
        std::string described;
        ASSERT_EQ(DescribeGuid(entry.guid, &described), S_OK);
        EXPECT_EQ(described, entry.name);
    }
    EXPECT_EQ(LookUpGuidName(kUnnamed), nullptr);
    std::string described;
    ASSERT_EQ(DescribeGuid(kUnnamed, &described), S_OK);
    EXPECT_EQ(described, "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    // A null output pointer is refused rather than written through.
    EXPECT_EQ(DescribeGuid(kUnnamed, nullptr), E_POINTER);
}

} // namespace
