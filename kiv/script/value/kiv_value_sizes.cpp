// Per-type value sizes.
#include "kiv/script/value/kiv_value_sizes.h"

#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_value_gc_allocator.h"
#include "kiv/script/memory/pool_layout.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"

namespace {

struct SizeTable {
    uint32_t sizes[KivVFT_NumVFTs];
    SizeTable() {
        // The default comes first: a type with no line of its own below reports the size of a
        // plain KivObject until KivSetValueTypeSize changes it.
        for (uint32_t& size : sizes) size = sizeof(KivObject);
        sizes[KivVFT_xxx] = sizeof(KivObject);
        sizes[KivVFT_StringValue] = sizeof(KivString);
        sizes[KivVFT_None] = sizeof(KivNone);
        sizes[KivVFT_Register] = sizeof(KivRegister);
        sizes[KivVFT_Boolean] = sizeof(KivBoolean);
        sizes[KivVFT_Float] = sizeof(KivFloat);
        sizes[KivVFT_Integer] = sizeof(KivInteger);
        sizes[KivVFT_Lookup] = sizeof(KivLookup);
        sizes[KivVFT_NativeFunction] = sizeof(KivNativeFunction);
        sizes[KivVFT_Extern] = sizeof(KivExtern);
        sizes[KivVFT_Object] = sizeof(KivObject);
        sizes[KivVFT_Prototype] = sizeof(KivPrototype);
        sizes[KivVFT_Extension] = sizeof(KivNativeFunction);  // bounds only; each object keeps its own
    }
};

SizeTable& Table() {
    // Built on first use, so a call made from another file's static initialiser still finds a
    // filled table.
    static SizeTable table;
    return table;
}

}  // namespace

// The value pool reads the header where every value keeps it.
static_assert(KivPoolLayout::kValueHeaderOffset == sizeof(void*), "header word follows the table pointer");

const uint32_t (&KivGetValueSizeTable())[KivVFT_NumVFTs] { return Table().sizes; }

void KivSetValueTypeSize(int32_t type, uint32_t size) {
    KIV_ASSERT(type > KivVFT_xxx && type < KivVFT_NumVFTs);
    // An entry for KivVFT_Extension changes only the table; the size function below reads the
    // object's own size for that type.
    if (type > KivVFT_xxx && type < KivVFT_NumVFTs) Table().sizes[type] = size;
}

uint32_t KivGetSizeOfKivValue(const void* value) {
    const int32_t type = KivTypeOfHeaderWord(KivValueGCAllocator::ReadHeaderWord(value));
    if (type == KivVFT_Extension) {
        uint32_t size;
        // Copying the bytes reads the stored size without assuming that the address is aligned or
        // typed as uint32_t.
        std::memcpy(&size, static_cast<const unsigned char*>(value) + KivExtObject::kObjectSizeOffset, sizeof size);
        return size;
    }
    // The type field is seven bits wide and can hold numbers up to 127, so one past the end of the
    // table gives size 0 instead of a read outside it.
    return type >= 0 && type < KivVFT_NumVFTs ? Table().sizes[type] : 0;
}

uint32_t KivValue::GetSizeOfValue(const void* value) { return KivGetSizeOfKivValue(value); }
