// The value layer's hook tables and runtime flags.
#include "kiv/script/value/kiv_value_runtime.h"

#include <atomic>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_value_types.h"

namespace {

// Both hook tables start zeroed, so each hook is null until a layer installs its table. The
// setters copy the whole struct, so the caller's table may be a temporary, and a hook left null in
// it replaces one set earlier. The getters return a reference to this storage, so a later install
// shows through a reference already held.
KivInterpreterHooks sInterpreter = {};
KivMovieHooks sMovie = {};
// Relaxed access makes each read and write whole but orders no other memory: seeing a new value
// says nothing about other data written before it.
std::atomic<int32_t> sScriptVersion{0};
std::atomic<bool> sSweeping{false};
KivSetExternVariableFn sExtern = nullptr;
KivTypeTextFn sTypeText[KivVFT_NumVFTs] = {};
KivStringObjectValueFn sStringObjectValue = nullptr;

}  // namespace

void KivSetInterpreterHooks(const KivInterpreterHooks& hooks) { sInterpreter = hooks; }
const KivInterpreterHooks& KivGetInterpreterHooks() { return sInterpreter; }
void KivSetMovieHooks(const KivMovieHooks& hooks) { sMovie = hooks; }
const KivMovieHooks& KivGetMovieHooks() { return sMovie; }

int32_t KivGetScriptVersion() { return sScriptVersion.load(std::memory_order_relaxed); }
void KivSetScriptVersion(int32_t version) { sScriptVersion.store(version, std::memory_order_relaxed); }

bool KivIsCollectorSweeping() { return sSweeping.load(std::memory_order_relaxed); }
void KivSetCollectorSweeping(bool on) { sSweeping.store(on, std::memory_order_relaxed); }

void KivSetExternVariableHandler(KivSetExternVariableFn handler) { sExtern = handler; }
KivSetExternVariableFn KivGetExternVariableHandler() { return sExtern; }

// Passing null as the text function clears the type's entry. KivVFT_xxx itself is refused, like
// any number outside the table.
void KivSetTypeTextFunction(int32_t type, KivTypeTextFn text) {
    KIV_ASSERT(type > KivVFT_xxx && type < KivVFT_NumVFTs);
    if (type > KivVFT_xxx && type < KivVFT_NumVFTs) sTypeText[type] = text;
}

// An out-of-range type answers null, the same as a type with no function, so callers need one
// test.
KivTypeTextFn KivGetTypeTextFunction(int32_t type) {
    return type > KivVFT_xxx && type < KivVFT_NumVFTs ? sTypeText[type] : nullptr;
}

void KivSetStringObjectValueFunction(KivStringObjectValueFn fn) { sStringObjectValue = fn; }
KivStringObjectValueFn KivGetStringObjectValueFunction() { return sStringObjectValue; }

namespace {
KivStringMemberFn sStringMember = nullptr;
}  // namespace

void KivSetStringMemberFunction(KivStringMemberFn fn) { sStringMember = fn; }
KivStringMemberFn KivGetStringMemberFunction() { return sStringMember; }

namespace {
KivNativeConstructorFn sNativeConstructor = nullptr;
}  // namespace

void KivSetNativeConstructor(KivNativeConstructorFn fn) { sNativeConstructor = fn; }
KivNativeConstructorFn KivGetNativeConstructor() { return sNativeConstructor; }
