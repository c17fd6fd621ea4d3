#pragma once
// An ordered, thread-safe attribute store keyed by GUID. Media types, reader and
// writer settings and samples all describe themselves with one.

#include "platform/media/AttributeValue.h"
#include "platform/media/Guid.h"
#include "util/Utils.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>


// Variant type numbers of the values, as the media type dump prints them.
enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_R8 = 5,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_UI8 = 21,
    VT_LPWSTR = 31,
    VT_CLSID = 72,
    VT_VECTOR_UI1 = 4113,
};
VarType VariantType(const AttributeValue& value);

class Attributes {
public:
    Attributes() = default;
    Attributes(const Attributes& other);
    Attributes& operator=(const Attributes& other);
    virtual ~Attributes() = default;

    HRESULT GetUINT32(const GUID& key, uint32_t* value) const;
    HRESULT GetUINT64(const GUID& key, uint64_t* value) const;
    HRESULT GetDouble(const GUID& key, double* value) const;
    HRESULT GetGUID(const GUID& key, GUID* value) const;
    HRESULT GetString(const GUID& key, std::string* value) const;
    HRESULT GetBlob(const GUID& key, std::vector<uint8_t>* value) const;
    // Copies the blob into `buffer`; MF_E_BUFFERTOOSMALL when it does not fit.
    HRESULT GetBlob(const GUID& key, void* buffer, uint32_t bufferSize, uint32_t* blobSize) const;
    HRESULT GetUnknown(const GUID& key, std::shared_ptr<void>* value) const;
    HRESULT GetItem(const GUID& key, AttributeValue* value) const;

    HRESULT SetUINT32(const GUID& key, uint32_t value);
    HRESULT SetUINT64(const GUID& key, uint64_t value);
    HRESULT SetDouble(const GUID& key, double value);
    HRESULT SetGUID(const GUID& key, const GUID& value);
    HRESULT SetString(const GUID& key, const std::string& value);
    HRESULT SetBlob(const GUID& key, const void* data, uint32_t size);
    HRESULT SetUnknown(const GUID& key, std::shared_ptr<void> value);
    HRESULT SetItem(const GUID& key, const AttributeValue& value);

    HRESULT DeleteItem(const GUID& key);
    HRESULT DeleteAllItems();
    bool HasItem(const GUID& key) const;

    HRESULT GetCount(uint32_t* count) const;
    uint32_t GetCount() const;
    // E_INVALIDARG past the end.
    HRESULT GetItemByIndex(uint32_t index, GUID* key, AttributeValue* value) const;
    // Copies every attribute into `destination` (replacing same keys).
    HRESULT CopyAllItems(Attributes* destination) const;
    // Same keys with the same values, in any order.
    bool IsEqual(const Attributes& other) const;

private:
    struct Item {
        GUID key;
        AttributeValue value;
    };
    template <typename T>
    HRESULT GetTyped(const GUID& key, T* value) const;
    HRESULT SetLocked(const GUID& key, AttributeValue value);

    mutable std::mutex mutex_;
    std::vector<Item> items_; // protected by mutex_, in insertion order
};

// Packed pairs: the first value in the high 32 bits, the second in the low.
HRESULT MFGetAttributeSize(const Attributes& attributes, const GUID& key, uint32_t* width,
                           uint32_t* height);
HRESULT MFSetAttributeSize(Attributes& attributes, const GUID& key, uint32_t width,
                           uint32_t height);
HRESULT MFGetAttributeRatio(const Attributes& attributes, const GUID& key, uint32_t* numerator,
                            uint32_t* denominator);
HRESULT MFSetAttributeRatio(Attributes& attributes, const GUID& key, uint32_t numerator,
                            uint32_t denominator);
uint32_t MFGetAttributeUINT32(const Attributes& attributes, const GUID& key, uint32_t fallback);
uint64_t MFGetAttributeUINT64(const Attributes& attributes, const GUID& key, uint64_t fallback);
