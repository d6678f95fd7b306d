// Type names of script values and the size range of a size table.
#include "kiv/script/memory/kiv_value_types.h"

namespace {

// Turns a value's type number into a printable name and reduces a per-type size table to its
// smallest and largest entries; both index by KivVirtualFunctionTable_Indices, so the names here
// must stay in the order of that enum.
const char* const kTypeNames[KivVFT_NumVFTs] = {
    "xxx",          "StringValue", "Property",       "None",
    "Register",     "Boolean",     "Float",          "Integer",
    "Lookup",       "NativeFunction", "FrameStack",  "Extern",
    "CharacterInstHandle", "Sound", "Array",         "Math",
    "Key",          "Global",      "ScriptColour",   "Object",
    "Prototype",    "Date",        "MovieClip",      "Mouse",
    "XmlNode",      "Xml",         "XmlAttributes",  "LoadVars",
    "TextFormat",   "Extension",   "GlobalExtension", "Stage",
    "Error",        "StringObject", "ScriptFunction1", "ScriptFunction2",
    "ScriptFunctionByteCodeBlock", "CIHNone",
};

}  // namespace

const char* KivGetTypeName(int32_t type) {
    return type >= 0 && type < KivVFT_NumVFTs ? kTypeNames[type] : "INVALID";
}

KivValueSizeRange KivComputeValueSizeRange(const uint32_t (&sizes)[KivVFT_NumVFTs]) {
    // Seeded from type 1 because entry 0 is not a candidate: with sizes {0, 24, 16, 40, ...} the
    // leading 0 cannot become the smallest.
    KivValueSizeRange range = {sizes[1], sizes[1]};
    for (int type = 2; type < KivVFT_NumVFTs; ++type) {
        if (sizes[type] < range.smallest) range.smallest = sizes[type];
        if (sizes[type] > range.largest) range.largest = sizes[type];
    }
    return range;
}
