#include "transcode/RotationTranscoder.h"

struct RotationTranscoder::Impl {
    TranscodeJob* job = nullptr;
    uint32_t progress = 0;
};

RotationTranscoder::RotationTranscoder(TranscodeJob* job) : impl_(std::make_unique<Impl>())
{
    impl_->job = job;
}

RotationTranscoder::~RotationTranscoder() = default;

HRESULT RotationTranscoder::Initialize()
{
    return E_NOTIMPL;
}

HRESULT RotationTranscoder::ProcessSample()
{
    return E_NOTIMPL;
}

uint32_t RotationTranscoder::GetProgress() const
{
    return impl_->progress;
}
