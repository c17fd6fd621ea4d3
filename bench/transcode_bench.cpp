// transcode_bench INPUT OUTPUT ROTATION [--lossless]: one save exactly as the
// program runs it (H.264 factory registered, set-up and sample loop). ROTATION
// is the user's clockwise quarter turns (0..3) of the picture as the movie's
// display matrix shows it; 0 on a movie with a matrix bakes the matrix in
// (the lossless turn takes 1..3 only). Prints
// "frames=N seconds=S fps=F" last (frames and fps only for the re-encoding
// save); exits 0 only when the save succeeded. With --lossless the save is
// the lossless turn by rotation tag.
#include "platform/media/EncoderRegistry.h"
#include "transcode/H264ClassFactory.h"
#include "transcode/LosslessRotator.h"
#include "transcode/RotationTranscoder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const bool lossless = argc == 5 && std::strcmp(argv[4], "--lossless") == 0;
    if (argc != 4 && !lossless) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT ROTATION [--lossless]\n", argv[0]);
        return 2;
    }
    TranscodeJob job(argv[1], argv[2], std::atoi(argv[3]),
                     lossless ? TranscodeKind::LosslessTurn : TranscodeKind::Reencode);
    if (job.rotation < 0 || job.rotation > 3) {
        std::fprintf(stderr, "ROTATION must be 0, 1, 2 or 3\n");
        return 2;
    }

    const auto factory = RegisterH264EncoderFactory();
    const auto start = std::chrono::steady_clock::now();
    HRESULT hr = S_OK;
    uint32_t frames = 0;
    {
        RotationTranscoder transcoder(&job);
        LosslessRotator rotator(&job);
        MovieSave& save = lossless ? static_cast<MovieSave&>(rotator) : transcoder;
        hr = save.Initialize();
        while (SUCCEEDED(hr) && save.GetProgress() < 1000) {
            hr = save.ProcessSample();
        }
        frames = transcoder.GetVideoFrameCount();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    MFTUnregisterLocal(factory);
    if (FAILED(hr)) {
        std::fprintf(stderr, "save failed: hr=0x%x\n", static_cast<unsigned>(hr));
    }
    std::printf("frames=%u seconds=%.3f fps=%.2f\n", frames, seconds,
                seconds > 0 ? frames / seconds : 0.0);
    return SUCCEEDED(hr) ? 0 : 1;
}
