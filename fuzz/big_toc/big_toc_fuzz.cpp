// Feeds arbitrary bytes to the table-of-contents reader as a whole archive
// image and through the table loader, then asks every kind of question; all
// answers must come from inside the image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/bigfile/big.h"
#include "engine/bigfile/big_table_loader.h"
#include "engine/core/debug/assert.h"
#include "tools/bigpack/heap_allocator.h"

namespace {

bool Quiet(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

void Touch(const uint8_t* p, uint32_t size) {
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < size; ++i) sink = static_cast<uint8_t>(sink ^ p[i]);
}

void Ask(const qv::core::Big& big, const uint8_t* image, size_t size) {
    const int count = static_cast<int>(big.GetCount() < 64 ? big.GetCount() : 64);
    char name[64];
    if (big.GetType() == qv::core::BFTYPE_HASH16) {
        for (int i = 0; i < count; ++i) {
            uint32_t offset, length, stored;
            big.FindFileByIndex(i, &offset, &length, &stored);
            int index = i;
            big.FindFileByHash(big.GetHashValueByIndex(i), &offset, &length, &stored, &index);
            if (index != i) std::abort();
        }
        big.FindFileByName("a", nullptr, nullptr, nullptr);
    } else {
        qv::core::Big::Cursor cursor;
        for (int i = 0; i < count + 2; ++i) {
            uint32_t offset, length;
            const char* entry = big.LocateEntry(nullptr, i, &offset, &length, &cursor);
            if (entry != nullptr && big.LocateEntry(entry, 0, nullptr, nullptr) == nullptr) std::abort();
            big.GetEntryName(i, name, sizeof name);
        }
        big.LocateEntry("d/a.txt", 0, nullptr, nullptr);
    }
    for (int i = 0; i < count + 1; ++i) {
        uint32_t stored = 0;
        const uint8_t* p = big.GetEntryData(i, &stored);
        if (p != nullptr) {
            if (p < image || p + stored > image + size) std::abort();
            Touch(p, stored);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::core::debug::SetAssertHook(Quiet);
    qv::core::Big big;
    if (big.SetFile(data, size)) {
        if (big.GetHeaderSize() > size) std::abort();
        Ask(big, data, size);
    }

    qv::core::MemoryBigSource source(data, size);
    tools::HeapAllocator allocator;
    {
        qv::core::BigTableOfContents table(&allocator);
        if (table.Load(source, "fuzz") && big.SetFile(data, size, table.GetBytes(), table.GetSize()))
            Ask(big, data, size);
    }
    if (allocator.LiveBlocks() != 0) std::abort();
    return 0;
}
