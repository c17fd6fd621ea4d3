/*
 * Keeps GUID-keyed values in a vector in insertion order, guarded by one mutex per store. Every
 * write goes through SetLocked, which replaces an existing key's value in place or appends, so
 * each key appears at most once. Reads lock, scan linearly and copy the value out. Methods that
 * touch two stores snapshot one under its lock and release it before touching the other, so no
 * call holds two stores' locks at once.
 */
#include "platform/media/Attributes.h"

#include <algorithm>
#include <cstring>

// Indices 1 to 7 follow the order of AttributeValue's alternatives, so reordering that variant
// changes these results; an empty value gives VT_EMPTY.
VarType VariantType(const AttributeValue& value)
{
    switch (value.index()) {
    case 1: return VT_UI4;
    case 2: return VT_UI8;
    case 3: return VT_R8;
    case 4: return VT_CLSID;
    case 5: return VT_LPWSTR;
    case 6: return VT_VECTOR_UI1;
    case 7: return VT_UNKNOWN;
    default: return VT_EMPTY;
    }
}

// Only the source is locked; the object being built is not yet visible to other threads.
Attributes::Attributes(const Attributes& other)
{
    std::lock_guard lock(other.mutex_);
    items_ = other.items_;
}

Attributes& Attributes::operator=(const Attributes& other)
{
    if (this != &other) {
        std::vector<Item> copy;
        {
            // The source's lock is released before this store's lock is taken, so two stores
            // assigned to each other from two threads cannot deadlock.
            std::lock_guard lock(other.mutex_);
            copy = other.items_;
        }
        std::lock_guard lock(mutex_);
        items_ = std::move(copy);
    }
    return *this;
}

template <typename T>
HRESULT Attributes::GetTyped(const GUID& key, T* value) const
{
    if (value == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(mutex_);
    for (const Item& item : items_) {
        // Keys are unique, so the first match is the only one. Values are not converted: a UINT32
        // read through GetUINT64 gives MF_E_INVALIDTYPE.
        if (item.key == key) {
            const T* typed = std::get_if<T>(&item.value);
            if (typed == nullptr) {
                return MF_E_INVALIDTYPE;
            }
            *value = *typed;
            return S_OK;
        }
    }
    return MF_E_ATTRIBUTENOTFOUND;
}

HRESULT Attributes::GetUINT32(const GUID& key, uint32_t* value) const { return GetTyped(key, value); }
HRESULT Attributes::GetUINT64(const GUID& key, uint64_t* value) const { return GetTyped(key, value); }
HRESULT Attributes::GetDouble(const GUID& key, double* value) const { return GetTyped(key, value); }
HRESULT Attributes::GetGUID(const GUID& key, GUID* value) const { return GetTyped(key, value); }
HRESULT Attributes::GetString(const GUID& key, std::string* value) const { return GetTyped(key, value); }
HRESULT Attributes::GetBlob(const GUID& key, std::vector<uint8_t>* value) const { return GetTyped(key, value); }
HRESULT Attributes::GetUnknown(const GUID& key, std::shared_ptr<void>* value) const { return GetTyped(key, value); }

HRESULT Attributes::GetBlob(const GUID& key, void* buffer, uint32_t bufferSize, uint32_t* blobSize) const
{
    if (buffer == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(mutex_);
    for (const Item& item : items_) {
        if (item.key == key) {
            const auto* blob = std::get_if<std::vector<uint8_t>>(&item.value);
            if (blob == nullptr) {
                return MF_E_INVALIDTYPE;
            }
            // On this failure neither the buffer nor *blobSize is written; the vector overload
            // gives the size.
            if (blob->size() > bufferSize) {
                return MF_E_BUFFERTOOSMALL;
            }
            std::memcpy(buffer, blob->data(), blob->size());
            if (blobSize != nullptr) {
                *blobSize = static_cast<uint32_t>(blob->size());
            }
            return S_OK;
        }
    }
    return MF_E_ATTRIBUTENOTFOUND;
}

HRESULT Attributes::GetItem(const GUID& key, AttributeValue* value) const
{
    if (value == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(mutex_);
    for (const Item& item : items_) {
        if (item.key == key) {
            *value = item.value;
            return S_OK;
        }
    }
    return MF_E_ATTRIBUTENOTFOUND;
}

// An existing key keeps its position and takes the new value; a new key goes at the end, which
// fixes its index for GetItemByIndex.
HRESULT Attributes::SetLocked(const GUID& key, AttributeValue value)
{
    std::lock_guard lock(mutex_);
    for (Item& item : items_) {
        if (item.key == key) {
            item.value = std::move(value);
            return S_OK;
        }
    }
    items_.push_back(Item{key, std::move(value)});
    return S_OK;
}

HRESULT Attributes::SetUINT32(const GUID& key, uint32_t value) { return SetLocked(key, value); }
HRESULT Attributes::SetUINT64(const GUID& key, uint64_t value) { return SetLocked(key, value); }
HRESULT Attributes::SetDouble(const GUID& key, double value) { return SetLocked(key, value); }
HRESULT Attributes::SetGUID(const GUID& key, const GUID& value) { return SetLocked(key, value); }
HRESULT Attributes::SetString(const GUID& key, const std::string& value) { return SetLocked(key, value); }
HRESULT Attributes::SetUnknown(const GUID& key, std::shared_ptr<void> value) { return SetLocked(key, std::move(value)); }

HRESULT Attributes::SetBlob(const GUID& key, const void* data, uint32_t size)
{
    // Null is accepted only with size zero, storing an empty blob.
    if (data == nullptr && size != 0) {
        return E_POINTER;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    return SetLocked(key, std::vector<uint8_t>(bytes, bytes + size));
}

HRESULT Attributes::SetItem(const GUID& key, const AttributeValue& value)
{
    // Refusing the empty value means no stored item is ever empty.
    if (value.index() == 0) {
        return E_INVALIDARG;
    }
    return SetLocked(key, value);
}

HRESULT Attributes::DeleteItem(const GUID& key)
{
    std::lock_guard lock(mutex_);
    // An absent key still gives S_OK. Items after a deleted one move down one index.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const Item& item) { return item.key == key; }),
                 items_.end());
    return S_OK;
}

HRESULT Attributes::DeleteAllItems()
{
    std::lock_guard lock(mutex_);
    items_.clear();
    return S_OK;
}

bool Attributes::HasItem(const GUID& key) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(items_.begin(), items_.end(), [&](const Item& item) { return item.key == key; });
}

HRESULT Attributes::GetCount(uint32_t* count) const
{
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = GetCount();
    return S_OK;
}

uint32_t Attributes::GetCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(items_.size());
}

HRESULT Attributes::GetItemByIndex(uint32_t index, GUID* key, AttributeValue* value) const
{
    if (key == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(mutex_);
    // Indices follow insertion order: after setting A, B, C and deleting A, index 0 is B.
    if (index >= items_.size()) {
        return E_INVALIDARG;
    }
    *key = items_[index].key;
    if (value != nullptr) {
        *value = items_[index].value;
    }
    return S_OK;
}

HRESULT Attributes::CopyAllItems(Attributes* destination) const
{
    if (destination == nullptr) {
        return E_POINTER;
    }
    if (destination == this) {
        return S_OK;
    }
    std::vector<Item> copy;
    {
        std::lock_guard lock(mutex_);
        copy = items_;
    }
    // Items are set one by one, so another thread may see the destination partly copied; its keys
    // absent here are kept.
    for (Item& item : copy) {
        destination->SetLocked(item.key, std::move(item.value));
    }
    return S_OK;
}

bool Attributes::IsEqual(const Attributes& other) const
{
    if (&other == this) {
        return true;
    }
    // Compares a snapshot of this store with the other's live state, taking the other's lock per
    // call.
    std::vector<Item> mine;
    {
        std::lock_guard lock(mutex_);
        mine = items_;
    }
    if (mine.size() != other.GetCount()) {
        return false;
    }
    // With unique keys, equal counts plus every key here found with an equal value means the key
    // sets match. Variant equality needs the same type, so UINT32 5 and UINT64 5 differ, and
    // shared objects match only as the same pointer.
    for (const Item& item : mine) {
        AttributeValue value;
        if (FAILED(other.GetItem(item.key, &value)) || !(value == item.value)) {
            return false;
        }
    }
    return true;
}

HRESULT MFGetAttributeSize(const Attributes& attributes, const GUID& key, uint32_t* width,
                           uint32_t* height)
{
    if (width == nullptr || height == nullptr) {
        return E_POINTER;
    }
    uint64_t packed = 0;
    // A missing key or one not stored as UINT64 returns that failure with width and height
    // unwritten.
    const HRESULT hr = attributes.GetUINT64(key, &packed);
    if (FAILED(hr)) {
        return hr;
    }
    *width = static_cast<uint32_t>(packed >> 32);
    *height = static_cast<uint32_t>(packed & 0xFFFFFFFFu);
    return S_OK;
}

HRESULT MFSetAttributeSize(Attributes& attributes, const GUID& key, uint32_t width, uint32_t height)
{
    // Width 1920 and height 1080 become 0x0000078000000438: 0x780 in the high half, 0x438 in the
    // low.
    return attributes.SetUINT64(key, (static_cast<uint64_t>(width) << 32) | height);
}

HRESULT MFGetAttributeRatio(const Attributes& attributes, const GUID& key, uint32_t* numerator,
                            uint32_t* denominator)
{
    // Ratios share the size packing: 30000/1001 is 30000 high, 1001 low.
    return MFGetAttributeSize(attributes, key, numerator, denominator);
}

HRESULT MFSetAttributeRatio(Attributes& attributes, const GUID& key, uint32_t numerator,
                            uint32_t denominator)
{
    return MFSetAttributeSize(attributes, key, numerator, denominator);
}

uint32_t MFGetAttributeUINT32(const Attributes& attributes, const GUID& key, uint32_t fallback)
{
    uint32_t value = 0;
    // The fallback covers both a missing key and one stored as another type.
    return SUCCEEDED(attributes.GetUINT32(key, &value)) ? value : fallback;
}

uint64_t MFGetAttributeUINT64(const Attributes& attributes, const GUID& key, uint64_t fallback)
{
    uint64_t value = 0;
    return SUCCEEDED(attributes.GetUINT64(key, &value)) ? value : fallback;
}
