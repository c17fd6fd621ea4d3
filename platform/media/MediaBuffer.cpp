/*
 * A MediaBuffer either owns a zeroed, 64-byte-aligned block (Create, Create2D) or points into
 * memory kept alive by a caller-supplied owner (Wrap). In both cases owner_ is what frees the
 * memory. Lock and Unlock only hand out pointers and keep no state. A buffer counts as 2-D exactly
 * when rows_ is non-zero.
 */
#include "platform/media/MediaBuffer.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kBufferAlignment = 64;

std::shared_ptr<void> AllocateZeroed(size_t size)
{
    // std::aligned_alloc needs a size that is a multiple of the alignment, so 100 becomes 128. A
    // size of 0 still allocates 64 bytes, but memset then clears 0 of them.
    const size_t rounded = (size + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
    void* memory = std::aligned_alloc(kBufferAlignment, rounded == 0 ? kBufferAlignment : rounded);
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, rounded);
    // The deleter calls std::free, which matches std::aligned_alloc.
    return std::shared_ptr<void>(memory, [](void* p) { std::free(p); });
}
} // namespace

HRESULT MediaBuffer::Create(uint32_t maxLength, std::shared_ptr<MediaBuffer>* buffer)
{
    if (buffer == nullptr) {
        return E_POINTER;
    }
    std::shared_ptr<void> memory = AllocateZeroed(maxLength);
    if (!memory) {
        return E_OUTOFMEMORY;
    }
    // The constructor is private, so std::make_shared cannot reach it and new is used instead.
    std::shared_ptr<MediaBuffer> created(new MediaBuffer());
    created->data_ = static_cast<uint8_t*>(memory.get());
    created->owner_ = std::move(memory);
    // maxLength_ is the requested size, not the rounded one, and SetCurrentLength checks against
    // it.
    created->maxLength_ = maxLength;
    *buffer = std::move(created);
    return S_OK;
}

HRESULT MediaBuffer::Create2D(int32_t pitch, uint32_t rows, std::shared_ptr<MediaBuffer>* buffer)
{
    if (buffer == nullptr) {
        return E_POINTER;
    }
    if (pitch == 0 || rows == 0) {
        return E_INVALIDARG;
    }
    // The absolute value is taken in 64 bits, so INT32_MIN does not overflow. For example, a pitch
    // of -1920 with 1080 rows gives 2,073,600.
    const uint64_t length = static_cast<uint64_t>(pitch < 0 ? -static_cast<int64_t>(pitch) : pitch) * rows;
    if (length > 0xFFFFFFFFull) {
        return E_INVALIDARG;
    }
    HRESULT hr = Create(static_cast<uint32_t>(length), buffer);
    if (FAILED(hr)) {
        return hr;
    }
    (*buffer)->currentLength_ = static_cast<uint32_t>(length);
    (*buffer)->pitch_ = pitch;
    (*buffer)->rows_ = rows;
    return S_OK;
}

std::shared_ptr<MediaBuffer> MediaBuffer::Wrap(std::shared_ptr<void> owner, uint8_t* data,
                                               uint32_t maxLength, uint32_t currentLength,
                                               int32_t pitch, uint32_t rows)
{
    std::shared_ptr<MediaBuffer> buffer(new MediaBuffer());
    buffer->owner_ = std::move(owner);
    buffer->data_ = data;
    buffer->maxLength_ = maxLength;
    buffer->currentLength_ = currentLength;
    buffer->pitch_ = pitch;
    // With a pitch of 0 the rows are dropped, so a plain wrap never reports Is2D.
    buffer->rows_ = pitch != 0 ? rows : 0;
    return buffer;
}

HRESULT MediaBuffer::Lock(uint8_t** data, uint32_t* maxLength, uint32_t* currentLength)
{
    if (data == nullptr) {
        return E_POINTER;
    }
    *data = data_;
    if (maxLength != nullptr) {
        *maxLength = maxLength_;
    }
    if (currentLength != nullptr) {
        *currentLength = currentLength_;
    }
    return S_OK;
}

// There is nothing to release, because Lock took nothing.
HRESULT MediaBuffer::Unlock()
{
    return S_OK;
}

HRESULT MediaBuffer::SetCurrentLength(uint32_t length)
{
    // A length equal to the maximum is accepted.
    if (length > maxLength_) {
        return E_INVALIDARG;
    }
    currentLength_ = length;
    return S_OK;
}

// For a bottom-up image with pitch -8 and 3 rows, scanline0 is data_ + 16 and the caller steps
// back 8 bytes per row.
HRESULT MediaBuffer::Lock2D(uint8_t** scanline0, int32_t* pitch)
{
    if (scanline0 == nullptr || pitch == nullptr) {
        return E_POINTER;
    }
    if (!Is2D()) {
        return E_NOINTERFACE;
    }
    // With a negative pitch the first row is the last one in memory.
    *scanline0 = pitch_ > 0 ? data_ : data_ + static_cast<size_t>(-pitch_) * (rows_ - 1);
    *pitch = pitch_;
    return S_OK;
}

HRESULT MediaBuffer::Unlock2D()
{
    // This gives the same result for a plain buffer as Lock2D does.
    return Is2D() ? S_OK : E_NOINTERFACE;
}

HRESULT MFCreateMemoryBuffer(uint32_t maxLength, std::shared_ptr<MediaBuffer>* buffer)
{
    return MediaBuffer::Create(maxLength, buffer);
}

HRESULT MFCopyImage(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                    int32_t sourcePitch, uint32_t widthInBytes, uint32_t lines)
{
    if (destination == nullptr || source == nullptr) {
        return E_POINTER;
    }
    // One memcpy is enough only when both images store their rows back to back at exactly
    // widthInBytes.
    if (destinationPitch == sourcePitch && static_cast<uint32_t>(sourcePitch) == widthInBytes) {
        std::memcpy(destination, source, static_cast<size_t>(widthInBytes) * lines);
        return S_OK;
    }
    // Adding a negative pitch walks upward through memory. A line count of 0 copies nothing.
    for (uint32_t row = 0; row < lines; ++row) {
        std::memcpy(destination, source, widthInBytes);
        destination += destinationPitch;
        source += sourcePitch;
    }
    return S_OK;
}
