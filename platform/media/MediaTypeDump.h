#pragma once
// Writes media types into the log, one attribute a line, with the names of the
// GUID table; the save logs its input and output types through it.

#include "platform/media/AttributeValue.h"
#include "util/Utils.h"

#include <string>

class Attributes;

// Writes one log line per attribute: a tab, the name, a tab, the value. A
// failure on one attribute ends the dump after that attribute's line feed.
HRESULT WriteMediaTypeToLog(const Attributes* type);
// The table name of the GUID, or its registry form {XXXXXXXX-...}.
HRESULT DescribeGuid(const GUID& guid, std::string* name);
// The table's name for the GUID, or nullptr.
const char* LookUpGuidName(const GUID& guid);
// S_OK when the value was written in a special format (pairs, display areas),
// S_FALSE when it needs the general format, or a failure.
HRESULT LogSpecialAttribute(const GUID& key, const AttributeValue& value);
// "(x,y) (w,h)" of an MFVideoArea blob; MF_E_BUFFERTOOSMALL below 16 bytes.
HRESULT LogDisplayArea(const AttributeValue& value);
