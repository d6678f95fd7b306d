// Collected value bases: value-pool blocks, member tables, object flags and
// prototypes.
#include "kiv/script/value/kiv_object.h"

#include <cstring>

#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_value_statics.h"

// Gives collected values their memory from the value pool, and implements the flags, member
// lookups and reference upkeep of objects and prototypes. A prototype holds one counted reference
// outside its hash table, so its DestroyGCPointers and TraverseReferences handle that reference
// and also call the base versions.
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

// Changes bit 8 only, leaving the interface count in bits 0-7 alone: with three interfaces the
// flags go from 0x003 to 0x103.
void KivObject::SetExtendsFlagVirtual(bool on) { mnFlags = on ? (mnFlags | kExtendsFlag) : (mnFlags & ~kExtendsFlag); }

KivValue* KivObject::GetMember(const VyStringC& name) {
    return AnswersOwnMember(name) ? KivValueStatics::RegisterClassFunction() : nullptr;
}

void KivObject::SetInConstructor(bool on) {
    mnFlags = on ? (mnFlags | kInConstructorFlag) : (mnFlags & ~kInConstructorFlag);
}

void KivPrototype::SetSuperConstructor(KivValue* value) {
    KivValue* old = mpSuperConstructor;
    // The new value is counted before the old one is released, so storing the same value again
    // cannot drop its last reference.
    KivAddRef(value);
    mpSuperConstructor = value;
    KivRelease(old);
}

namespace {
bool IsConstructorName(const VyStringC& name) {
    return name.GetLength() == 15 && std::strcmp(name.c_str(), "__constructor__") == 0;
}
}  // namespace

KivValue* KivPrototype::GetMember(const VyStringC& name) {
    return IsConstructorName(name) ? mpSuperConstructor : nullptr;
}

bool KivPrototype::SetMember(const VyStringC& name, KivValue* value) {
    if (!IsConstructorName(name)) return false;
    SetSuperConstructor(value);
    return true;
}

void KivPrototype::DestroyGCPointers() {
    SetSuperConstructor(nullptr);
    KivValueWithHash::DestroyGCPointers();
}

void KivPrototype::TraverseReferences(KivReferenceVisitor& visitor) {
    KivValueWithHash::TraverseReferences(visitor);
    // The visitor gets the address of the field, not a copy of the pointer.
    if (mpSuperConstructor != nullptr) visitor.Visit(&mpSuperConstructor, "SuperConstructor");
}
