#pragma once
// Movies whose sound tracks do not decode though their pictures do, as other
// tools leave them: made by the ffmpeg command-line tool, some then patched.

#include <string>

namespace testsupport {

// 320x240 H.264, 25 fps, 2 s, in a transport stream whose program lists an
// AAC track that carries no packets (the container reports no sample rate).
std::string EmptySoundTrackTs();

// 320x240 H.264 with AAC sound, 2 s, in an MP4 whose sound sample entry is
// patched to a format no decoder knows (and its decoder configuration hidden).
std::string UnknownSoundFormatMp4();

// Matroska with 320x240 H.264 and two sound tracks: the first of a codec no
// decoder knows, the second mono AAC at 48 kHz; 2 s.
std::string UnknownFirstOfTwoSoundTracksMkv();

} // namespace testsupport
