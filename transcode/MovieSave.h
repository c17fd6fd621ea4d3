#pragma once
// One way of making a job's turned copy, driven step by step by the job
// runner on its worker thread: Initialize once, then ProcessSample until the
// progress reaches 1000 or a step fails. Destroying a save that did not finish
// leaves no output file behind.

#include "transcode/TranscodeJob.h"
#include "util/Utils.h"

#include <cstdint>
#include <memory>

class MovieSave {
public:
    virtual ~MovieSave() = default;

    // Opens the movie and prepares the output; called once.
    virtual HRESULT Initialize() = 0;
    // One step of the work. S_OK means call again unless GetProgress() is 1000.
    virtual HRESULT ProcessSample() = 0;
    // Per mille done: 0 before the first step, 1..999 while writing, 1000 once finished.
    virtual uint32_t GetProgress() const = 0;
    // The movie has sound, but the copy was made without it (no sound track
    // of it decodes).
    virtual bool LeftOutSound() const { return false; }
    // Any thread, also while a step runs: makes blocking reads of the movie
    // return, so a cancel does not wait on a stalled file.
    virtual void Interrupt() = 0;
};

// The save the job's kind asks for; `job` is not owned and must outlive it.
std::unique_ptr<MovieSave> CreateMovieSave(TranscodeJob* job);
