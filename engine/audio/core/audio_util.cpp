// Memory helpers and the failure reporting front of the audio core.
#include "engine/audio/core/audio_util.h"

#include <cstring>

#include "engine/audio/core/system.h"
#include "engine/core/debug/assert.h"

namespace qv::audio::core {

// Routes failed checks to a reporter and supplies the byte-level set, copy and clear routines. A
// failure goes to the given System, else to the instance, else to ReportCLibFailure, whose record
// has no field for the info text, so that text is dropped on the last route.
void ReportFailure(System* system, const char* expression, const char* info, const char* file, int line) {
    if (system == nullptr) system = System::GetInstance();
    if (system != nullptr) {
        system->Assert(expression, info, file, line);
        return;
    }
    ReportCLibFailure(expression, file, line);
}

void ReportCLibFailure(const char* expression, const char* file, int line) {
    const qv::core::debug::AssertRecord record{expression, file, "audio", line,
                                               qv::core::debug::kBreakOnFailure};
    if (record.Report()) qv::core::debug::BreakIfDebugging();
}

void* MemSet(void* dst, int value, size_t count) { return std::memset(dst, value, count); }

void* MemoryCopy(void* dst, const void* src, size_t count) {
    // memcpy requires valid pointers even for a count of 0, so an empty copy with null pointers
    // must not reach it.
    if (count != 0) std::memcpy(dst, src, count);
    return dst;
}

void MemClear(void* dst, size_t count) {
    auto* p = static_cast<uint8_t*>(dst);
    // Head stores up to 8-byte alignment, then big blocks, then the tail.
    if (count >= 1 && (reinterpret_cast<uintptr_t>(p) & 1)) { *p++ = 0; --count; }
    if (count >= 2 && (reinterpret_cast<uintptr_t>(p) & 2)) { std::memset(p, 0, 2); p += 2; count -= 2; }
    if (count >= 4 && (reinterpret_cast<uintptr_t>(p) & 4)) { std::memset(p, 0, 4); p += 4; count -= 4; }
    // At address 3 with count 50 the head clears 1 and then 4 bytes, leaving 45 from address 8,
    // which go as 32 + 8 + 4 + 1.
    while (count >= 32) { std::memset(p, 0, 32); p += 32; count -= 32; }
    while (count >= 8) { std::memset(p, 0, 8); p += 8; count -= 8; }
    if (count >= 4) { std::memset(p, 0, 4); p += 4; count -= 4; }
    if (count >= 2) { std::memset(p, 0, 2); p += 2; count -= 2; }
    if (count >= 1) *p = 0;
}

}  // namespace qv::audio::core
