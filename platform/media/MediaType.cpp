/*
 * Gives a media type a reader for its major-type attribute, a Clone that copy-constructs every
 * attribute into a new shared object, and a factory.
 */
#include "platform/media/MediaType.h"

#include "platform/media/MediaGuids.h"

HRESULT MediaType::GetMajorType(GUID* majorType) const
{
    return GetGUID(MF_MT_MAJOR_TYPE, majorType);
}

std::shared_ptr<MediaType> MediaType::Clone() const
{
    return std::make_shared<MediaType>(*this);
}

HRESULT MFCreateMediaType(std::shared_ptr<MediaType>* type)
{
    if (type == nullptr) {
        return E_POINTER;
    }
    *type = std::make_shared<MediaType>();
    return S_OK;
}
