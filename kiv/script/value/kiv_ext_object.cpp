// Extension objects, native functions and the native-callback services.
#include "kiv/script/value/kiv_ext_object.h"

#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

// The size operator new was asked for, handed to the constructor that runs
// in the block next. Passed aside rather than written into the block: the
// compiler may drop stores into an object's storage made before its
// constructor starts.
struct PendingBlock {
    void* block;
    uint32_t size;
};
thread_local PendingBlock tPending = {nullptr, 0};

KivNativeHash* NewHash(int32_t hashSize) {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    void* memory = pool != nullptr ? pool->MemAlloc(sizeof(KivNativeHash)) : nullptr;
    return memory != nullptr ? new (memory) KivNativeHash(hashSize) : nullptr;
}

void DeleteHash(KivNativeHash* hash) {
    if (hash == nullptr) return;
    hash->~KivNativeHash();
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(hash, sizeof(KivNativeHash));
}

}  // namespace

void* KivExtObject::operator new(size_t size) noexcept {
    void* block = KivGCValue::operator new(size);
    tPending = {block, static_cast<uint32_t>(size)};
    return block;
}

void KivExtObject::operator delete(void* block, size_t size) { KivGCValue::operator delete(block, size); }

KivExtObject::KivExtObject(int32_t hashSize)
    : KivGCValue(KivVFT_Extension, kNeverDeferred),
      mnObjectSize(tPending.block == this ? tPending.size : 0),
      mpHash(NewHash(hashSize)) {
    tPending = {nullptr, 0};
    KIV_ASSERT(mnObjectSize != 0x00000000);
    KIV_ASSERT(mnObjectSize != 0xcdcdcdcd);
    KIV_ASSERT(reinterpret_cast<const unsigned char*>(&mnObjectSize) - reinterpret_cast<const unsigned char*>(this) ==
               static_cast<ptrdiff_t>(kObjectSizeOffset));
}

KivExtObject::~KivExtObject() { DeleteHash(mpHash); }

KivValue* KivExtObject::GetOwnMember(const VyStringC& name) const {
    return mpHash != nullptr ? mpHash->Lookup(name) : nullptr;
}

void KivExtObject::SetOwnMemberIfAbsent(const VyStringC& name, KivValue* value) {
    if (mpHash != nullptr && mpHash->Lookup(name) == nullptr) mpHash->Set(name, value);
}

KivValue* KivExtObject::GetMember(const VyStringC& name) { return GetOwnMember(name); }

bool KivExtObject::SetMember(const VyStringC& name, KivValue* value) {
    SetOwnMemberIfAbsent(name, value);
    return true;
}

void KivExtObject::SetMember(const char* name, KivValue* value) {
    if (mpHash != nullptr) mpHash->Set(VyStringC(name), value);
}

void KivExtObject::DestroyGCPointers() {
    SetDestroyedGC();
    if (mpHash != nullptr) mpHash->Clear();
}

void KivExtObject::TraverseReferences(KivReferenceVisitor& visitor) {
    if (mpHash != nullptr) mpHash->TraverseReferences(visitor);
}

KivValue* KivExtObject::GetParam(int32_t iParam) {
    KIV_ASSERT(iParam >= 0);
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    if (iParam < 0 || hooks.getParam == nullptr) return nullptr;
    KivValue* value = hooks.getParam(iParam);
    return value != nullptr && !value->isUndefined() ? value : nullptr;
}

KivValue* KivExtObject::GetUndefinedValue() { return KivValueStatics::Undefined(); }

KivObject* KivExtObject::CreateNewKivObject() { return CreateNewKivObject(8); }
KivObject* KivExtObject::CreateNewKivObject(int32_t hashSize) { return new KivObject(KivVFT_Object, hashSize); }

KivNativeFunction* KivExtObject::CreateNewKivFunction(KivNativeCallback callback) {
    return new KivNativeFunction(callback);
}

KivValue* KivExtObject::GetVariable(KivValue* object, const VyStringC& path) {
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    KivValue* value = hooks.lookupVariable != nullptr ? hooks.lookupVariable(object, path) : nullptr;
    return value != nullptr && !value->isUndefined() ? value : nullptr;
}

bool KivExtObject::SetVariable(KivValue* object, const VyStringC& path, KivValue* value) {
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    return hooks.assignVariable != nullptr && hooks.assignVariable(object, path, value);
}
