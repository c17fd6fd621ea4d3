/*
 * Media identifiers are made in two ways. FormatGuid puts a format code in Data1 ahead of a fixed
 * tail. PivoraGuid puts the project's own number in Data1 ahead of a different fixed tail.
 * MEDIA_GUID_NAME_TABLE is expanded twice: here into constants, and in MediaGuids.cpp into
 * kMediaGuidNames, so a name cannot be declared without also being listed in the dump, and the
 * dump follows the table's order. Constants declared after the table stay out of the dump.
 */
#pragma once
// Named GUIDs of the media layer. MEDIA_GUID_NAME_TABLE lists, in order, the
// identifiers the media type dump knows by name.

#include "platform/media/Guid.h"

#include <cstddef>

// clang-format off
#define MEDIA_GUID_NAME_TABLE(X) \
    X(MF_MT_MAJOR_TYPE, PivoraGuid(0x1001)) \
    X(MF_MT_SUBTYPE, PivoraGuid(0x1002)) \
    X(MF_MT_ALL_SAMPLES_INDEPENDENT, PivoraGuid(0x1003)) \
    X(MF_MT_FIXED_SIZE_SAMPLES, PivoraGuid(0x1004)) \
    X(MF_MT_COMPRESSED, PivoraGuid(0x1005)) \
    X(MF_MT_SAMPLE_SIZE, PivoraGuid(0x1006)) \
    X(MF_MT_WRAPPED_TYPE, PivoraGuid(0x1007)) \
    X(MF_MT_AUDIO_NUM_CHANNELS, PivoraGuid(0x1008)) \
    X(MF_MT_AUDIO_SAMPLES_PER_SECOND, PivoraGuid(0x1009)) \
    X(MF_MT_AUDIO_FLOAT_SAMPLES_PER_SECOND, PivoraGuid(0x100A)) \
    X(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, PivoraGuid(0x100B)) \
    X(MF_MT_AUDIO_BLOCK_ALIGNMENT, PivoraGuid(0x100C)) \
    X(MF_MT_AUDIO_BITS_PER_SAMPLE, PivoraGuid(0x100D)) \
    X(MF_MT_AUDIO_VALID_BITS_PER_SAMPLE, PivoraGuid(0x100E)) \
    X(MF_MT_AUDIO_SAMPLES_PER_BLOCK, PivoraGuid(0x100F)) \
    X(MF_MT_AUDIO_CHANNEL_MASK, PivoraGuid(0x1010)) \
    X(MF_MT_AUDIO_FOLDDOWN_MATRIX, PivoraGuid(0x1011)) \
    X(MF_MT_AUDIO_WMADRC_PEAKREF, PivoraGuid(0x1012)) \
    X(MF_MT_AUDIO_WMADRC_PEAKTARGET, PivoraGuid(0x1013)) \
    X(MF_MT_AUDIO_WMADRC_AVGREF, PivoraGuid(0x1014)) \
    X(MF_MT_AUDIO_WMADRC_AVGTARGET, PivoraGuid(0x1015)) \
    X(MF_MT_AUDIO_PREFER_WAVEFORMATEX, PivoraGuid(0x1016)) \
    X(MF_MT_AAC_PAYLOAD_TYPE, PivoraGuid(0x1017)) \
    X(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, PivoraGuid(0x1018)) \
    X(MF_MT_FRAME_SIZE, PivoraGuid(0x1019)) \
    X(MF_MT_FRAME_RATE, PivoraGuid(0x101A)) \
    X(MF_MT_FRAME_RATE_RANGE_MAX, PivoraGuid(0x101B)) \
    X(MF_MT_FRAME_RATE_RANGE_MIN, PivoraGuid(0x101C)) \
    X(MF_MT_PIXEL_ASPECT_RATIO, PivoraGuid(0x101D)) \
    X(MF_MT_DRM_FLAGS, PivoraGuid(0x101E)) \
    X(MF_MT_PAD_CONTROL_FLAGS, PivoraGuid(0x101F)) \
    X(MF_MT_SOURCE_CONTENT_HINT, PivoraGuid(0x1020)) \
    X(MF_MT_VIDEO_CHROMA_SITING, PivoraGuid(0x1021)) \
    X(MF_MT_INTERLACE_MODE, PivoraGuid(0x1022)) \
    X(MF_MT_TRANSFER_FUNCTION, PivoraGuid(0x1023)) \
    X(MF_MT_VIDEO_PRIMARIES, PivoraGuid(0x1024)) \
    X(MF_MT_CUSTOM_VIDEO_PRIMARIES, PivoraGuid(0x1025)) \
    X(MF_MT_YUV_MATRIX, PivoraGuid(0x1026)) \
    X(MF_MT_VIDEO_LIGHTING, PivoraGuid(0x1027)) \
    X(MF_MT_VIDEO_NOMINAL_RANGE, PivoraGuid(0x1028)) \
    X(MF_MT_GEOMETRIC_APERTURE, PivoraGuid(0x1029)) \
    X(MF_MT_MINIMUM_DISPLAY_APERTURE, PivoraGuid(0x102A)) \
    X(MF_MT_PAN_SCAN_APERTURE, PivoraGuid(0x102B)) \
    X(MF_MT_PAN_SCAN_ENABLED, PivoraGuid(0x102C)) \
    X(MF_MT_AVG_BITRATE, PivoraGuid(0x102D)) \
    X(MF_MT_AVG_BIT_ERROR_RATE, PivoraGuid(0x102E)) \
    X(MF_MT_MAX_KEYFRAME_SPACING, PivoraGuid(0x102F)) \
    X(MF_MT_DEFAULT_STRIDE, PivoraGuid(0x1030)) \
    X(MF_MT_PALETTE, PivoraGuid(0x1031)) \
    X(MF_MT_USER_DATA, PivoraGuid(0x1032)) \
    X(MF_MT_AM_FORMAT_TYPE, PivoraGuid(0x1033)) \
    X(MF_MT_MPEG_START_TIME_CODE, PivoraGuid(0x1034)) \
    X(MF_MT_MPEG2_PROFILE, PivoraGuid(0x1035)) \
    X(MF_MT_MPEG2_LEVEL, PivoraGuid(0x1036)) \
    X(MF_MT_MPEG2_FLAGS, PivoraGuid(0x1037)) \
    X(MF_MT_MPEG_SEQUENCE_HEADER, PivoraGuid(0x1038)) \
    X(MF_MT_DV_AAUX_SRC_PACK_0, PivoraGuid(0x1039)) \
    X(MF_MT_DV_AAUX_CTRL_PACK_0, PivoraGuid(0x103A)) \
    X(MF_MT_DV_AAUX_SRC_PACK_1, PivoraGuid(0x103B)) \
    X(MF_MT_DV_AAUX_CTRL_PACK_1, PivoraGuid(0x103C)) \
    X(MF_MT_DV_VAUX_SRC_PACK, PivoraGuid(0x103D)) \
    X(MF_MT_DV_VAUX_CTRL_PACK, PivoraGuid(0x103E)) \
    X(MF_MT_ARBITRARY_HEADER, PivoraGuid(0x103F)) \
    X(MF_MT_ARBITRARY_FORMAT, PivoraGuid(0x1040)) \
    X(MF_MT_IMAGE_LOSS_TOLERANT, PivoraGuid(0x1041)) \
    X(MF_MT_MPEG4_SAMPLE_DESCRIPTION, PivoraGuid(0x1042)) \
    X(MF_MT_MPEG4_CURRENT_SAMPLE_ENTRY, PivoraGuid(0x1043)) \
    X(MF_MT_ORIGINAL_4CC, PivoraGuid(0x1044)) \
    X(MF_MT_ORIGINAL_WAVE_FORMAT_TAG, PivoraGuid(0x1045)) \
    X(MFMediaType_Audio, FormatGuid(MakeFourCC('a', 'u', 'd', 's'))) \
    X(MFMediaType_Video, FormatGuid(MakeFourCC('v', 'i', 'd', 's'))) \
    X(MFMediaType_Protected, PivoraGuid(0x2001)) \
    X(MFMediaType_SAMI, PivoraGuid(0x2002)) \
    X(MFMediaType_Script, PivoraGuid(0x2003)) \
    X(MFMediaType_Image, PivoraGuid(0x2004)) \
    X(MFMediaType_HTML, PivoraGuid(0x2005)) \
    X(MFMediaType_Binary, PivoraGuid(0x2006)) \
    X(MFMediaType_FileTransfer, PivoraGuid(0x2007)) \
    X(MFVideoFormat_AI44, FormatGuid(MakeFourCC('A', 'I', '4', '4'))) \
    X(MFVideoFormat_ARGB32, FormatGuid(21)) \
    X(MFVideoFormat_AYUV, FormatGuid(MakeFourCC('A', 'Y', 'U', 'V'))) \
    X(MFVideoFormat_DV25, FormatGuid(MakeFourCC('d', 'v', '2', '5'))) \
    X(MFVideoFormat_DV50, FormatGuid(MakeFourCC('d', 'v', '5', '0'))) \
    X(MFVideoFormat_DVH1, FormatGuid(MakeFourCC('d', 'v', 'h', '1'))) \
    X(MFVideoFormat_DVSD, FormatGuid(MakeFourCC('d', 'v', 's', 'd'))) \
    X(MFVideoFormat_DVSL, FormatGuid(MakeFourCC('d', 'v', 's', 'l'))) \
    X(MFVideoFormat_H264, FormatGuid(MakeFourCC('H', '2', '6', '4'))) \
    X(MFVideoFormat_I420, FormatGuid(MakeFourCC('I', '4', '2', '0'))) \
    X(MFVideoFormat_IYUV, FormatGuid(MakeFourCC('I', 'Y', 'U', 'V'))) \
    X(MFVideoFormat_M4S2, FormatGuid(MakeFourCC('M', '4', 'S', '2'))) \
    X(MFVideoFormat_MJPG, FormatGuid(MakeFourCC('M', 'J', 'P', 'G'))) \
    X(MFVideoFormat_MP43, FormatGuid(MakeFourCC('M', 'P', '4', '3'))) \
    X(MFVideoFormat_MP4S, FormatGuid(MakeFourCC('M', 'P', '4', 'S'))) \
    X(MFVideoFormat_MP4V, FormatGuid(MakeFourCC('M', 'P', '4', 'V'))) \
    X(MFVideoFormat_MPG1, FormatGuid(MakeFourCC('M', 'P', 'G', '1'))) \
    X(MFVideoFormat_MSS1, FormatGuid(MakeFourCC('M', 'S', 'S', '1'))) \
    X(MFVideoFormat_MSS2, FormatGuid(MakeFourCC('M', 'S', 'S', '2'))) \
    X(MFVideoFormat_NV11, FormatGuid(MakeFourCC('N', 'V', '1', '1'))) \
    X(MFVideoFormat_NV12, FormatGuid(MakeFourCC('N', 'V', '1', '2'))) \
    X(MFVideoFormat_P010, FormatGuid(MakeFourCC('P', '0', '1', '0'))) \
    X(MFVideoFormat_P016, FormatGuid(MakeFourCC('P', '0', '1', '6'))) \
    X(MFVideoFormat_P210, FormatGuid(MakeFourCC('P', '2', '1', '0'))) \
    X(MFVideoFormat_P216, FormatGuid(MakeFourCC('P', '2', '1', '6'))) \
    X(MFVideoFormat_RGB24, FormatGuid(20)) \
    X(MFVideoFormat_RGB32, FormatGuid(22)) \
    X(MFVideoFormat_RGB555, FormatGuid(24)) \
    X(MFVideoFormat_RGB565, FormatGuid(23)) \
    X(MFVideoFormat_RGB8, FormatGuid(41)) \
    X(MFVideoFormat_UYVY, FormatGuid(MakeFourCC('U', 'Y', 'V', 'Y'))) \
    X(MFVideoFormat_v210, FormatGuid(MakeFourCC('v', '2', '1', '0'))) \
    X(MFVideoFormat_v410, FormatGuid(MakeFourCC('v', '4', '1', '0'))) \
    X(MFVideoFormat_WMV1, FormatGuid(MakeFourCC('W', 'M', 'V', '1'))) \
    X(MFVideoFormat_WMV2, FormatGuid(MakeFourCC('W', 'M', 'V', '2'))) \
    X(MFVideoFormat_WMV3, FormatGuid(MakeFourCC('W', 'M', 'V', '3'))) \
    X(MFVideoFormat_WVC1, FormatGuid(MakeFourCC('W', 'V', 'C', '1'))) \
    X(MFVideoFormat_Y210, FormatGuid(MakeFourCC('Y', '2', '1', '0'))) \
    X(MFVideoFormat_Y216, FormatGuid(MakeFourCC('Y', '2', '1', '6'))) \
    X(MFVideoFormat_Y410, FormatGuid(MakeFourCC('Y', '4', '1', '0'))) \
    X(MFVideoFormat_Y416, FormatGuid(MakeFourCC('Y', '4', '1', '6'))) \
    X(MFVideoFormat_Y41P, FormatGuid(MakeFourCC('Y', '4', '1', 'P'))) \
    X(MFVideoFormat_Y41T, FormatGuid(MakeFourCC('Y', '4', '1', 'T'))) \
    X(MFVideoFormat_YUY2, FormatGuid(MakeFourCC('Y', 'U', 'Y', '2'))) \
    X(MFVideoFormat_YV12, FormatGuid(MakeFourCC('Y', 'V', '1', '2'))) \
    X(MFVideoFormat_YVYU, FormatGuid(MakeFourCC('Y', 'V', 'Y', 'U'))) \
    X(MFAudioFormat_PCM, FormatGuid(0x0001)) \
    X(MFAudioFormat_Float, FormatGuid(0x0003)) \
    X(MFAudioFormat_DTS, FormatGuid(0x0008)) \
    X(MFAudioFormat_Dolby_AC3_SPDIF, FormatGuid(0x0092)) \
    X(MFAudioFormat_DRM, FormatGuid(0x0009)) \
    X(MFAudioFormat_WMAudioV8, FormatGuid(0x0161)) \
    X(MFAudioFormat_WMAudioV9, FormatGuid(0x0162)) \
    X(MFAudioFormat_WMAudio_Lossless, FormatGuid(0x0163)) \
    X(MFAudioFormat_WMASPDIF, FormatGuid(0x0164)) \
    X(MFAudioFormat_MSP1, FormatGuid(0x000A)) \
    X(MFAudioFormat_MP3, FormatGuid(0x0055)) \
    X(MFAudioFormat_MPEG, FormatGuid(0x0050)) \
    X(MFAudioFormat_AAC, FormatGuid(0x1610)) \
    X(MFAudioFormat_ADTS, FormatGuid(0x1600))
// clang-format on

#define PIVORA_DECLARE_MEDIA_GUID(name, value) inline constexpr GUID name = value;
MEDIA_GUID_NAME_TABLE(PIVORA_DECLARE_MEDIA_GUID)
#undef PIVORA_DECLARE_MEDIA_GUID

struct NamedGuid {
    // The identifier as the macro spelled it, stored as a string literal for the whole run.
    const char* name;
    // The value compared by operator==, which checks all 16 bytes.
    GUID guid;
};

// The dump's name table, in the order above.
extern const NamedGuid kMediaGuidNames[];
// This is computed from sizeof in MediaGuids.cpp, because the array's length is not visible
// through this extern declaration. Code that walks the table should use this count, not a fixed
// number.
extern const size_t kMediaGuidNameCount;

// Formats and attributes that the dump does not name.
inline constexpr GUID MFVideoFormat_HEVC = FormatGuid(MakeFourCC('H', 'E', 'V', 'C'));
// This is a FormatGuid value, so IsFormatGuid is true for it.
inline constexpr GUID MFVideoFormat_VP80 = FormatGuid(MakeFourCC('V', 'P', '8', '0'));
// FormatGuid values use the same tail as the table's formats and differ from them only in Data1.
inline constexpr GUID MFVideoFormat_VP90 = FormatGuid(MakeFourCC('V', 'P', '9', '0'));
// The four characters are packed into Data1 by MakeFourCC, with the first character in the lowest
// byte.
inline constexpr GUID MFVideoFormat_AV1 = FormatGuid(MakeFourCC('A', 'V', '0', '1'));
// No encoder is mapped to this subtype in CodecIdForSubtype, so MFTEnumEx lists nothing for it.
inline constexpr GUID MFVideoFormat_H263 = FormatGuid(MakeFourCC('H', '2', '6', '3'));
// This is a PivoraGuid. Its Data1 is the project's number, not a format code, so IsFormatGuid is
// false for it.
inline constexpr GUID MFVideoFormat_MPEG2 = PivoraGuid(0x3001);
// This format number sits in Data1 like the numbered audio formats in the table.
inline constexpr GUID MFAudioFormat_Opus = FormatGuid(0x704F);
// This is a PivoraGuid, like MFVideoFormat_MPEG2, so IsFormatGuid is false for it.
inline constexpr GUID MFAudioFormat_Vorbis = PivoraGuid(0x3002);
// This is a FormatGuid built from a number, not from four characters.
inline constexpr GUID MFAudioFormat_FLAC = FormatGuid(0xF1AC);
// This is a FormatGuid, so IsFormatGuid is true for it.
inline constexpr GUID MFAudioFormat_AMR_NB = FormatGuid(0x7361);
// This is a FormatGuid built from a number.
inline constexpr GUID MFAudioFormat_ALAC = FormatGuid(0x6C61);
// This is a PivoraGuid in the 0x3000 series, kept apart from the table's 0x1000 and 0x2000
// numbers.
inline constexpr GUID MFAudioFormat_Dolby_AC3 = PivoraGuid(0x3003);

// Presentation attribute of the media source: duration in 100-ns units (UINT64).
inline constexpr GUID MF_PD_DURATION = PivoraGuid(0x4001);
// Display orientation of a video stream's native and current types, from its
// display matrix: clockwise quarter turns 0..3 (UINT32) applied after the
// mirror, and the left-to-right mirror (UINT32, 0 or 1). Absent: shown as stored.
inline constexpr GUID MF_MT_VIDEO_DISPLAY_TURNS = PivoraGuid(0x4008);
// This is read together with MF_MT_VIDEO_DISPLAY_TURNS. The mirror is applied first and the turns
// after it, so swapping that order gives another picture whenever both are set.
inline constexpr GUID MF_MT_VIDEO_DISPLAY_MIRROR = PivoraGuid(0x4009);
// Source reader attributes.
inline constexpr GUID MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING = PivoraGuid(0x4002);
// This uses the 0x4000 series shared with the other reader and writer attributes, so each number
// in that series names one key.
inline constexpr GUID MF_SOURCE_READER_D3D_MANAGER = PivoraGuid(0x4003);
// This is set on the reader or the writer through its attributes.
inline constexpr GUID MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS = PivoraGuid(0x4004);
// An InterruptFlag (as IUnknown) that stops the reader, its open included.
inline constexpr GUID MF_SOURCE_READER_INTERRUPT_FLAG = PivoraGuid(0x400A);
// Sink writer attributes.
inline constexpr GUID MF_TRANSCODE_CONTAINERTYPE = PivoraGuid(0x4005);
// This is the value stored under MF_TRANSCODE_CONTAINERTYPE, not a key of its own.
inline constexpr GUID MFTranscodeContainerType_MPEG4 = PivoraGuid(0x4006);
// This is a sink writer attribute key in the same 0x4000 series.
inline constexpr GUID MF_SINK_WRITER_DISABLE_THROTTLING = PivoraGuid(0x4007);
// Transform categories.
inline constexpr GUID MFT_CATEGORY_VIDEO_ENCODER = PivoraGuid(0x5001);
// Only this category and the video encoder category are accepted by MFTEnumEx. The other three
// categories make it return E_INVALIDARG.
inline constexpr GUID MFT_CATEGORY_AUDIO_ENCODER = PivoraGuid(0x5002);
// FindLocal compares categories as whole GUIDs, so a factory can be registered under this one even
// though MFTEnumEx rejects it.
inline constexpr GUID MFT_CATEGORY_VIDEO_DECODER = PivoraGuid(0x5003);
// Like the video decoder category, this has no library listing in MFTEnumEx.
inline constexpr GUID MFT_CATEGORY_AUDIO_DECODER = PivoraGuid(0x5004);
// This is a transform category in the 0x5000 series; MFTEnumEx does not accept it.
inline constexpr GUID MFT_CATEGORY_AUDIO_EFFECT = PivoraGuid(0x5005);

// Interlace modes (MF_MT_INTERLACE_MODE).
enum MFVideoInterlaceMode : uint32_t {
    // The underlying type is uint32_t, so a value goes into and comes out of a 32-bit attribute
    // without narrowing.
    MFVideoInterlace_Unknown = 0,
    // The values have gaps, 1 for example, and each value is what the attribute stores, so
    // renumbering would change what stored types mean.
    MFVideoInterlace_Progressive = 2,
    // This is one of the two field-interleaved modes.
    MFVideoInterlace_FieldInterleavedUpperFirst = 3,
    // Compared with the mode above, only the field order differs.
    MFVideoInterlace_FieldInterleavedLowerFirst = 4,
    // This is the last mode listed.
    MFVideoInterlace_MixedInterlaceOrProgressive = 7,
};

// YUV matrices (MF_MT_YUV_MATRIX).
enum MFVideoTransferMatrix : uint32_t {
    // Zero means no matrix is known, the same as the other enums' Unknown value.
    MFVideoTransferMatrix_Unknown = 0,
    // Each value is what gets stored under MF_MT_YUV_MATRIX.
    MFVideoTransferMatrix_BT709 = 1,
    // These values must stay fixed, because stored types carry them.
    MFVideoTransferMatrix_BT601 = 2,
    // This is one of the stored matrix values.
    MFVideoTransferMatrix_SMPTE240M = 3,
    // This is the highest matrix value listed.
    MFVideoTransferMatrix_BT2020_10 = 4,
};

// Colour primaries (MF_MT_VIDEO_PRIMARIES).
enum MFVideoPrimaries : uint32_t {
    // Zero means unknown. The values skip 1 and 7 to 8.
    MFVideoPrimaries_Unknown = 0,
    // Each value is what gets stored under MF_MT_VIDEO_PRIMARIES.
    MFVideoPrimaries_BT709 = 2,
    // These values must stay as they are, because stored types carry them.
    MFVideoPrimaries_BT470_2_SysM = 3,
    // This is one of the stored primaries values.
    MFVideoPrimaries_BT470_2_SysBG = 4,
    // This is one of the stored primaries values.
    MFVideoPrimaries_SMPTE170M = 5,
    // This is one of the stored primaries values.
    MFVideoPrimaries_SMPTE240M = 6,
    // This is the highest primaries value listed, after a gap from 6.
    MFVideoPrimaries_BT2020 = 9,
};

// Transfer functions (MF_MT_TRANSFER_FUNCTION). BT.601 systems use the 709 curve.
enum MFVideoTransferFunction : uint32_t {
    // Zero means no curve is known. The values skip 1 to 3 and several above 8.
    MFVideoTransFunc_Unknown = 0,
    // Each value is what gets stored under MF_MT_TRANSFER_FUNCTION.
    MFVideoTransFunc_22 = 4,
    // This is one of the stored transfer values.
    MFVideoTransFunc_709 = 5,
    // This is one of the stored transfer values.
    MFVideoTransFunc_240M = 6,
    // This is one of the stored transfer values.
    MFVideoTransFunc_sRGB = 7,
    // This is one of the stored transfer values.
    MFVideoTransFunc_28 = 8,
    // This is one of the stored transfer values, after a gap from 8.
    MFVideoTransFunc_2020 = 13,
    // This is one of the two curves, the other being HLG, that HdrToneMapper treats as needing
    // tone-mapping.
    MFVideoTransFunc_2084 = 15, // PQ
    // This is the highest transfer value listed.
    MFVideoTransFunc_HLG = 16,
};

// Nominal ranges (MF_MT_VIDEO_NOMINAL_RANGE).
enum MFNominalRange : uint32_t {
    // Zero means the range is not known.
    MFNominalRange_Unknown = 0,
    // This is stored under MF_MT_VIDEO_NOMINAL_RANGE.
    MFNominalRange_0_255 = 1,  // full range
    // HdrToneMapper tags its output with the library's limited range, which matches this value's
    // meaning.
    MFNominalRange_16_235 = 2, // limited range
};

// Profiles (MF_MT_MPEG2_PROFILE) for H.264.
enum eAVEncH264VProfile : uint32_t {
    // Each value is what gets stored under MF_MT_MPEG2_PROFILE for an H.264 stream.
    eAVEncH264VProfile_Base = 66,
    // These values must stay fixed, because stored types carry them.
    eAVEncH264VProfile_Main = 77,
    // Only these three profiles have names here, and any other stored value has no name.
    eAVEncH264VProfile_High = 100,
};
