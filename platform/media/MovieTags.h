#pragma once
// The tags (metadata) of a movie or one of its streams that a saved copy
// keeps: when and where it was recorded, on what, its title, comment,
// language and handler name. What describes the old encoding (the encoder,
// bit rates, the old container's brands) is left behind.

#include "util/Utils.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <string>
#include <utility>
#include <vector>

using MovieTags = std::vector<std::pair<std::string, std::string>>;

// The name the program writes in the copy's `encoder` tag.
extern const char kProgramEncoderTag[];

// The entries of `dictionary` a copy keeps, in order.
MovieTags KeptTags(const AVDictionary* dictionary);

// Adds (or replaces) every tag of `tags` in `dictionary`.
HRESULT SetTags(AVDictionary** dictionary, const MovieTags& tags);
