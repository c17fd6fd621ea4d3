/*
 * Picks the save a job asks for: a LosslessRotator for a lossless turn, otherwise a
 * RotationTranscoder, including when `job` is null.
 */
#include "transcode/MovieSave.h"

#include "transcode/LosslessRotator.h"
#include "transcode/RotationTranscoder.h"

std::unique_ptr<MovieSave> CreateMovieSave(TranscodeJob* job)
{
    if (job != nullptr && job->kind == TranscodeKind::LosslessTurn) {
        return std::make_unique<LosslessRotator>(job);
    }
    return std::make_unique<RotationTranscoder>(job);
}
