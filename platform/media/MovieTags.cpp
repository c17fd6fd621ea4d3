/*
 * Filters a movie's or stream's tag dictionary down to what a saved copy keeps, then writes such a
 * list into an output dictionary. A key is dropped on an exact match with kDroppedTags or when it
 * begins with any of kDroppedPrefixes.
 */
#include "platform/media/MovieTags.h"

#include <array>
#include <string_view>

const char kProgramEncoderTag[] = "Pivora";

namespace {

// Tags that describe how the old file was made, not what it shows.
constexpr std::array<std::string_view, 7> kDroppedTags = {
    "encoder", "major_brand", "minor_version", "compatible_brands", "vendor_id", "rotate", "duration",
};
// Matroska's per-stream statistics (BPS, DURATION, NUMBER_OF_FRAMES, ...),
// each possibly with a language suffix.
constexpr std::array<std::string_view, 5> kDroppedPrefixes = {
    "BPS", "DURATION", "NUMBER_OF_", "_STATISTICS_", "variant_bitrate",
};

bool Dropped(std::string_view key)
{
    for (std::string_view dropped : kDroppedTags) {
        if (key == dropped) {
            return true;
        }
    }
    for (std::string_view prefix : kDroppedPrefixes) {
        // This is a prefix test, so "DURATION-eng" and "NUMBER_OF_FRAMES" both match. substr
        // clamps to the key's length, so a key shorter than the prefix simply compares unequal.
        if (key.substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    return false;
}

} // namespace

MovieTags KeptTags(const AVDictionary* dictionary)
{
    MovieTags kept;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // resumes after it, so each entry is visited once, in order.
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        if (!Dropped(entry->key)) {
            kept.emplace_back(entry->key, entry->value);
        }
    }
    return kept;
}

HRESULT SetTags(AVDictionary** dictionary, const MovieTags& tags)
{
    GUARD_CONDITION(dictionary != nullptr, E_POINTER);
    for (const auto& [key, value] : tags) {
        GUARD_CONDITION(av_dict_set(dictionary, key.c_str(), value.c_str(), 0) >= 0, E_OUTOFMEMORY);
    }
    return S_OK;
}
