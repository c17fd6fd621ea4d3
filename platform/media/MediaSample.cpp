/*
 * Holds one sample's timing, flags and ordered list of shared buffers; each getter answers through
 * an out pointer with an HRESULT. Time and duration each carry a has-flag that only their setter
 * raises, so each getter fails until the matching setter has run, while flags read as 0 by
 * default. ConvertToContiguousBuffer sizes a joined copy through GetTotalLength, then leaves that
 * copy as the sample's only buffer.
 */
#include "platform/media/MediaSample.h"

#include <cstring>

HRESULT MediaSample::GetSampleTime(int64_t* time) const
{
    if (time == nullptr) {
        return E_POINTER;
    }
    if (!hasTime_) {
        return MF_E_NO_SAMPLE_TIMESTAMP;
    }
    *time = time_;
    return S_OK;
}

HRESULT MediaSample::SetSampleTime(int64_t time)
{
    time_ = time;
    hasTime_ = true;
    return S_OK;
}

HRESULT MediaSample::GetSampleDuration(int64_t* duration) const
{
    if (duration == nullptr) {
        return E_POINTER;
    }
    if (!hasDuration_) {
        return MF_E_NO_SAMPLE_DURATION;
    }
    *duration = duration_;
    return S_OK;
}

HRESULT MediaSample::SetSampleDuration(int64_t duration)
{
    duration_ = duration;
    hasDuration_ = true;
    return S_OK;
}

HRESULT MediaSample::GetSampleFlags(uint32_t* flags) const
{
    if (flags == nullptr) {
        return E_POINTER;
    }
    *flags = flags_;
    return S_OK;
}

HRESULT MediaSample::SetSampleFlags(uint32_t flags)
{
    flags_ = flags;
    return S_OK;
}

HRESULT MediaSample::AddBuffer(std::shared_ptr<MediaBuffer> buffer)
{
    if (!buffer) {
        return E_POINTER;
    }
    // Null buffers are refused above, but the same buffer may be added more than once. The list
    // keeps insertion order, which is the order ConvertToContiguousBuffer copies in.
    buffers_.push_back(std::move(buffer));
    return S_OK;
}

HRESULT MediaSample::GetBufferCount(uint32_t* count) const
{
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = static_cast<uint32_t>(buffers_.size());
    return S_OK;
}

HRESULT MediaSample::GetBufferByIndex(uint32_t index, std::shared_ptr<MediaBuffer>* buffer) const
{
    if (buffer == nullptr) {
        return E_POINTER;
    }
    if (index >= buffers_.size()) {
        return E_INVALIDARG;
    }
    *buffer = buffers_[index];
    return S_OK;
}

HRESULT MediaSample::RemoveAllBuffers()
{
    buffers_.clear();
    return S_OK;
}

HRESULT MediaSample::ConvertToContiguousBuffer(std::shared_ptr<MediaBuffer>* buffer)
{
    if (buffer == nullptr) {
        return E_POINTER;
    }
    if (buffers_.empty()) {
        return E_UNEXPECTED;
    }
    // A lone buffer is handed back as it is, with no copy and no change to the list.
    if (buffers_.size() == 1) {
        *buffer = buffers_.front();
        return S_OK;
    }
    uint32_t total = 0;
    HRESULT hr = GetTotalLength(&total);
    if (FAILED(hr)) {
        return hr;
    }
    std::shared_ptr<MediaBuffer> joined;
    hr = MediaBuffer::Create(total, &joined);
    if (FAILED(hr)) {
        return hr;
    }
    uint8_t* destination = nullptr;
    joined->Lock(&destination, nullptr, nullptr);
    // Each part is copied right after the previous one: parts of 100, 200 and 50 bytes land at
    // offsets 0, 100 and 300 of a 350-byte buffer.
    for (const auto& part : buffers_) {
        uint8_t* data = nullptr;
        uint32_t length = 0;
        part->Lock(&data, nullptr, &length);
        std::memcpy(destination, data, length);
        part->Unlock();
        destination += length;
    }
    joined->Unlock();
    joined->SetCurrentLength(total);
    // The sample now holds only the joined buffer, so a second call takes the single-buffer path.
    buffers_.assign(1, joined);
    *buffer = std::move(joined);
    return S_OK;
}

HRESULT MediaSample::GetTotalLength(uint32_t* length) const
{
    if (length == nullptr) {
        return E_POINTER;
    }
    // Summing in 64 bits lets a total past the 32-bit range be caught and refused instead of
    // wrapping.
    uint64_t total = 0;
    for (const auto& part : buffers_) {
        total += part->GetCurrentLength();
    }
    if (total > 0xFFFFFFFFull) {
        return E_UNEXPECTED;
    }
    *length = static_cast<uint32_t>(total);
    return S_OK;
}

HRESULT MFCreateSample(std::shared_ptr<MediaSample>* sample)
{
    if (sample == nullptr) {
        return E_POINTER;
    }
    *sample = std::make_shared<MediaSample>();
    return S_OK;
}
