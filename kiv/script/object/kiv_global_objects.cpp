#include "kiv/script/object/kiv_global_objects.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

KivGlobalExtensionObject* Registry() {
    KivValue* registry = KivValueStatics::GlobalExtensionRegistry();
    return registry != nullptr && registry->getVtblIndex() == KivVFT_GlobalExtension
               ? static_cast<KivGlobalExtensionObject*>(registry)
               : nullptr;
}

}  // namespace

KivValue* KivGlobal::GetMember(const VyStringC& name) {
    KIV_ASSERT_AS(this == KivValueStatics::Global(), "this == gpGlobalGlobalObject");
    if (KivGlobalExtensionObject* registry = Registry()) {
        KivValue* found = registry->Lookup(name);
        if (found != nullptr && !found->isUndefined()) return found;
    }
    return mHash.Lookup(name);
}

bool KivGlobal::SetMember(const VyStringC& name, KivValue* value) {
    KIV_ASSERT_AS(this == KivValueStatics::Global(), "this == gpGlobalGlobalObject");
    KivGlobalExtensionObject* registry = Registry();
    if (registry != nullptr && registry->Lookup(name) != nullptr) return true;
    mHash.Set(name, value);
    return true;
}

void KivGlobalExtensionObject::Set(const VyStringC& name, KivValue* object) {
    KivSpinLockScope lock(mLock);
    mHash.Set(name, object);
}

void KivGlobalExtensionObject::UnSet(const VyStringC& name) {
    KivSpinLockScope lock(mLock);
    mHash.Remove(name);
}

KivValue* KivGlobalExtensionObject::Lookup(const VyStringC& name) {
    KivSpinLockScope lock(mLock);
    return mHash.Lookup(name);
}

KivValue* KivCreateGlobalObject(int32_t type) {
    switch (type) {
        case KivVFT_Global:
            return new KivGlobal();
        case KivVFT_GlobalExtension:
            return new KivGlobalExtensionObject();
        default:
            return nullptr;
    }
}

void KivSetGlobalObjectValueSizes() {
    KivSetValueTypeSize(KivVFT_Global, sizeof(KivGlobal));
    KivSetValueTypeSize(KivVFT_GlobalExtension, sizeof(KivGlobalExtensionObject));
    KivSetValueTypeSize(KivVFT_MovieClip, sizeof(KivMovieClip));
}
