// Native-to-script calls over the interpreter's operand stack.
#include "kiv/script/natives/common/kiv_native_call.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {
KivScriptCallHooks sHooks = {};

// The procedure for a native function, and the answer for anything that is
// not a function when no interpreter call procedure is installed.
void CallWithoutInterpreter(KivValue* thisValue, KivValue* function, int32_t count) {
    KivActionInterpreter& in = gKivActionInterpreter;
    if (function != nullptr && function->isNativeFunction()) {
        KivValue* result = static_cast<KivNativeFunction*>(function)->Call(thisValue, count);
        in.stackPopAndPush(count, result);
        return;
    }
    in.stackPopAndPush(count, KivValueStatics::Undefined());
}
}  // namespace

void KivSetScriptCallHooks(const KivScriptCallHooks& hooks) { sHooks = hooks; }
const KivScriptCallHooks& KivGetScriptCallHooks() { return sHooks; }

KivValue* KivCallScriptFunction(KivValue* thisValue, KivValue* function, int32_t count, KivValue* const* args,
                                const char* debugName, uint32_t kind) {
    KivActionInterpreter& in = gKivActionInterpreter;
    KivValue* undefined = KivValueStatics::Undefined();
    const int32_t base = sHooks.beginExecute != nullptr ? sHooks.beginExecute(debugName, thisValue, kind) : 0;
    const int32_t before = in.stackSize();
    // All the arguments or none (reported): the call takes only what was
    // pushed for it.
    const bool room = count >= 0 && in.stack.HasRoomFor(count);
    for (int32_t i = room ? count : 0; i-- > 0;) in.stackPush(args[i]);
    KivValue* result = undefined;
    if (room) {
        if (sHooks.callFunction != nullptr && !(function != nullptr && function->isNativeFunction())) {
            sHooks.callFunction(thisValue, function, count);
        } else {
            CallWithoutInterpreter(thisValue, function, count);
        }
        if (in.stackSize() > before) {
            result = in.stackAt(0);
            result->AddRef();
        } else {
            undefined->AddRef();
        }
    } else {
        undefined->AddRef();
    }
    if (in.stackSize() > before) in.stackPop(in.stackSize() - before);
    if (sHooks.endExecute != nullptr) sHooks.endExecute(base, debugName, thisValue, kind);
    return result;
}
