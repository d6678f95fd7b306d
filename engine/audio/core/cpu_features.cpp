// Processor feature detection: the SSE flag, read once at load.
#include <cpuid.h>

#include "engine/audio/core/kernels.h"

namespace qv::audio::core {
namespace {

bool DetectSse() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 1) return false;
    __cpuid(1, a, b, c, d);
    return (d & (1u << 25)) != 0;
}

bool gHasSse = DetectSse();

}  // namespace

bool CpuFeatures::HasSse() { return gHasSse; }
void CpuFeatures::OverrideSse(bool hasSse) { gHasSse = hasSse && DetectSse(); }

}  // namespace qv::audio::core
