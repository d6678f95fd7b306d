// The `_global` object, the registry of the host's global extension
// objects, and the object that `new MovieClip` makes.
//
// `_global` answers a name from the registry first (an extension object
// registered under a name hides, and cannot be replaced by, a script's own
// `_global` member of that name), then from its own table. The registry is
// changed by the host's public calls from any thread: its own spin lock
// guards its table, and `_global` holds it only for the registry look-up.
#pragma once

#include "kiv/script/core/kiv_spin_lock.h"
#include "kiv/script/value/kiv_object.h"

class KivGlobal : public KivValueWithHash {
  public:
    static constexpr int32_t kHashSize = 11;
    KivGlobal() : KivValueWithHash(KivVFT_Global, kHashSize) {}

    KivValue* GetMember(const VyStringC& name) override;
    // Always handled: a registered name stores nothing.
    bool SetMember(const VyStringC& name, KivValue* value) override;
};

class KivGlobalExtensionObject : public KivValueWithHash {
  public:
    KivGlobalExtensionObject() : KivValueWithHash(KivVFT_GlobalExtension, 8) {}

    // The runtime's registry of global extension objects, or null.
    static KivGlobalExtensionObject* Get();
    // The object a name had goes outside the lock: it may be the host's.
    void Set(const VyStringC& name, KivValue* object);
    void UnSet(const VyStringC& name);
    KivValue* Lookup(const VyStringC& name);

  private:
    KivSpinLock mLock;  // guards the hash
};

class KivMovieClip : public KivObject {
  public:
    KivMovieClip() : KivObject(KivVFT_MovieClip, 8) {}
};

// What the start-up's factory makes for the types above (null for others).
KivValue* KivCreateGlobalObject(int32_t type);
// Sets the value-pool sizes of the classes above (before the pools exist).
void KivSetGlobalObjectValueSizes();
