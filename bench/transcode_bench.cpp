// transcode_bench INPUT OUTPUT ROTATION: one save exactly as the program runs
// it (H.264 factory registered, transcoder set-up and sample loop). Prints
// "frames=N seconds=S fps=F" last; exits 0 only when the save succeeded.
#include "platform/media/EncoderRegistry.h"
#include "transcode/H264ClassFactory.h"
#include "transcode/RotationTranscoder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT ROTATION\n", argv[0]);
        return 2;
    }
    TranscodeJob job;
    job.inputPath = argv[1];
    job.outputPath = argv[2];
    job.rotation = std::atoi(argv[3]);
    if (job.rotation < 1 || job.rotation > 3) {
        std::fprintf(stderr, "ROTATION must be 1, 2 or 3\n");
        return 2;
    }

    const auto factory = RegisterH264EncoderFactory();
    const auto start = std::chrono::steady_clock::now();
    HRESULT hr = S_OK;
    uint32_t frames = 0;
    {
        RotationTranscoder transcoder(&job);
        hr = transcoder.Initialize();
        while (SUCCEEDED(hr) && transcoder.GetProgress() < 1000) {
            hr = transcoder.ProcessSample();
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
