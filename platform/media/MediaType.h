#pragma once
// A media type: the attributes that describe one stream's format.

#include "platform/media/Attributes.h"

#include <memory>

class MediaType : public Attributes {
public:
    MediaType() = default;
    MediaType(const MediaType& other) = default;
    MediaType& operator=(const MediaType& other) = default;

    HRESULT GetMajorType(GUID* majorType) const;
    // A new type holding a copy of every attribute.
    std::shared_ptr<MediaType> Clone() const;
};

HRESULT MFCreateMediaType(std::shared_ptr<MediaType>* type);
