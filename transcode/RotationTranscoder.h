#pragma once
// Copies one movie into a new MP4 file with the picture turned by the job's
// rotation, counted from the picture as the source's display matrix shows it
// (the copy carries no matrix): reads video as RGB32 and sound as PCM, turns every frame, passes
// the sound through the audio processor, and writes H.264 and AAC.
// One transcoder serves one job and lives on that job's worker thread only;
// Interrupt may come from any thread.

#include "transcode/EncodedVideoSize.h"
#include "transcode/MovieSave.h"
#include "transcode/TranscodeJob.h"
#include "util/Utils.h"

#include <cstdint>
#include <memory>

// Rotations 1 and 3 (quarter turns) swap width and height; 2 and 0 keep them.
HRESULT RotateSize(int rotation, uint32_t* width, uint32_t* height);

class RotationTranscoder : public MovieSave {
public:
    // Does no work; `job` is not owned and must outlive the transcoder.
    explicit RotationTranscoder(TranscodeJob* job);
    // A transcoder destroyed before its writer finalised removes the partial
    // temporary file and leaves any existing output untouched.
    ~RotationTranscoder() override;
    RotationTranscoder(const RotationTranscoder&) = delete;
    RotationTranscoder& operator=(const RotationTranscoder&) = delete;

    // Opens the movie and prepares the writer; called once, before ProcessSample.
    HRESULT Initialize() override;
    // Reads, converts and writes one sample. S_OK means call again unless
    // GetProgress() is 1000; a failure means the save failed.
    HRESULT ProcessSample() override;
    // Per mille done: 0 before the first sample, 1..999 while writing, 1000 once finalised.
    uint32_t GetProgress() const override;
    // Video frames written so far.
    uint32_t GetVideoFrameCount() const;
    // Known once set up: no sound track of the movie decodes, so the copy is silent.
    bool LeftOutSound() const override;
    // Any thread: stops reading the movie, so a read waiting on the file
    // returns and the save fails (a cancel).
    void Interrupt() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
