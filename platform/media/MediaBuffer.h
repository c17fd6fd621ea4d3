#pragma once
// A block of sample memory with a maximum and a current length. A 2-D buffer
// (an image) also reports its pitch: bytes from one row to the next, negative
// for bottom-up images.

#include "util/Utils.h"

#include <cstdint>
#include <memory>

class MediaBuffer {
public:
    // A new zero-filled buffer of `maxLength` bytes (64-byte aligned), current length 0.
    static HRESULT Create(uint32_t maxLength, std::shared_ptr<MediaBuffer>* buffer);
    // A new image buffer of `rows` rows, each `abs(pitch)` bytes apart; current
    // length is rows × abs(pitch). A negative pitch makes row 0 the last in memory.
    static HRESULT Create2D(int32_t pitch, uint32_t rows, std::shared_ptr<MediaBuffer>* buffer);
    // Wraps memory owned elsewhere; `owner` keeps it alive as long as the buffer.
    static std::shared_ptr<MediaBuffer> Wrap(std::shared_ptr<void> owner, uint8_t* data,
                                             uint32_t maxLength, uint32_t currentLength,
                                             int32_t pitch = 0, uint32_t rows = 0);

    MediaBuffer(const MediaBuffer&) = delete;
    MediaBuffer& operator=(const MediaBuffer&) = delete;
    ~MediaBuffer() = default;

    // The start of the memory and its lengths; Unlock ends the access.
    HRESULT Lock(uint8_t** data, uint32_t* maxLength, uint32_t* currentLength);
    HRESULT Unlock();
    uint32_t GetMaxLength() const { return maxLength_; }
    uint32_t GetCurrentLength() const { return currentLength_; }
    // E_INVALIDARG beyond the maximum length.
    HRESULT SetCurrentLength(uint32_t length);

    bool Is2D() const { return rows_ != 0; }
    // First row of the image and the pitch; E_NOINTERFACE for a plain buffer.
    HRESULT Lock2D(uint8_t** scanline0, int32_t* pitch);
    HRESULT Unlock2D();
    int32_t GetPitch() const { return pitch_; }
    uint32_t GetRows() const { return rows_; }

private:
    MediaBuffer() = default;

    std::shared_ptr<void> owner_;
    uint8_t* data_ = nullptr;
    uint32_t maxLength_ = 0;
    uint32_t currentLength_ = 0;
    int32_t pitch_ = 0;
    uint32_t rows_ = 0;
};

HRESULT MFCreateMemoryBuffer(uint32_t maxLength, std::shared_ptr<MediaBuffer>* buffer);

// Copies `lines` rows of `widthInBytes` bytes between images with their own pitches.
HRESULT MFCopyImage(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                    int32_t sourcePitch, uint32_t widthInBytes, uint32_t lines);
