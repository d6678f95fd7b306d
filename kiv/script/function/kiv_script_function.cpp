/*
 * Implements script functions as objects that carry their code, their defining clip and the scope
 * they were made in. A call runs Enter, then SetParams, then the body, then Leave; the call record
 * keeps the caller's state between Enter and Leave. Locals live in gKivCurrentActivation, which is
 * created only when something needs it, and kind 2 functions also open a register frame. KivScopes
 * resolves names from the current activation outwards through the parent scopes. Code and
 * parameter tables are read straight from the movie's data, so those reads first check that the
 * code is still live.
 */
#include "kiv/script/function/kiv_script_function.h"

#include <cstring>
#include <utility>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/function/kiv_clip_hooks.h"
#include "kiv/script/function/kiv_frame_stack.h"
#include "kiv/script/function/kiv_registers.h"
#include "kiv/script/string/string_codes.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"

// The scope of the running call, or null while that call has none. It carries one reference and
// one collector root, both taken in MakeActivation and given back in DropActivation.
KivFrameStack* gKivCurrentActivation = nullptr;

namespace {


uint32_t ReadWord(const uint8_t* at) {
    uint32_t w;
    // Copied bytewise because a word in the movie's data need not be aligned.
    std::memcpy(&w, at, sizeof w);
    return w;
}

// Finds the root that a function made in this clip belongs to. A value that is no clip handle, or
// a clip without a root, falls back to the level zero clip; the result is null when that hook is
// absent too.
KivValue* RootOf(KivValue* clip) {
    if (clip != nullptr && clip->isCIH(false)) {
        const KivClipHooks& hooks = KivGetClipHooks();
        if (KivValue* root = hooks.rootAnimation != nullptr ? hooks.rootAnimation(clip) : nullptr) return root;
    }
    const KivMovieHooks& movie = KivGetMovieHooks();
    return movie.levelZeroClip != nullptr ? movie.levelZeroClip() : nullptr;
}

// Treats an undefined member like a missing one, so that the caller can go on to its next source.
KivValue* Looked(KivValue* object, const char* name) {
    if (object == nullptr) return nullptr;
    KivValue* found = KivValue::LookupMember(object, VyStringC(name));
    return found != nullptr && !found->isUndefined() ? found : nullptr;
}

void MakeActivation(int32_t size, KivFrameStack* parent) {
    auto* scope = new KivFrameStack(size, parent);
    if (scope == nullptr) return;
    scope->AddRef();
    // The running call reaches the scope only through a global, so it is marked as a root for the
    // collector as long as it is current.
    scope->incGCRoot();
    gKivCurrentActivation = scope;
}

void DropActivation(KivFrameStack* scope) {
    if (scope == nullptr) return;
    scope->decGCRoot();
    // The scope outlives this when a function defined during the call still holds it as its parent
    // scope.
    scope->Release();
}

}  // namespace

// --- base ---------------------------------------------------------------------

KivScriptFunctionBase::KivScriptFunctionBase(int32_t type, const KivFunctionCode& code, KivValue* const* pool,
                                             uint32_t poolCount, KivScriptFunctionBase* currentFunction,
                                             KivValue* definingValue)
    : KivObject(type, 8), mCode(code), mpPool(pool), mnPoolCount(poolCount) {
    // The count is the function's own and is dropped in DestroyGCPointers.
    KivHoldMovieLife(mCode.life);
    KIV_ASSERT_AS(KivRuntimeBlocks::GetRegisterBlock().values != nullptr, "spRegBlockBase");
    BindClip(definingValue);
    if (currentFunction != nullptr) {
        // The outer call may have no locals yet, but the new function needs a scope to hold on to.
        // Both then share that one scope, so locals the outer function sets later are visible to
        // the inner one as well.
        currentFunction->EnsureActivation();
        mpParentScope = gKivCurrentActivation;
        KivAddRef(mpParentScope);
    }
    // Code blocks stop here and get no prototype object.
    if (type == KivVFT_ScriptFunctionByteCodeBlock) return;
    auto* prototype = new KivPrototype();
    if (prototype == nullptr) return;
    // Puts the object prototype behind the new one, so a lookup that fails in the function's
    // prototype can continue there.
    prototype->GetHash().Set__Proto__(KivValueStatics::ObjectPrototype());
    SetPrototype(prototype);
}

KivScriptFunctionBase::KivScriptFunctionBase(int32_t type, const KivScriptFunctionBase& from, KivValue* newClip)
    : KivObject(type, 8),
      mpParentScope(from.mpParentScope),
      mnActivationSize(from.mnActivationSize),
      mCode(from.mCode),
      mpPool(from.mpPool),
      mnPoolCount(from.mnPoolCount),
      mnPoolInMovie(from.mnPoolInMovie) {
    // mCode was copied together with its life pointer, so the copy needs a count of its own.
    KivHoldMovieLife(mCode.life);
    BindClip(newClip);
    KivAddRef(mpParentScope);
    KivNativeHash& fromHash = const_cast<KivScriptFunctionBase&>(from).GetHash();
    // The clone takes over the prototype object of the original instead of a new one, so a member
    // added to that object later shows through both functions.
    SetPrototype(fromHash.GetPrototype());
    Set__Proto__(fromHash.Get__Proto__());
}

// For constructors only: it overwrites mpCIH and mpParentAnim without releasing what they held. A
// live function changes them through SwapCIH, DetachClip and SetParentAnim.
void KivScriptFunctionBase::BindClip(KivValue* clip) {
    if (clip == nullptr) clip = KivValueStatics::Undefined();
    mpCIH = clip;
    mpCIH->AddRef();
    mpParentAnim = RootOf(clip);
    if (mpParentAnim != nullptr) {
        mpParentAnim->AddRef();
        const KivClipHooks& hooks = KivGetClipHooks();
        // Each function counts once on its root; SetParentAnim and DestroyGCPointers take the
        // count back before they release the root.
        if (hooks.incZombieCount != nullptr) hooks.incZombieCount(mpParentAnim);
    }
}

KivFrameStack* KivScriptFunctionBase::GetParentScope() const { return static_cast<KivFrameStack*>(mpParentScope); }

// The result points into the movie's data and is no copy, so it must not be kept beyond the life
// of the code. Offset 0 stands for no text.
const char* KivScriptFunctionBase::MovieText(uint32_t offset) const {
    if (offset == 0 || !mCode.IsLive()) return "";
    return reinterpret_cast<const char*>(mCode.base + offset);
}

// Reads the 32-bit word at `index` of the function's record: index 3 lies 12 bytes after
// recordOffset. A 0 can also mean that the code is gone or that there is no record.
uint32_t KivScriptFunctionBase::RecordWord(int32_t index) const {
    if (!mCode.IsLive() || mCode.recordOffset == 0) return 0;
    return ReadWord(mCode.base + mCode.recordOffset + 4u * static_cast<uint32_t>(index));
}

// Must be called on the running function, since the new scope gets this function's parent scope.
// Creating it on demand spares a call without named locals the allocation. The table starts at the
// size the last call ended with, or at 4 when none is known.
void KivScriptFunctionBase::EnsureActivation() {
    if (gKivCurrentActivation != nullptr) return;
    MakeActivation(mnActivationSize != 0 ? mnActivationSize : KivFrameStack::kDefaultSize, GetParentScope());
}

void KivScriptFunctionBase::SetInScope(const char* name, KivValue* value) {
    EnsureActivation();
    if (gKivCurrentActivation != nullptr) gKivCurrentActivation->Set(VyStringC(name), value);
}

void KivScriptFunctionBase::Enter(KivCallRecord& record, KivValue*, KivValue*, KivValue*) {
    record.savedActivation = gKivCurrentActivation;
    // Cleared so that the callee neither sees nor changes the caller's locals; the first named
    // local creates a new scope.
    gKivCurrentActivation = nullptr;
}

void KivScriptFunctionBase::SetParams(KivValue* const* arguments, int32_t count, uint32_t) {
    const int32_t params = GetNumParams();
    KivValue* undefined = KivValueStatics::Undefined();
    // Missing arguments become undefined and surplus ones are ignored: with 3 parameters and 1
    // argument, parameters 1 and 2 are set to undefined.
    for (int32_t i = 0; i < params; ++i) SetParam(i < count ? arguments[i] : undefined, i);
}

void KivScriptFunctionBase::Leave(KivCallRecord& record) {
    if (KivFrameStack* scope = gKivCurrentActivation) {
        const int32_t size = scope->GetHash().GetTotalSize();
        // Remembered for EnsureActivation in the next call and capped to the 16-bit field, so a
        // size of 70000 is kept as 65535.
        mnActivationSize = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
        // Cleared before the scope is dropped, so that whatever the release sets off does not find
        // a scope that is going away.
        gKivCurrentActivation = nullptr;
        DropActivation(scope);
    }
    gKivCurrentActivation = record.savedActivation;
    record.savedActivation = nullptr;
}

// Replaces only the clip; mpParentAnim and its zombie count stay as they were.
void KivScriptFunctionBase::DetachClip() {
    KivValue* old = mpCIH;
    KivValue* empty = KivValueStatics::EmptyHandle();
    mpCIH = empty != nullptr ? empty : KivValueStatics::Undefined();
    // The new value is referenced before the old one is released, which also holds when both are
    // the same object.
    mpCIH->AddRef();
    KivRelease(old);
}

// The old clip is returned together with the reference the function held on it, so the caller has
// to release it.
KivValue* KivScriptFunctionBase::SwapCIH(KivValue* clip) {
    KivValue* old = mpCIH;
    mpCIH = clip != nullptr ? clip : KivValueStatics::Undefined();
    mpCIH->AddRef();
    return old;
}

void KivScriptFunctionBase::SetParentAnim(KivValue* root) {
    if (root == mpParentAnim) return;
    const KivClipHooks& hooks = KivGetClipHooks();
    if (root != nullptr) {
        // The new root is referenced and counted before the old one is let go, so the function has
        // a counted root throughout.
        root->AddRef();
        if (hooks.incZombieCount != nullptr) hooks.incZombieCount(root);
    }
    KivValue* previous = std::exchange(mpParentAnim, root);
    if (previous != nullptr) {
        // Counted down before the release, because the release may be the last one and the hook
        // still needs the root.
        if (hooks.decZombieCount != nullptr) hooks.decZombieCount(previous);
        previous->Release();
    }
}

void KivScriptFunctionBase::DestroyGCPointers() {
    KivValue* scope = mpParentScope;
    KivValue* clip = mpCIH;
    KivValue* root = mpParentAnim;
    // All three fields are emptied before anything is released, so a release that leads back to
    // this function finds no half-dropped pointers.
    mpParentScope = mpCIH = mpParentAnim = nullptr;
    KivDropMovieLife(mCode.life);
    // KivDropMovieLife ignores null, so a second run of this method does not drop the count twice.
    mCode.life = nullptr;
    KivRelease(scope);
    KivRelease(clip);
    if (root != nullptr) {
        const KivClipHooks& hooks = KivGetClipHooks();
        if (hooks.decZombieCount != nullptr) hooks.decZombieCount(root);
        root->Release();
    }
    KivObject::DestroyGCPointers();
}

void KivScriptFunctionBase::TraverseReferences(KivReferenceVisitor& visitor) {
    // The visitor gets the address of each field and can therefore replace the pointer. mpPool is
    // not reported, as the function takes no references on its values.
    KivObject::TraverseReferences(visitor);
    if (mpParentScope != nullptr) visitor.Visit(&mpParentScope, "ParentScope");
    if (mpCIH != nullptr) visitor.Visit(&mpCIH, "CIH");
    if (mpParentAnim != nullptr) visitor.Visit(&mpParentAnim, "ParentAnim");
}

// --- kind 1 -------------------------------------------------------------------

KivScriptFunctionBase* KivScriptFunction1::Clone(KivValue* newClip) { return new KivScriptFunction1(*this, newClip); }

void KivScriptFunction1::SetParam(KivValue* value, int32_t index) {
    if (index < 0 || index >= GetNumParams()) return;
    // Word 2 of the record is the offset of an array with one 32-bit name offset per parameter, so
    // the name of parameter 3 is found 12 bytes into it. A nonzero word also shows that the code
    // is live, which the direct read through mCode.base below depends on.
    const uint32_t array = RecordWord(2);
    if (array == 0) return;
    SetInScope(MovieText(ReadWord(mCode.base + array + 4u * static_cast<uint32_t>(index))), value);
}

// --- kind 2 -------------------------------------------------------------------

KivScriptFunctionBase* KivScriptFunction2::Clone(KivValue* newClip) { return new KivScriptFunction2(*this, newClip); }

void KivScriptFunction2::Enter(KivCallRecord& record, KivValue* thisValue, KivValue* constructorReceiver,
                               KivValue* superPrototype) {
    // The base saves the caller's activation first; Leave undoes the two steps in the same order,
    // activation before frame.
    KivScriptFunctionBase::Enter(record, thisValue, constructorReceiver, superPrototype);
    record.savedFrameBase = KivRegisters::OpenFrame();
    record.frameOpened = true;
    const uint32_t flags = getDF2Flag();
    if (flags != 0) Preload(flags, constructorReceiver, superPrototype);
}

void KivScriptFunction2::Preload(uint32_t flags, KivValue* constructorReceiver, KivValue* superPrototype) {
    KivValue* undefined = KivValueStatics::Undefined();
    // Preloaded values take consecutive registers from 1 in the fixed order of the tests below,
    // and a flag that is off takes none. With only this and _root requested, this goes to register
    // 1 and _root to register 2.
    int32_t reg = 1;
    // KivRegisters::Set stores nothing for null, so a failed lookup is turned into undefined; the
    // register number advances either way.
    auto load = [&reg, undefined](KivValue* value) { KivRegisters::Set(reg++, value != nullptr ? value : undefined); };
    if ((flags & KivDF2::kPreloadThis) != 0) {
        // A constructor call supplies the new object; otherwise this is looked up from the
        // function's clip.
        KivValue* receiver = constructorReceiver;
        if (receiver == nullptr) receiver = KivValue::LookupMember(mpCIH, StringPool::GetString(SC_this));
        load(receiver);
    }
    if ((flags & KivDF2::kPreloadArguments) != 0) {
        KIV_ASSERT_AS(false, "Arguments Array is unsupported in Kiv at this time.");
        // The register is used up all the same, so super and the values after it keep their
        // numbers.
        load(undefined);
    }
    if ((flags & KivDF2::kPreloadSuper) != 0) {
        // Three sources are tried in turn: the prototype given by the caller, the super member of
        // this, and the super member of the clip. If none has it, load stores undefined.
        KivValue* super = superPrototype;
        if (super == nullptr) {
            KivValue* thisValue = KivValue::LookupMember(mpCIH, StringPool::GetString(SC_this));
            super = Looked(thisValue, "super");
        }
        if (super == nullptr) super = Looked(mpCIH, "super");
        load(super);
    }
    if ((flags & KivDF2::kPreloadRoot) != 0) load(KivValue::LookupMember(mpCIH, VyStringC("_root")));
    if ((flags & KivDF2::kPreloadParent) != 0) load(KivValue::LookupMember(mpCIH, VyStringC("_parent")));
    if ((flags & KivDF2::kPreloadGlobal) != 0) load(KivValueStatics::Global());
}

void KivScriptFunction2::SetParam(KivValue* value, int32_t index) {
    if (index < 0 || index >= GetNumParams()) return;
    const uint32_t array = RecordWord(3);
    if (array == 0) return;
    // Word 3 of the record leads to entries of 8 bytes, a register number followed by a name
    // offset, so the entry of parameter 2 starts 16 bytes in.
    StoreParam(mCode.base + array + 8u * static_cast<uint32_t>(index), value);
}

void KivScriptFunction2::SetParams(KivValue* const* arguments, int32_t count, uint32_t borrowedMask) {
    // Works from the stored array offset and count instead of reading the record again for each
    // parameter as SetParam does.
    if (mnParamArray == 0 || !mCode.IsLive()) return;
    const uint8_t* entries = mCode.base + mnParamArray;
    KivValue* undefined = KivValueStatics::Undefined();
    for (int32_t i = 0; i < mnParamCount; ++i) {
        const bool given = i < count;
        // Bit i of the mask marks argument i as borrowed: a mask of 5 means arguments 0 and 2. The
        // mask has 32 bits, so later arguments are stored with a reference, as is the undefined
        // value that fills in for a missing one.
        StoreParam(entries + 8u * static_cast<uint32_t>(i), given ? arguments[i] : undefined,
                   given && i < 32 && (borrowedMask >> i & 1u) != 0);
    }
}

void KivScriptFunction2::StoreParam(const uint8_t* entry, KivValue* value, bool borrowed) {
    // Register 0 means that the parameter has no register and becomes a named local. A parameter
    // with a register gets no name in the scope, so a lookup by name does not find it there.
    const uint32_t reg = ReadWord(entry);
    if (reg != 0) {
        // A borrowed argument stays borrowed: whatever keeps it alive on the
        // caller's stack counts the registers before letting it go.
        if (borrowed) {
            KivRegisters::SetBorrowed(static_cast<int32_t>(reg), value);
        } else {
            KivRegisters::Set(static_cast<int32_t>(reg), value);
        }
    } else {
        SetInScope(MovieText(ReadWord(entry + 4)), value);
    }
}

void KivScriptFunction2::PrepareDirectEntry() {
    // Set first, so every early return below leaves the function marked as having no direct entry.
    mnDirectFrame = 0;
    if (mnDF2Flags != 0 || mnParamCount > kDirectParams || !mCode.IsLive()) return;
    if (mnParamCount > 0 && mnParamArray == 0) return;
    int32_t frame = 0;
    for (int32_t i = 0; i < mnParamCount; ++i) {
        const uint32_t reg = ReadWord(mCode.base + mnParamArray + 8u * static_cast<uint32_t>(i));
        // Each parameter must sit in a register from 1 to 255; a named one would need an
        // activation. The upper limit also makes the number fit the uint8_t below.
        if (reg == 0 || reg >= static_cast<uint32_t>(KivRegisters::MAX_REGISTERS_IN_FUNCTION)) return;
        mDirectRegisters[i] = static_cast<uint8_t>(reg);
        // The frame must reach past the highest parameter register: parameters in registers 2 and
        // 5 need a frame of 6.
        if (frame < static_cast<int32_t>(reg) + 1) frame = static_cast<int32_t>(reg) + 1;
    }
    // A function without parameters still opens a frame of its own.
    mnDirectFrame = frame > 0 ? frame : 1;
}

void KivScriptFunction2::Leave(KivCallRecord& record) {
    KivScriptFunctionBase::Leave(record);
    if (record.frameOpened) KivRegisters::CloseFrame(record.savedFrameBase);
    // Cleared so that a second Leave with the same record does not close a frame belonging to
    // someone else.
    record.frameOpened = false;
}

// --- code blocks --------------------------------------------------------------

KivScriptFunctionByteCodeBlock::KivScriptFunctionByteCodeBlock(const KivFunctionCode& code, KivValue* const* pool,
                                                               uint32_t poolCount, const VyStringC& name,
                                                               KivValue* definingValue,
                                                               KivScriptFunctionBase* currentFunction)
    : KivScriptFunctionBase(KivVFT_ScriptFunctionByteCodeBlock, code, pool, poolCount, currentFunction, definingValue),
      mName(name) {}

// Code blocks cannot be cloned: the call is reported and returns null. SetParam below is refused
// likewise, as a block takes no parameters.
KivScriptFunctionBase* KivScriptFunctionByteCodeBlock::Clone(KivValue*) {
    KIV_ASSERT_AS(false, "false");
    return nullptr;
}

void KivScriptFunctionByteCodeBlock::SetParam(KivValue*, int32_t) { KIV_ASSERT_AS(false, "false"); }

void KivScriptFunctionByteCodeBlock::DestroyGCPointers() {
    mName = VyStringC();
    KivScriptFunctionBase::DestroyGCPointers();
}

// --- scopes -------------------------------------------------------------------

namespace KivScopes {

KivFrameStack* Current() { return gKivCurrentActivation; }

namespace {
// A call that has created no scope of its own starts at the scope its function was defined in, so
// lookups reach outer locals without an activation being made for them.
KivFrameStack* FirstScope(KivScriptFunctionBase* function) {
    if (gKivCurrentActivation != nullptr) return gKivCurrentActivation;
    return function != nullptr ? function->GetParentScope() : nullptr;
}
}  // namespace

void SetInLocalScope(KivScriptFunctionBase* function, const VyStringC& name, KivValue* value) {
    if (function == nullptr) return;
    // A store, unlike a lookup, creates the missing activation, so the name lands in the running
    // call and not in an outer one.
    function->EnsureActivation();
    if (gKivCurrentActivation != nullptr) gKivCurrentActivation->Set(name, value);
}

KivValue* GetInScopeChain(KivScriptFunctionBase* function, const VyStringC& name) {
    int32_t depth = 0;
    // The innermost scope that has the name wins. The depth limit ends the walk even if the chain
    // were circular; names beyond it count as not found.
    for (KivFrameStack* scope = FirstScope(function); scope != nullptr && depth < kKivMaxNesting;
         scope = scope->GetParent(), ++depth) {
        if (KivValue* found = scope->Lookup(name)) return found;
    }
    return nullptr;
}

// Writes only to the innermost scope that already has the name and never creates it. On false
// nothing was stored, and the caller has to choose where the value goes.
bool SetWhereExistsInScopeChain(KivScriptFunctionBase* function, const VyStringC& name, KivValue* value) {
    int32_t depth = 0;
    for (KivFrameStack* scope = FirstScope(function); scope != nullptr && depth < kKivMaxNesting;
         scope = scope->GetParent(), ++depth) {
        if (scope->Lookup(name) != nullptr) {
            scope->Set(name, value);
            return true;
        }
    }
    return false;
}

bool ExistsInLocalScope(KivScriptFunctionBase* function, const VyStringC& name) {
    KivFrameStack* scope = FirstScope(function);
    return scope != nullptr && scope->Lookup(name) != nullptr;
}

}  // namespace KivScopes

// Enters the size of each value class for its type number; a class added to this family needs an
// entry of its own.
void KivSetFunctionValueSizes() {
    KivSetValueTypeSize(KivVFT_FrameStack, sizeof(KivFrameStack));
    KivSetValueTypeSize(KivVFT_ScriptFunction1, sizeof(KivScriptFunction1));
    KivSetValueTypeSize(KivVFT_ScriptFunction2, sizeof(KivScriptFunction2));
    KivSetValueTypeSize(KivVFT_ScriptFunctionByteCodeBlock, sizeof(KivScriptFunctionByteCodeBlock));
}
