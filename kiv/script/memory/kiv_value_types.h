// The script value types as the allocator and diagnostics see them: the type
// number kept in bits 25-31 of every value's header word, and the runtime's
// table of type names.
#pragma once

#include <cstdint>

enum KivVirtualFunctionTable_Indices : int32_t {
    KivVFT_xxx = 0,
    KivVFT_StringValue,
    KivVFT_Property,
    KivVFT_None,
    KivVFT_Register,
    KivVFT_Boolean,
    KivVFT_Float,
    KivVFT_Integer,
    KivVFT_Lookup,
    KivVFT_NativeFunction,
    KivVFT_FrameStack,
    KivVFT_Extern,
    KivVFT_CharacterInstHandle,
    KivVFT_Sound,
    KivVFT_Array,
    KivVFT_Math,
    KivVFT_Key,
    KivVFT_Global,
    KivVFT_ScriptColour,
    KivVFT_Object,
    KivVFT_Prototype,
    KivVFT_Date,
    KivVFT_MovieClip,
    KivVFT_Mouse,
    KivVFT_XmlNode,
    KivVFT_Xml,
    KivVFT_XmlAttributes,
    KivVFT_LoadVars,
    KivVFT_TextFormat,
    KivVFT_Extension,
    KivVFT_GlobalExtension,
    KivVFT_Stage,
    KivVFT_Error,
    KivVFT_StringObject,
    KivVFT_ScriptFunction1,
    KivVFT_ScriptFunction2,
    KivVFT_ScriptFunctionByteCodeBlock,
    KivVFT_CIHNone,
    KivVFT_NumVFTs
};

// Position of the type number in a value's header word (read with an
// arithmetic shift).
constexpr int kKivValueTypeShift = 25;

// "StringValue", "Object", ...; "INVALID" for a number outside the table.
const char* KivGetTypeName(int32_t type);

// The type number kept in a header word.
constexpr int32_t KivTypeOfHeaderWord(uint32_t headerWord) {
    return static_cast<int32_t>(headerWord) >> kKivValueTypeShift;
}

// Smallest and largest entry of a per-type size table over the types 1 to 37;
// the value pool's block size range starts from it.
struct KivValueSizeRange {
    uint32_t smallest;
    uint32_t largest;
};
KivValueSizeRange KivComputeValueSizeRange(const uint32_t (&sizes)[KivVFT_NumVFTs]);
