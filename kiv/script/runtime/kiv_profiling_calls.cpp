// The script profiler's public switches. The profiler itself belongs to the
// interpreter; switching it on before the runtime starts is remembered and
// takes effect when the interpreter is made.
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"

namespace {

bool sWanted = false;

KivScriptProfiler& Profiler() { return gKivActionInterpreter.profiler; }

}  // namespace

void KivEnableProfiling(bool on) {
    KivCheckSimulationThread();
    sWanted = on;
    if (!on) {
        Profiler().Disable();
        return;
    }
    KIV_ASSERT_AS(gKivFuncs.pfnGetCurrentTime != nullptr, "gKivFuncs.pfnGetCurrentTime");
    // Before start-up the pools do not exist yet: the interpreter enables it.
    if (KivRuntime::IsUpdateInitialized()) sWanted = Profiler().Enable();
}

bool KivIsProfilingEnabled() { return KivRuntime::IsUpdateInitialized() ? Profiler().IsEnabled() : sWanted; }

bool KivProfilingRequested() { return sWanted; }

void KivSetProfilingThreshold(uint32_t ms) { Profiler().SetThreshold(ms * 1000u); }
uint32_t KivGetProfilingThreshold() { return Profiler().GetThreshold() / 1000u; }

void KivSetProfilingBufferSize(uint32_t kilobytes) {
    const uint32_t size = (kilobytes & 0xFFFFFFu) * 1024u;
    if (size != Profiler().GetBufferSize()) sWanted = false;
    Profiler().SetBufferSize(size);
}
uint32_t KivGetProfilingBufferSize() { return Profiler().GetBufferSize() / 1024u; }
