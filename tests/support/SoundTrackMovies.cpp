/*
 * Builds cached movies whose sound cannot be decoded. The ffmpeg command-line tool makes a
 * two-second test picture with sine sound, and two of the movies are then edited byte for byte,
 * swapping codec identifiers for unknown ones of the same length. Each patched movie depends on
 * its unpatched source fixture, and every movie is built only once through BuiltFixture.
 */
#include "tests/support/SoundTrackMovies.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace testsupport {

namespace {

// Input 0 of every command: a two-second 320x240 test pattern at 25 fps.
constexpr const char* kPicture = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2";
constexpr const char* kPictureCodec = " -c:v libx264 -preset ultrafast";

// Makes `name` from `source` with the first occurrence of each `from` text
// replaced by its `to`, of the same length.
std::string Patched(const std::string& name, const std::string& source,
                    std::initializer_list<std::pair<std::string, std::string>> patches)
{
    return BuiltFixture(name, [&](const std::string& partial) {
        std::string movie = ReadFile(source);
        for (const auto& [from, to] : patches) {
            const size_t at = movie.find(from);
            // Keeping the length keeps every size and offset in the container valid, for example
            // mp4a to zzzz; a missing source reads as empty and fails here too.
            if (at == std::string::npos || from.size() != to.size()) {
                ADD_FAILURE() << "no " << from << " to patch in " << source;
                return false;
            }
            movie.replace(at, from.size(), to);
        }
        std::ofstream out(partial, std::ios::binary);
        out << movie;
        // A write error makes this false, and BuiltFixture then removes the partial file.
        return static_cast<bool>(out.flush());
    });
}

} // namespace

std::string EmptySoundTrackTs()
{
    // atrim=end_sample=0 keeps zero samples, so the AAC stream is declared but carries no packets.
    return Fixture("sound_track_empty.ts", std::string(kPicture) +
                                               " -f lavfi -i sine=sample_rate=48000:duration=2 -c:a aac"
                                               " -af atrim=end_sample=0 -f mpegts" + kPictureCodec);
}

std::string UnknownSoundFormatMp4()
{
    const std::string source = Fixture("sound_track_known.mp4", std::string(kPicture) +
                                                                    " -f lavfi -i sine=sample_rate=48000:duration=2"
                                                                    " -c:a aac -shortest" + kPictureCodec);
    // The sample entry's format, and the descriptor that would name the codec anyway.
    return Patched("sound_track_unknown_format.mp4", source, {{"mp4a", "zzzz"}, {"esds", "zzzz"}});
}

std::string UnknownFirstOfTwoSoundTracksMkv()
{
    // The two sine inputs become the first track with -ac 2 and the second with -ac 1; only the
    // first A_AAC in the file is replaced.
    const std::string source =
        Fixture("sound_tracks_two.mkv", std::string(kPicture) +
                                            " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2"
                                            " -f lavfi -i sine=frequency=880:sample_rate=48000:duration=2"
                                            " -map 0:v -map 1:a -map 2:a -c:a aac -ac:a:0 2 -ac:a:1 1 -shortest" +
                                            kPictureCodec);
    // The first track's codec name; the second keeps its own.
    return Patched("sound_tracks_first_unknown.mkv", source, {{"A_AAC", "A_ZZZ"}});
}

} // namespace testsupport
