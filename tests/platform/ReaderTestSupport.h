#pragma once
// Fixture movies and reading helpers shared by the reader and media utility tests.

#include "platform/media/MediaGuids.h"
#include "platform/media/SourceReader.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace readertest {

// Fixture movies, made once by the ffmpeg tool into the build tree.
std::string H264AacMp4();      // 320x240 25 fps 2 s, B-frames; AAC 48 kHz stereo
std::string H264PcmMov();      // 320x240 25 fps 1 s; 16-bit PCM 48 kHz stereo
std::string Mpeg4Mp3Avi();     // 320x240 25 fps 1 s; MP3 44.1 kHz stereo
std::string Wmv2Wma2Wmv();     // 320x240 25 fps 1 s; WMA2 44.1 kHz stereo
std::string H263Aac3gp();      // 176x144 15 fps 1 s; AAC 22.05 kHz mono
std::string Vp9OpusWebm();     // 320x240 25 fps 1 s; Opus 48 kHz stereo
std::string Odd641x359Mp4();   // H.264 4:4:4, odd size, no sound
std::string Anamorphic720x576Mp4(); // 16:11 pixel aspect
std::string AudioFirstMp4();   // stream 0 AAC, stream 1 H.264
std::string VideoOnlyMp4();
std::string AudioOnlyM4a();
std::string Mono44kMp4();      // H.264 + AAC 44.1 kHz mono
std::string Surround51Mp4();   // H.264 + AAC 48 kHz 5.1
std::string Hd720Mp4();        // 1280x720 untagged
std::string Bt709TaggedMp4();  // 320x240 tagged BT.709
std::string FullRangeMp4();    // 320x240 full range (yuvj420p)
std::string FourStreamsMkv();  // AAC, H.264, H.264, subtitles
using testsupport::SizeChangeTs; // MPEG-2: 320x240, then 160x120

std::shared_ptr<SourceReader> Open(const std::string& path);

// Sets a decoded output type; the reader's HRESULT.
HRESULT SetOutput(SourceReader& reader, uint32_t stream, const GUID& major, const GUID& subtype);

struct Read {
    uint32_t stream = 0;
    uint32_t flags = 0;
    int64_t time = 0;
    int64_t duration = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> data;
};

// Reads `stream` (or MF_SOURCE_READER_ANY_STREAM) until every stream it reads
// has ended, or `limit` reads; end-of-stream reads are included. Stops with a
// test failure on an error.
std::vector<Read> ReadAll(SourceReader& reader, uint32_t stream, bool keepData = true,
                          size_t limit = SIZE_MAX);

// Peak signal-to-noise ratio in dB of two equally long byte images; +inf when equal.
double Psnr(const uint8_t* a, const uint8_t* b, size_t size);

// ffprobe's value list for one stream and entry, e.g. ("v:0", "frame=best_effort_timestamp_time").
std::vector<double> Probe(const std::string& path, const std::string& stream, const std::string& entry);

} // namespace readertest
