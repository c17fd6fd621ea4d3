#pragma once
// The value of one attribute, kept apart from the store so that the media type
// dump (MediaTypeDump.h) can name it without including the store.

#include "platform/media/Guid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// One attribute value: UINT32, UINT64, double, GUID, UTF-8 string, byte blob or
// a shared object.
using AttributeValue = std::variant<std::monostate, uint32_t, uint64_t, double, GUID,
                                    std::string, std::vector<uint8_t>, std::shared_ptr<void>>;
