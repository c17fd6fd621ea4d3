#pragma once
// Which encoder the sink writer uses: factories the program registers for this
// process by category and input/output subtype come first; otherwise the
// library's own encoders in the library's ranking.

#include "platform/media/EncoderFactory.h"
#include "platform/media/Guid.h"
#include "util/Utils.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVCodec;

struct MFT_REGISTER_TYPE_INFO {
    GUID guidMajorType;
    GUID guidSubtype;
};

// Enumeration flags.
constexpr uint32_t MFT_ENUM_FLAG_SYNCMFT = 0x1;
constexpr uint32_t MFT_ENUM_FLAG_ASYNCMFT = 0x2;
constexpr uint32_t MFT_ENUM_FLAG_HARDWARE = 0x4;
constexpr uint32_t MFT_ENUM_FLAG_LOCALMFT = 0x10;
constexpr uint32_t MFT_ENUM_FLAG_SORTANDFILTER = 0x40;

// The process-wide registry; registration runs on the window thread, look-ups
// on whichever thread sets up a writer.
class EncoderRegistry {
public:
    static EncoderRegistry& Instance();

    HRESULT RegisterLocal(std::shared_ptr<EncoderFactory> factory, const GUID& category,
                          const std::string& name, uint32_t flags,
                          const std::vector<MFT_REGISTER_TYPE_INFO>& inputTypes,
                          const std::vector<MFT_REGISTER_TYPE_INFO>& outputTypes);
    // Removes every registration of `factory`; E_INVALIDARG when it has none.
    HRESULT UnregisterLocal(const std::shared_ptr<EncoderFactory>& factory);
    // The most recently registered factory for the category whose types match
    // (a null type matches any); null when none.
    std::shared_ptr<EncoderFactory> FindLocal(const GUID& category,
                                              const MFT_REGISTER_TYPE_INFO* inputType,
                                              const MFT_REGISTER_TYPE_INFO* outputType) const;

private:
    EncoderRegistry() = default;
    struct Registration {
        std::shared_ptr<EncoderFactory> factory;
        GUID category;
        std::string name;
        uint32_t flags;
        std::vector<MFT_REGISTER_TYPE_INFO> inputTypes;
        std::vector<MFT_REGISTER_TYPE_INFO> outputTypes;
    };
    mutable std::mutex mutex_;
    std::vector<Registration> registrations_; // protected by mutex_
};

HRESULT MFTRegisterLocal(std::shared_ptr<EncoderFactory> factory, const GUID& category,
                         const std::string& name, uint32_t flags,
                         const std::vector<MFT_REGISTER_TYPE_INFO>& inputTypes,
                         const std::vector<MFT_REGISTER_TYPE_INFO>& outputTypes);
HRESULT MFTUnregisterLocal(const std::shared_ptr<EncoderFactory>& factory);

// The library's own encoders for the category and output subtype, best first:
// its ranking is its registration order, with experimental encoders after the
// others. Hardware encoders are listed only with MFT_ENUM_FLAG_HARDWARE, and
// process-local registrations never (use EncoderRegistry::FindLocal).
// The input type is not a filter: the writer converts to what the encoder takes.
HRESULT MFTEnumEx(const GUID& category, uint32_t flags, const MFT_REGISTER_TYPE_INFO* inputType,
                  const MFT_REGISTER_TYPE_INFO* outputType, std::vector<const AVCodec*>* encoders);
