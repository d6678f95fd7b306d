// Creation and teardown of the runtime-wide values.
#include "kiv/script/value/kiv_value_statics.h"

#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_spin_lock.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"

namespace {

KivBuiltinFactory sFactory = {};

// This and spEmptyHandle are references to the Detail globals, so an assignment here is at once
// what the inline Undefined() and EmptyHandle() return.
KivValue*& spUndefined = KivValueStatics::Detail::gUndefined;
KivExtern* spExtern = nullptr;
KivValue*& spEmptyHandle = KivValueStatics::Detail::gEmptyHandle;
KivValue* spMath = nullptr;
KivValue* spKey = nullptr;
KivValue* spMouse = nullptr;
KivValue* spStage = nullptr;
KivValue* spGlobal = nullptr;
// Under sGlobalExtensionLock, which guards the pointer only: the registry is
// made and dropped outside it (the object factory and the releases of the
// objects registered in it are other code).
KivValue* spGlobalExtensions = nullptr;
KivSpinLock sGlobalExtensionLock;
KivString* spStringValue = nullptr;
KivValue* spObjectPrototype = nullptr;
KivValue* spMovieClipPrototype = nullptr;
KivNativeHash* spClassRegistry = nullptr;
KivNativeFunction* spRegisterClass = nullptr;
KivNativeFunction* spGlobalFunctions[KivBuiltinFactory::kGlobalFunctionCount] = {};

const float kIdentity[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
KivPackedColour sNeutralMultiply;
KivPackedColour sNeutralAdd;

// The shared body of the built-in class functions made below; it ignores its arguments and gives
// undefined.
KivValue* ReturnUndefined(KivValue*, int32_t) { return KivValueStatics::Undefined(); }

KivValue* MakeObject(int32_t type) {
    // An object from the factory and a plain one are treated alike: one reference is added here
    // for the static pointer, and DropCollected later gives it back.
    KivValue* value = sFactory.createObject != nullptr ? sFactory.createObject(type) : new KivObject(type, 8);
    KIV_ASSERT(value != nullptr);
    if (value != nullptr) value->AddRef();
    return value;
}

// Drops a collected singleton's references, then its own.
template <class T>
void DropCollected(T*& value) {
    if (value == nullptr) return;
    // The value's own pointers go first, while our reference still keeps it alive; after Release
    // it may no longer exist. Clearing the caller's pointer makes a second teardown do nothing.
    value->DestroyGCPointers();
    value->Release();
    value = nullptr;
}

void SetMember(KivValue* owner, const char* name, KivValue* value) {
    // A null owner, a null value or an owner with no member table makes this a silent no-op.
    if (owner == nullptr || value == nullptr) return;
    if (KivNativeHash* hash = owner->GetNativeHashVirtual()) hash->Set(VyStringC(name), value);
}

// One built-in class: a constructor function under `name` in _global whose
// prototype inherits from `base` (the Object prototype; none for Object).
KivValue* MakeClass(const char* name, KivValue* base) {
    KivNativeFunction* function = new KivNativeFunction(ReturnUndefined);
    KivPrototype* prototype = new KivPrototype();
    // If only one of the pair could be made, it is destroyed directly, since nothing else has been
    // given a pointer to it yet. The name is entered in _global only once both exist, so a script
    // cannot find a constructor without its prototype.
    if (function == nullptr || prototype == nullptr) {
        if (function != nullptr) function->Destroy();
        if (prototype != nullptr) prototype->Destroy();
        return nullptr;
    }
    SetMember(spGlobal, name, function);
    if (base != nullptr) prototype->GetHash().Set__Proto__(base);
    function->SetPrototype(prototype);
    function->setGCRoot(1);
    prototype->setGCRoot(1);
    // No reference is added for the caller: one that keeps the prototype must take its own, as
    // MakeBuiltinClasses does for two of them.
    return prototype;
}

void MakeBuiltinClasses() {
    KivDelayedRelease::Flush();
    // The two prototypes every object and clip inherits from are held here
    // too: a script may replace their classes in _global.
    spObjectPrototype = MakeClass("object", nullptr);
    KivAddRef(spObjectPrototype);
    // The Object prototype has to exist before this loop, because a null base would leave these
    // prototypes without a parent.
    for (const char* name : {"array", "sound", "color", "date", "textformat"}) MakeClass(name, spObjectPrototype);
    spMovieClipPrototype = MakeClass("movieclip", spObjectPrototype);
    KivAddRef(spMovieClipPrototype);
    for (const char* name : {"XML", "loadvars", "error", "string"}) MakeClass(name, spObjectPrototype);
    // Unlike the classes above, this function is not entered in _global here; other layers reach
    // it through RegisterClassFunction().
    spRegisterClass = new KivNativeFunction(KivValueStatics::RegisterClassNative);
    if (spRegisterClass != nullptr) {
        spRegisterClass->setGCRoot(1);
        spRegisterClass->AddRef();
    }
    KivDelayedRelease::Flush();
}

}  // namespace

namespace KivValueStatics {

namespace Detail {
KivValue* gUndefined = nullptr;
KivValue* gEmptyHandle = nullptr;
}  // namespace Detail

void SetBuiltinFactory(const KivBuiltinFactory& factory) { sFactory = factory; }

// Runs at start-up and again at reset. The undefined value, extern and the empty handle are made
// only when absent, because ReleaseStatics leaves them in place. The built-in objects, the
// extension registry and the class registry pointer are overwritten without a test, so
// ReleaseStatics must run between two calls or the earlier objects lose their last static pointer.
bool InitStatics(const KivValueStaticsSizes& sizes) {
    KIV_ASSERT(KivNativeHash::CheckFixedNames());
    if (spUndefined == nullptr) spUndefined = new KivNone();
    KivBoolean::InitStatics();
    KivLookup::InitArray(sizes.lookupArraySize);
    KivRegister::InitArray(sizes.registerArraySize);
    if (sFactory.createEmptyHandle != nullptr && spEmptyHandle == nullptr) spEmptyHandle = sFactory.createEmptyHandle();
    if (spExtern == nullptr) spExtern = new KivExtern();
    spMath = MakeObject(KivVFT_Math);
    spKey = MakeObject(KivVFT_Key);
    spMouse = MakeObject(KivVFT_Mouse);
    spStage = MakeObject(KivVFT_Stage);
    spGlobal = MakeObject(KivVFT_Global);
    for (KivValue* root : {spMath, spKey, spMouse, spStage, spGlobal}) {
        if (root != nullptr) root->setGCRoot(1);
    }
    KivValue* extensions = MakeObject(KivVFT_GlobalExtension);
    if (extensions != nullptr) extensions->setGCRoot(1);
    {
        KivSpinLockScope lock(sGlobalExtensionLock);
        spGlobalExtensions = extensions;
    }
    spStringValue = KivString::Create();
    if (spStringValue != nullptr) {
        spStringValue->setGCRoot(1);
        spStringValue->AddRef();
    }
    spClassRegistry = nullptr;
    // MakeClass enters each constructor in _global, so the classes are skipped when that object is
    // missing, and the null prototypes then make the result false.
    if (spGlobal != nullptr) MakeBuiltinClasses();
    // Four bytes of 0xFF give 255 in each channel whatever the channel order, and zero likewise
    // needs no order.
    sNeutralMultiply.SetValue(0xFFFFFFFFu);
    sNeutralAdd.SetValue(0);
    for (int32_t i = 0; i < KivBuiltinFactory::kGlobalFunctionCount; ++i) {
        // A slot without a callback stays null, and a function that already exists is kept.
        // ReleaseStatics clears the slots, so a reset makes them anew.
        if (sFactory.globalFunctions[i] == nullptr || spGlobalFunctions[i] != nullptr) continue;
        spGlobalFunctions[i] = new KivNativeFunction(sFactory.globalFunctions[i]);
        if (spGlobalFunctions[i] == nullptr) continue;
        spGlobalFunctions[i]->setGCRoot(1);
        spGlobalFunctions[i]->AddRef();
    }
    KivDelayedRelease::Flush();
    // The two arrays must have exactly the size asked for. Math, Key, Mouse, Stage, the extension
    // registry, the empty handle and the global functions are not part of the test, so they can be
    // null even after a true result.
    return spUndefined != nullptr && KivBoolean::Create(true) != nullptr && spExtern != nullptr && spGlobal != nullptr &&
           spStringValue != nullptr && spObjectPrototype != nullptr && spMovieClipPrototype != nullptr &&
           spRegisterClass != nullptr && KivLookup::GetArraySize() == sizes.lookupArraySize &&
           KivRegister::GetArraySize() == sizes.registerArraySize;
}

void ReleaseStatics() {
    if (spClassRegistry != nullptr) {
        // The registry was built with placement new in pool memory, so it takes an explicit
        // destructor call and then a MemFree with the size that RegisterClassNative allocated.
        spClassRegistry->Clear();
        spClassRegistry->~KivNativeHash();
        if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(spClassRegistry, sizeof(KivNativeHash));
        spClassRegistry = nullptr;
    }
    KivValue* extensions = nullptr;
    {
        // The pointer is detached before the object is dropped, so code that runs during the
        // release gets null from GlobalExtensionRegistry() and not an object half torn down.
        KivSpinLockScope lock(sGlobalExtensionLock);
        extensions = spGlobalExtensions;
        spGlobalExtensions = nullptr;
    }
    DropCollected(extensions);
    for (KivValue** value : {&spGlobal, &spMath, &spKey, &spMouse, &spStage}) DropCollected(*value);
    DropCollected(spStringValue);
    for (KivNativeFunction*& function : spGlobalFunctions) DropCollected(function);
    DropCollected(spRegisterClass);
    // These two calls give back the references that MakeBuiltinClasses took on the prototypes.
    DropCollected(spMovieClipPrototype);
    DropCollected(spObjectPrototype);
}

// Afterwards Undefined(), Extern() and EmptyHandle() return null, and the null tests in
// InitStatics let a later start make the values again.
void DestroyStatics() {
    if (spUndefined != nullptr) {
        spUndefined->Destroy();
        spUndefined = nullptr;
    }
    KivBoolean::DestroyStatics();
    KivLookup::FreeArray();
    KivRegister::FreeArray();
    if (spExtern != nullptr) {
        spExtern->Destroy();
        spExtern = nullptr;
    }
    // Only the pointer is dropped: InitStatics took no reference on the handle that the factory
    // returned.
    spEmptyHandle = nullptr;
    // Recycled values live in the general pool: they go before it does.
    KivFloat::PurgeFreeList();
    KivInteger::PurgeFreeList();
    KivString::PurgeFreeList();
}

KivValue* Extern() { return spExtern; }
KivValue* Math() { return spMath; }
KivValue* Key() { return spKey; }
KivValue* Mouse() { return spMouse; }
KivValue* Stage() { return spStage; }
KivValue* Global() { return spGlobal; }
KivValue* GlobalExtensionRegistry() {
    // The lock covers the read of the pointer and no more. The caller receives no reference of its
    // own.
    KivSpinLockScope lock(sGlobalExtensionLock);
    return spGlobalExtensions;
}
KivValue* StringClassValue() { return spStringValue; }
KivValue* ObjectPrototype() { return spObjectPrototype; }
KivValue* MovieClipPrototype() { return spMovieClipPrototype; }
KivNativeFunction* RegisterClassFunction() { return spRegisterClass; }
KivNativeFunction* GlobalFunction(int32_t index) {
    // Valid indexes are 0 to 6. A null answer means either an index outside that range or a slot
    // whose function was not made.
    return index >= 0 && index < KivBuiltinFactory::kGlobalFunctionCount ? spGlobalFunctions[index] : nullptr;
}
const float* IdentityMatrix() { return kIdentity; }
const KivPackedColour& NeutralMultiplyColour() { return sNeutralMultiply; }
const KivPackedColour& NeutralAddColour() { return sNeutralAdd; }
KivNativeHash* ClassRegistry() { return spClassRegistry; }

KivValue* RegisterClassNative(KivValue*, int32_t argumentCount) {
    // The count is tested before the arguments are read, because a missing argument and an
    // undefined one both read as null: without this test a call with the name alone would
    // unregister the class.
    if (argumentCount != 2) return KivBoolean::Create(false);
    KivValue* name = KivExtObject::GetParam(0);
    if (name == nullptr || !name->isString()) return KivBoolean::Create(false);
    // The registry is made by the first call with a valid name, even one that only unregisters.
    if (spClassRegistry == nullptr) {
        FERUL_PoolManager* pool = KivGetGeneralPool();
        void* memory = pool != nullptr ? pool->MemAlloc(sizeof(KivNativeHash)) : nullptr;
        if (memory == nullptr) return KivBoolean::Create(false);
        spClassRegistry = new (memory) KivNativeHash(8);
    }
    VyStringC key;
    name->toString(key);
    // GetParam gives null for an undefined argument: that unregisters too.
    KivValue* constructor = KivExtObject::GetParam(1);
    // For example, a call with "Ball" and a function stores the pair, and a later call with "Ball"
    // and undefined removes it. Both return true, as does removing a name that was never
    // registered, because the result of Remove is not looked at.
    if (constructor == nullptr || constructor->getVtblIndex() == KivVFT_None) {
        spClassRegistry->Remove(key);
    } else {
        spClassRegistry->Set(key, constructor);
    }
    return KivBoolean::Create(true);
}

}  // namespace KivValueStatics

bool KivValue::InitStatics(const KivValueStaticsSizes& sizes) { return KivValueStatics::InitStatics(sizes); }
void KivValue::ReleaseStatics() { KivValueStatics::ReleaseStatics(); }
void KivValue::DestroyStatics() { KivValueStatics::DestroyStatics(); }
