#include "kiv/script/object/kiv_global_objects.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"

KivValue* KivGlobal::GetMember(const VyStringC& name) {
    KIV_ASSERT_AS(this == KivValueStatics::Global(), "this == gpGlobalGlobalObject");
    if (KivGlobalExtensionObject* registry = KivGlobalExtensionObject::Get()) {
        KivValue* found = registry->Lookup(name);
        if (found != nullptr && !found->isUndefined()) return found;
    }
    return mHash.Lookup(name);
}

bool KivGlobal::SetMember(const VyStringC& name, KivValue* value) {
    KIV_ASSERT_AS(this == KivValueStatics::Global(), "this == gpGlobalGlobalObject");
    KivGlobalExtensionObject* registry = KivGlobalExtensionObject::Get();
    if (registry != nullptr && registry->Lookup(name) != nullptr) return true;
    mHash.Set(name, value);
    return true;
}

void KivGlobalExtensionObject::Set(const VyStringC& name, KivValue* object) {
    // The object replaced may be the host's: its last reference goes
    // outside the lock.
    KivValue* replaced = nullptr;
    {
        KivSpinLockScope lock(mLock);
        replaced = mHash.Lookup(name);
        KivAddRef(replaced);
        mHash.Set(name, object);
    }
    KivRelease(replaced);
}

void KivGlobalExtensionObject::UnSet(const VyStringC& name) { Set(name, nullptr); }

KivGlobalExtensionObject* KivGlobalExtensionObject::Get() {
    KivValue* registry = KivValueStatics::GlobalExtensionRegistry();
    return registry != nullptr && registry->getVtblIndex() == KivVFT_GlobalExtension
               ? static_cast<KivGlobalExtensionObject*>(registry)
               : nullptr;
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
