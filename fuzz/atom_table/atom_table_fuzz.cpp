// Fuzzes the check of a saved atom table as an arena image carries it: any
// bytes are either refused, left as they were, or fixed up into a table whose
// every id, string and probe stays inside the bytes, and which unfixes back
// to exactly the bytes it was loaded from.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/atom/static_atom_table.h"
#include "engine/core/debug/assert.h"

namespace {

using qv::core::atom::qvINVALID_ATOM_ID;
using qv::core::atom::StaticAtomTable;

bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (qv::core::debug::SetAssertHook(QuietAssert), true);
    (void)quiet;
    if (size > 1 << 17) return 0;
    // One byte in, so the table sits at an odd address as images allow.
    std::vector<uint8_t> block(size + 1);
    std::memcpy(block.data() + 1, data, size);
    auto* table = reinterpret_cast<StaticAtomTable*>(block.data() + 1);
    if (!table->FixupChecked(static_cast<uint32_t>(size))) {
        if (size != 0 && std::memcmp(block.data() + 1, data, size) != 0) abort();
        return 0;
    }
    for (uint32_t id = 0; id < table->NumAtomIDs(); ++id) {
        const char* string = table->Exists(static_cast<uint16_t>(id)) ? table->At(static_cast<uint16_t>(id)) : nullptr;
        if (string == nullptr) continue;
        const uint8_t* s = reinterpret_cast<const uint8_t*>(string);
        if (s < block.data() + 1 || s >= block.data() + 1 + size) abort();
        uint16_t found;
        if (table->FindID(string, found) && std::strcmp(table->At(found), string) != 0) abort();
        table->AtSavedID(static_cast<uint16_t>(id));
    }
    table->At("not an atom of any table");
    table->Unfix(nullptr);
    if (std::memcmp(block.data() + 1, data, size) != 0) abort();
    return 0;
}
