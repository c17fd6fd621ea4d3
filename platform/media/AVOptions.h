#pragma once
// The one owner of an AVDictionary of options handed to FFmpeg's open calls:
// those calls take the dictionary's address, consume what they recognise and
// leave the rest, so whatever is left is freed here, on every path.

extern "C" {
#include <libavutil/dict.h>
}

#include "util/Utils.h"

class AVOptions {
public:
    AVOptions() = default;
    ~AVOptions() { av_dict_free(&dictionary_); }
    AVOptions(const AVOptions&) = delete;
    AVOptions& operator=(const AVOptions&) = delete;

    HRESULT Set(const char* key, const char* value)
    {
        const int result = av_dict_set(&dictionary_, key, value, 0);
        GUARD_CONDITION(result >= 0, E_OUTOFMEMORY);
        return S_OK;
    }
    // For the FFmpeg call that takes `AVDictionary**`; the dictionary stays owned here.
    AVDictionary** Address() { return &dictionary_; }

private:
    AVDictionary* dictionary_ = nullptr;
};
