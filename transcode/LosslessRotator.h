#pragma once
// Makes the turned copy without re-encoding: every stream MP4 can carry is
// copied packet by packet, with its time stamps, into a new MP4 file, and only
// the video's display matrix is turned by the job's rotation. Players that
// honour the matrix show the copy turned; pictures and sound are the source's
// own bytes. One rotator serves one job and lives on that job's worker thread.

#include "transcode/MovieSave.h"
#include "transcode/TranscodeJob.h"
#include "util/Utils.h"

#include <array>
#include <cstdint>
#include <memory>

// A display matrix as FFmpeg keeps it (AV_PKT_DATA_DISPLAYMATRIX): nine
// values, row-vector convention, 16.16 fixed point except the last column (2.30).
using DisplayMatrix = std::array<int32_t, 9>;

// `source` (null: the identity) followed by `quarterTurns` clockwise quarter
// turns of the displayed picture. A mirror in the source stays a mirror.
DisplayMatrix TurnDisplayMatrix(const int32_t* source, int quarterTurns);

class LosslessRotator : public MovieSave {
public:
    // Does no work; `job` is not owned and must outlive the rotator.
    explicit LosslessRotator(TranscodeJob* job);
    // An output that was not finished is removed; an existing file of the
    // output's name is left untouched.
    ~LosslessRotator() override;
    LosslessRotator(const LosslessRotator&) = delete;
    LosslessRotator& operator=(const LosslessRotator&) = delete;

    // Opens the movie, refuses one whose video MP4 cannot carry (or one
    // without video), and writes the output's header.
    HRESULT Initialize() override;
    // Copies one packet; at the end of the movie completes the file and gives
    // it the output's name.
    HRESULT ProcessSample() override;
    // Per mille of the movie's bytes read.
    uint32_t GetProgress() const override;
    // Any thread: makes a blocking read of the movie return, and abandons the
    // output up to the moment it would replace an existing file.
    void Interrupt() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
