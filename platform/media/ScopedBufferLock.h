#pragma once
// Holds a MediaBuffer locked for one scope: Lock (or Lock2D) in the constructor,
// the matching Unlock when the scope ends, whichever way it ends.

#include "platform/media/MediaBuffer.h"

class ScopedBufferLock {
public:
    enum class Kind { Linear, TwoD };

    explicit ScopedBufferLock(MediaBuffer& buffer, Kind kind = Kind::Linear)
        : buffer_(buffer), kind_(kind)
    {
        if (kind_ == Kind::TwoD) {
            hr_ = buffer_.Lock2D(&data_, &pitch_);
        } else {
            hr_ = buffer_.Lock(&data_, &maxLength_, &currentLength_);
        }
    }
    ~ScopedBufferLock()
    {
        if (SUCCEEDED(hr_)) {
            if (kind_ == Kind::TwoD) {
                buffer_.Unlock2D();
            } else {
                buffer_.Unlock();
            }
        }
    }
    ScopedBufferLock(const ScopedBufferLock&) = delete;
    ScopedBufferLock& operator=(const ScopedBufferLock&) = delete;

    // The result of the lock call; the accessors below are valid only when it succeeded.
    HRESULT Result() const { return hr_; }
    uint8_t* Data() const { return data_; }
    uint32_t MaxLength() const { return maxLength_; }
    uint32_t CurrentLength() const { return currentLength_; }
    int32_t Pitch() const { return pitch_; }

private:
    MediaBuffer& buffer_;
    Kind kind_;
    HRESULT hr_ = E_FAIL;
    uint8_t* data_ = nullptr;
    uint32_t maxLength_ = 0;
    uint32_t currentLength_ = 0;
    int32_t pitch_ = 0;
};
