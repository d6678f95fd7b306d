// Collected value bases: value-pool blocks, member tables, object flags and
// prototypes.
#include "kiv/script/value/kiv_object.h"

#include "kiv/script/memory/kiv_runtime_pools.h"

void* KivGCValue::operator new(size_t size) noexcept {
    KivValueGCAllocator* pool = KivGetValuePool();
    return pool != nullptr ? pool->MemAlloc(size) : nullptr;
}

void KivGCValue::operator delete(void* block, size_t size) {
    if (KivValueGCAllocator* pool = KivGetValuePool()) pool->MemFree(block, size);
}

void KivValueWithHash::DestroyGCPointers() {
    SetDestroyedGC();
    mHash.Clear();
}

void KivValueWithHash::TraverseReferences(KivReferenceVisitor& visitor) { mHash.TraverseReferences(visitor); }

void KivObject::SetExtendsFlagVirtual(bool on) { mnFlags = on ? (mnFlags | kExtendsFlag) : (mnFlags & ~kExtendsFlag); }

void KivObject::SetInConstructor(bool on) {
    mnFlags = on ? (mnFlags | kInConstructorFlag) : (mnFlags & ~kInConstructorFlag);
}

void KivPrototype::SetSuperConstructor(KivValue* value) {
    KivValue* old = mpSuperConstructor;
    KivAddRef(value);
    mpSuperConstructor = value;
    KivRelease(old);
}

void KivPrototype::DestroyGCPointers() {
    SetSuperConstructor(nullptr);
    KivValueWithHash::DestroyGCPointers();
}

void KivPrototype::TraverseReferences(KivReferenceVisitor& visitor) {
    KivValueWithHash::TraverseReferences(visitor);
    if (mpSuperConstructor != nullptr) visitor.Visit(&mpSuperConstructor, "SuperConstructor");
}
