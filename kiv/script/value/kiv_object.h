// The collected value classes at the base of every script object:
// KivGCValue (blocks from the value pool), KivValueWithHash (a member table
// after the header), KivObject (adds the flag word), and KivPrototype (a
// class's prototype, with its constructor). Collected values are found by
// the collector through the value pool; their references are reported by
// TraverseReferences and dropped by DestroyGCPointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_value.h"

class KivGCValue : public KivValue {
  public:
    bool IsGarbageCollected() const override { return true; }

    // Value-pool blocks. Null when the pool refuses (no constructor runs).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

  protected:
    explicit KivGCValue(int32_t type) : KivValue(type, Kind::kCollected) {}
    // For values that are never deferred (handles, natives, prototypes,
    // extension objects): mbCanReleaseAtEnd starts clear.
    enum NeverDeferred { kNeverDeferred };
    KivGCValue(int32_t type, NeverDeferred) : KivValue(type, Kind::kCollectedNeverDeferred) {}
};

class KivValueWithHash : public KivGCValue {
  public:
    KivNativeHash* GetNativeHashVirtual() override { return &mHash; }
    bool ContainsNativeHashVirtual() const override { return true; }
    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;

    KivNativeHash& GetHash() { return mHash; }
    KivValue* Lookup(const VyStringC& name) const { return mHash.Lookup(name); }
    void Set(const VyStringC& name, KivValue* value) { mHash.Set(name, value); }

  protected:
    KivValueWithHash(int32_t type, int32_t hashSize) : KivGCValue(type), mHash(hashSize) {}
    KivValueWithHash(int32_t type, int32_t hashSize, NeverDeferred never)
        : KivGCValue(type, never), mHash(hashSize) {}

    KivNativeHash mHash;
};

class KivObject : public KivValueWithHash {
  public:
    static constexpr uint32_t kExtendsFlag = 1u << 8;
    static constexpr uint32_t kInConstructorFlag = 1u << 9;
    static constexpr uint32_t kInterfaceCountMask = 0xFFu;

    // A plain script object is type 19; the built-in objects pass theirs.
    KivObject(int32_t type, int32_t hashSize) : KivValueWithHash(type, hashSize) {}

    bool GetExtendsFlagVirtual() const override { return (mnFlags & kExtendsFlag) != 0; }
    void SetExtendsFlagVirtual(bool on) override;

    // Answers "registerClass" (exact case) with the registration native.
    KivValue* GetMember(const VyStringC& name) override;
    // True for the names GetMember answers; for every other name a plain
    // object (type KivVFT_Object, no subclass) keeps its members in its own
    // table only, and SetMember never takes them.
    static bool AnswersOwnMember(const VyStringC& name) {
        return name.GetLength() == 13 && std::strcmp(name.c_str(), "registerClass") == 0;
    }

    bool IsInConstructor() const { return (mnFlags & kInConstructorFlag) != 0; }
    // The number of interfaces the object lists (bits 0-7 of the flags).
    int32_t GetInterfaceCount() const { return static_cast<int32_t>(mnFlags & kInterfaceCountMask); }
    void SetInterfaceCount(int32_t count) {
        mnFlags = (mnFlags & ~kInterfaceCountMask) | (static_cast<uint32_t>(count) & kInterfaceCountMask);
    }
    void SetInConstructor(bool on);
    void Set__Proto__(KivValue* value) { mHash.Set__Proto__(value); }
    void SetPrototype(KivValue* value) { mHash.SetPrototype(value); }

  protected:
    KivObject(int32_t type, int32_t hashSize, NeverDeferred never) : KivValueWithHash(type, hashSize, never) {}

  private:
    uint32_t mnFlags = 0;  // 10 bits
};

class KivPrototype : public KivValueWithHash {
  public:
    KivPrototype() : KivValueWithHash(KivVFT_Prototype, 8, kNeverDeferred) {}

    KivValue* GetSuperConstructor() const { return mpSuperConstructor; }
    bool HasSuperConstructor() const { return mpSuperConstructor != nullptr; }
    void SetSuperConstructor(KivValue* value);

    // "__constructor__" (exact case) reads and replaces the constructor.
    KivValue* GetMember(const VyStringC& name) override;
    bool SetMember(const VyStringC& name, KivValue* value) override;

    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;

  private:
    KivValue* mpSuperConstructor = nullptr;  // one reference
};
