#pragma once
// Shared by the save tests: a whole save run as the job runner runs it, and
// what is read back from a saved movie with the ffprobe and ffmpeg tools.

#include "platform/media/EncoderRegistry.h"
#include "tests/support/TestSupport.h"
#include "transcode/H264ClassFactory.h"
#include "transcode/RotationTranscoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace savetest {

// Saves run as in the program: with the H.264 factory registered.
class RegisteredEncoderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { factory_ = RegisterH264EncoderFactory(); }
    static void TearDownTestSuite()
    {
        MFTUnregisterLocal(factory_);
        factory_.reset();
    }

private:
    static inline std::shared_ptr<H264ClassFactory> factory_;
};

// Looks at the transcoder after its set-up (`setUp`) and after every sample,
// with the step's result.
using SaveStep = std::function<void(const RotationTranscoder& transcoder, HRESULT hr, bool setUp)>;

// Set-up, then samples until done or failed; `rotation` is the user's turns.
inline HRESULT SaveWhole(const std::string& input, const std::string& output, int rotation,
                         const SaveStep& onStep = nullptr)
{
    TranscodeJob job;
    job.inputPath = input;
    job.outputPath = output;
    job.rotation = rotation;
    RotationTranscoder transcoder(&job);
    HRESULT hr = transcoder.Initialize();
    if (onStep) {
        onStep(transcoder, hr, true);
    }
    while (SUCCEEDED(hr) && transcoder.GetProgress() < 1000) {
        hr = transcoder.ProcessSample();
        if (onStep) {
            onStep(transcoder, hr, false);
        }
    }
    return hr;
}

inline std::string ProbeValue(const std::string& path, const std::string& stream, const std::string& entry)
{
    std::string output;
    testsupport::RunCommand("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries stream=" +
                                entry + " -of default=noprint_wrappers=1:nokey=1 " + testsupport::ShellQuote(path),
                            &output);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

inline double ProbeNumber(const std::string& path, const std::string& stream, const std::string& entry)
{
    const std::string text = ProbeValue(path, stream, entry);
    return text.empty() ? -1.0 : std::atof(text.c_str());
}

// Average PSNR (YUV, as the psnr filter reports it) of `output` against the
// source's stored pictures (its display matrix not applied) passed through
// the filter chain `reference`.
inline double Psnr(const std::string& output, const std::string& source, const std::string& reference)
{
    std::string log;
    testsupport::RunCommand("ffmpeg -nostdin -hide_banner -i " + testsupport::ShellQuote(output) +
                                " -noautorotate -i " + testsupport::ShellQuote(source) + " -lavfi '[1:v]" + reference +
                                ",scale=flags=area,format=yuv420p[ref];[0:v]format=yuv420p[out];"
                                "[out][ref]psnr' -f null - 2>&1",
                            &log);
    const std::string key = "average:";
    const size_t at = log.rfind(key);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no PSNR in: " << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        return 0;
    }
    const std::string value = log.substr(at + key.size(), 3);
    return value == "inf" ? 100.0 : std::atof(log.c_str() + at + key.size());
}

} // namespace savetest
