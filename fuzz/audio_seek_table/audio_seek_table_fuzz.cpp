// Seek tables of sample assets from arbitrary bytes: the search must stay
// inside the bytes given and only hand out data pointers within them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio/core/seek_table.h"
#include "engine/core/debug/assert.h"

namespace {
bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::core::debug::SetAssertHook(&QuietAssert);
    if (size < 4) return 0;
    int32_t seek;
    std::memcpy(&seek, data, 4);
    // A copy of exactly the table's bytes, so reads past them are caught.
    std::vector<uint8_t> table(data + 4, data + size);
    qv::audio::core::SeekResult result;
    // No System exists here: reports go to the engine's assert dispatch.
    qv::audio::core::SeekTable::Find(table.data(), table.size(), seek, &result, nullptr);
    if (result.data != nullptr && (result.data < table.data() || result.data >= table.data() + table.size())) std::abort();
    for (size_t at = 0; at < table.size(); ++at) {
        int32_t value;
        const int used = qv::audio::core::SeekTable::ReadVarInt(table.data() + at, table.size() - at, &value);
        if (used < 0 || size_t(used) > table.size() - at) std::abort();
    }
    return 0;
}
