// Fuzz helper: starts the UI runtime's value layer once per process over the
// C heap, with failed checks reported silently (hostile input trips them by
// design; the targets check safety, not silence). Aborts when the runtime
// cannot start, since nothing after it would mean anything.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace zqfuzz {

inline void* HostAlloc(size_t size) { return std::malloc(size); }
inline void HostFree(void* block) { std::free(block); }
inline void QuietReport(const char*, const char*, int) {}

// Pools, strings, the simulation thread, the delayed-release vector, a
// register block of `registers` (none for 0) and the statics; false when the
// statics cannot be made.
inline bool StartKivValueRuntime(int registers = 0) {
  gKivFuncs = {HostAlloc, HostFree, nullptr, QuietReport};
  if (!KivCreateRuntimePools(gKivFuncs, 1 << 20, 1 << 20, 1 << 20, 1 << 20, KivGetValueSizeTable(),
                             KivGetSizeOfKivValue)) {
    std::abort();
  }
  VyStringC::MemInitialize(KivGetGeneralPool());
  StringPool::Initialize(*KivGetGeneralPool(), 64, KivString::StringPoolOps());
  KivSetSimulationThread();
  KivDelayedRelease::Create(64);
  if (registers > 0) KivRuntimeBlocks::CreateRegisterBlock(registers);
  return KivValueStatics::InitStatics(KivValueStaticsSizes());
}

}  // namespace zqfuzz
