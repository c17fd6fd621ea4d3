// transcode_bench INPUT OUTPUT ROTATION [--lossless | --beside-cli]: one save
// exactly as the program runs it (H.264 factory registered, set-up and sample
// loop). ROTATION is the user's clockwise quarter turns (0..3) of the picture
// as the movie's display matrix shows it; 0 on a movie with a matrix bakes the
// matrix in (the lossless turn takes 1..3 only). Prints
// "frames=N seconds=S fps=F cpu_s=C peak_mb=M setup_s=T" last (frames and fps only for the
// re-encoding save); exits 0 only when the save succeeded. With --lossless the
// save is the lossless turn by rotation tag. With --beside-cli the ffmpeg tool
// then makes the same turn at the same settings into OUTPUT.cli.mp4 (without
// a display matrix), and a second line gives its figures as "cli ...".
// The clips measured were made by the ffmpeg tool as
//   -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10
//   -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10
//   -vf noise=alls=2:allf=t -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac
// and the same at 3840x2160 for 3 seconds.
#include "platform/media/EncoderRegistry.h"
#include "transcode/H264ClassFactory.h"
#include "transcode/LosslessRotator.h"
#include "transcode/RotationTranscoder.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double PeakMegabytes(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// User and system time of all threads.
double CpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The ffmpeg tool's own turn at the settings a save uses (quality 100 is
// CRF 18 at veryfast; an H.264 source's profile is capped at Main).
int RunCli(const char* input, const std::string& output, int rotation, uint32_t frames)
{
    const char* turn = rotation == 0   ? "null"
                       : rotation == 1 ? "transpose=1"
                       : rotation == 2 ? "hflip,vflip"
                                       : "transpose=2";
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", input, "-vf", turn, "-c:v",
               "libx264", "-preset", "veryfast", "-crf", "18", "-profile:v", "main", "-c:a", "aac",
               "-b:a", "160k", output.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("cli frames=%u seconds=%.3f fps=%.2f cpu_s=%.2f peak_mb=%.1f\n", frames, seconds,
                seconds > 0 ? frames / seconds : 0.0, CpuSeconds(RUSAGE_CHILDREN),
                PeakMegabytes(RUSAGE_CHILDREN));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool lossless = argc == 5 && std::strcmp(argv[4], "--lossless") == 0;
    const bool besideCli = argc == 5 && std::strcmp(argv[4], "--beside-cli") == 0;
    if (argc != 4 && !lossless && !besideCli) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT ROTATION [--lossless | --beside-cli]\n", argv[0]);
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
    double setupSeconds = 0;
    {
        RotationTranscoder transcoder(&job);
        LosslessRotator rotator(&job);
        MovieSave& save = lossless ? static_cast<MovieSave&>(rotator) : transcoder;
        hr = save.Initialize();
        setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    std::printf("frames=%u seconds=%.3f fps=%.2f cpu_s=%.2f peak_mb=%.1f setup_s=%.3f\n", frames, seconds,
                seconds > 0 ? frames / seconds : 0.0, CpuSeconds(RUSAGE_SELF), PeakMegabytes(RUSAGE_SELF),
                setupSeconds);
    std::fflush(stdout);
    if (besideCli && SUCCEEDED(hr)) {
        return RunCli(argv[1], std::string(argv[2]) + ".cli.mp4", job.rotation, frames);
    }
    return SUCCEEDED(hr) ? 0 : 1;
}
