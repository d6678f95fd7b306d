// Calls from a native method back into a script function (Array.sort's
// compare function). The interpreter's call procedure owns how a script
// function runs; it installs itself here. Without it, native functions are
// still called (the same stack protocol) and anything else answers the
// undefined value.
#pragma once

#include <cstdint>

class KivValue;

struct KivScriptCallHooks {
    // The call procedure: `count` arguments lie on the operand stack (the
    // first on top); exactly one result is left in their place.
    void (*callFunction)(KivValue* thisValue, KivValue* function, int32_t count);
    // The object stored with a script function, or null.
    KivValue* (*functionObject)(KivValue* function);
    // The execute protocol around a call: returns the register-frame base
    // that endExecute restores.
    int32_t (*beginExecute)(const char* name, KivValue* object, uint32_t kind);
    void (*endExecute)(int32_t savedBase, const char* name, KivValue* object, uint32_t kind);
};

void KivSetScriptCallHooks(const KivScriptCallHooks& hooks);
const KivScriptCallHooks& KivGetScriptCallHooks();

// Pushes `args` (count of them, the last first so that args[0] is on top),
// calls `function` with `thisValue` and pops the result. Returns the result
// with one reference for the caller (never null: the undefined value when
// nothing came back or the stack refused the arguments).
KivValue* KivCallScriptFunction(KivValue* thisValue, KivValue* function, int32_t count, KivValue* const* args,
                                const char* debugName, uint32_t kind);
