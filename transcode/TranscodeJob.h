#pragma once
// One save the user asked for. The worker thread reads only the paths, the
// rotation and the kind, which never change once the job has started; progress
// and the flags are read and written on the window thread alone.

#include "util/Utils.h"

#include <cstdint>
#include <string>

// The next number of the process-wide job counter: 0 first, then 1, 2, ...
// Numbers are never reused. Any thread.
uint32_t NextTranscodeJobId();

// How the turned copy is made.
enum class TranscodeKind {
    Reencode,     // the pictures are turned and encoded again as H.264, sound as AAC
    LosslessTurn, // every stream is copied as it is; only the display matrix turns
};

struct TranscodeJob {
    TranscodeJob() = default;
    TranscodeJob(std::string inputPath, std::string outputPath, int rotation,
                 TranscodeKind kind = TranscodeKind::Reencode);

    uint32_t id = NextTranscodeJobId(); // unique for the whole run, never reused
    std::string inputPath;    // UTF-8
    std::string outputPath;   // UTF-8
    int rotation = 0;         // clockwise quarter turns, 0..3
    TranscodeKind kind = TranscodeKind::Reencode;
    uint32_t progress = 0;    // per mille: 0 pending, 1..999 running, 1000 complete
    bool failed = false;
    // Saved, but without the movie's sound: none of its sound tracks decodes.
    bool withoutSound = false;
    HRESULT failure = S_OK;   // what ended a failed job, as its worker reported it
    bool removeWhenDone = false;
    // A quick save never replaces a file: its name is made free again when it
    // starts, as files may have appeared since it was queued (an earlier save's).
    bool freeNameAtStart = false;
};
