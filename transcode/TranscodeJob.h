#pragma once
// One save the user asked for. The worker thread reads only the paths and the
// rotation, which never change after the record is made; progress and the
// flags are read and written on the window thread alone.

#include <cstdint>
#include <string>

struct TranscodeJob {
    uint32_t id = 0;          // unique for the whole run, never reused
    std::string inputPath;    // UTF-8
    std::string outputPath;   // UTF-8
    int rotation = 0;         // clockwise quarter turns, 0..3
    uint32_t progress = 0;    // per mille: 0 pending, 1..999 running, 1000 complete
    bool failed = false;
    bool removeWhenDone = false;
};
