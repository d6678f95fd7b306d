// Texts from movies and loaded files reach runtime strings as arbitrary
// bytes. Every UTF-8 walk over them must stay inside the terminated text and
// agree with the others; slicing, searching and case changes must keep the
// header consistent. The first byte picks a character index for the walks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/memory/ferul_pool_manager.h"
#include "kiv/script/string/vy_string.h"
#include "fuzz/support/fuzz_check.h"

namespace {

void* HostAlloc(size_t size) { return std::malloc(size); }
void HostFree(void* block) { std::free(block); }
// Malformed input is reported by design; the target only checks safety.
void QuietReport(const char*, const char*, int) {}

FERUL_PoolManager& Pool() {
    static FERUL_PoolManager* pool = [] {
        gKivFuncs = {HostAlloc, HostFree, nullptr, QuietReport};
        auto* p = new FERUL_PoolManager(gKivFuncs);
        if (!p->Create(1 << 16, 1 << 16, 4, 256, 0, false, 0, true)) std::abort();
        VyStringC::MemInitialize(p);
        return p;
    }();
    return *pool;
}

using zqfuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FERUL_PoolManager& pool = Pool();
    if (size == 0) return 0;
    const int32_t index = data[0] % 16;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        VyStringC s(bytes.c_str());  // stops at an embedded NUL, as a C text does
        const char* begin = s.c_str();
        const char* end = begin + s.GetLength();
        Check(static_cast<size_t>(s.GetLength()) == std::strlen(bytes.c_str()));

        // Walking by characters ends on the terminator, one step per character.
        int32_t steps = 0;
        for (const char* p = begin; *p != '\0'; ++steps) {
            uint32_t codePoint = 0;
            const char* next = VyStringC::UTF8_GetNextCharacter(p, &codePoint);
            Check(next > p && next <= end);
            Check(next - p == VyStringC::UTF8_GetCharacterSize(p));
            Check(VyStringC::UTF8_IsValid(codePoint) && codePoint != 0);
            p = next;
        }
        const int32_t count = s.UTF8_GetLength();
        Check(count == steps && count <= s.GetLength());
        Check(VyStringC::UTF8_Skip(begin, count) == end);
        Check(VyStringC::UTF8_Skip(begin, count + 1) == nullptr);

        const char* at = s.UTF8_GetPointer(index);
        Check(at == nullptr ? index > count : (at >= begin && at <= end));
        const int32_t c = s.UTF8_GetCharacterAt(index);
        Check(index < count ? c > 0 : c == -1);

        const VyStringC mid = s.UTF8_Mid(index, 3);
        Check(mid.UTF8_GetLength() <= 3 && mid.GetLength() <= s.GetLength());
        Check(std::strlen(mid.c_str()) == static_cast<size_t>(mid.GetLength()));
        const int32_t found = s.UTF8_Find(mid.c_str(), 0);
        Check(mid.GetLength() == 0 || (found >= 0 && found <= index));

        VyStringC lower(s);
        lower.UTF8_MakeLower();
        Check(lower.GetLength() == s.GetLength() && lower.UTF8_GetLength() == count);
        Check(lower.CalculateHashValue() == s.CalculateHashValue());
        Check(lower.EqualNoCaseHashed(s));

        VyStringC appended("<");
        appended.UTF8_Append(begin, index);
        Check(appended.GetLength() >= 1 && appended.GetLength() <= 1 + s.GetLength());
    }
    if (pool.GetStatistics().itemsAllocated != 0) std::abort();
    return 0;
}
