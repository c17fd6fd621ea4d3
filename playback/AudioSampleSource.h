#pragma once
// Where the audio clock takes its sound from. The audio callback calls it, so
// it must answer at once: a sample, "none yet", or "no more".

#include "ui/DecodedSample.h"

#include <memory>

enum class AudioTake {
    Sample, // `sample` holds the next sound
    Empty,  // none is queued now, more will come
    Ended,  // the sound has ended (or the source stops) and nothing is queued
};

class AudioSampleSource {
public:
    // Never waits beyond a brief queue lock.
    virtual AudioTake TryPopAudioSample(std::unique_ptr<DecodedSample>* sample) = 0;

protected:
    ~AudioSampleSource() = default;
};
