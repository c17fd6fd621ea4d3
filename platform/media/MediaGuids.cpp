/*
 * Builds the dump's name table from MEDIA_GUID_NAME_TABLE, turning each identifier into its name
 * string.
 */
#include "platform/media/MediaGuids.h"

#define PIVORA_NAMED_GUID(name, value) {#name, value},
const NamedGuid kMediaGuidNames[] = {MEDIA_GUID_NAME_TABLE(PIVORA_NAMED_GUID)};
#undef PIVORA_NAMED_GUID
const size_t kMediaGuidNameCount = sizeof(kMediaGuidNames) / sizeof(kMediaGuidNames[0]);
