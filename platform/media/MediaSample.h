#pragma once
// A media sample: time and duration in 100-ns units, flags, attributes and one
// or more buffers.

#include "platform/media/Attributes.h"
#include "platform/media/MediaBuffer.h"

#include <memory>
#include <vector>

class MediaSample : public Attributes {
public:
    HRESULT GetSampleTime(int64_t* time) const;    // MF_E_NO_SAMPLE_TIMESTAMP when unset
    HRESULT SetSampleTime(int64_t time);
    HRESULT GetSampleDuration(int64_t* duration) const; // MF_E_NO_SAMPLE_DURATION when unset
    HRESULT SetSampleDuration(int64_t duration);
    HRESULT GetSampleFlags(uint32_t* flags) const;
    HRESULT SetSampleFlags(uint32_t flags);

    HRESULT AddBuffer(std::shared_ptr<MediaBuffer> buffer);
    HRESULT GetBufferCount(uint32_t* count) const;
    HRESULT GetBufferByIndex(uint32_t index, std::shared_ptr<MediaBuffer>* buffer) const;
    HRESULT RemoveAllBuffers();
    // The one buffer, or a new buffer holding all of them back to back.
    HRESULT ConvertToContiguousBuffer(std::shared_ptr<MediaBuffer>* buffer);
    HRESULT GetTotalLength(uint32_t* length) const;

private:
    bool hasTime_ = false;
    bool hasDuration_ = false;
    int64_t time_ = 0;
    int64_t duration_ = 0;
    uint32_t flags_ = 0;
    std::vector<std::shared_ptr<MediaBuffer>> buffers_;
};

HRESULT MFCreateSample(std::shared_ptr<MediaSample>* sample);
