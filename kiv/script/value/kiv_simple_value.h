// The simple (uncollected) values: blocks from the general pool, no member
// table, nothing to traverse. The pinned ones (undefined, booleans, lookups,
// registers, extern) are shared for the whole run: their count is 4095 and
// AddRef/Release do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/script/value/kiv_value.h"

class KivSimpleValue : public KivValue {
  public:
    bool IsGarbageCollected() const override { return false; }
    void TraverseReferences(KivReferenceVisitor&) override {}

    // General-pool blocks. Null when the pool refuses (no constructor runs).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);
    // Arrays of pinned values are placed in one block by their owners.
    static void* operator new(size_t, void* place) noexcept { return place; }

  protected:
    explicit KivSimpleValue(int32_t type) : KivValue(type, Kind::kSimple) {}
    KivSimpleValue(int32_t type, Kind kind) : KivValue(type, kind) {}
};

class KivPinnedValue : public KivSimpleValue {
  public:
    int32_t AddRef() override { return MAX_REFCOUNT; }
    void Release() override {}

  protected:
    explicit KivPinnedValue(int32_t type) : KivSimpleValue(type, Kind::kPinned) {}
};

// The undefined value.
class KivNone : public KivPinnedValue {
  public:
    KivNone() : KivPinnedValue(KivVFT_None) { setIsDefined(false); }
};

// `extern`: assignments to its members go to the host as texts.
class KivExtern : public KivPinnedValue {
  public:
    KivExtern() : KivPinnedValue(KivVFT_Extern) { setGCRoot(1); }
    bool SetMember(const VyStringC& name, KivValue* value) override;
};

class KivBoolean : public KivPinnedValue {
  public:
    // The true or the false singleton.
    static KivBoolean* Create(bool value);
    bool GetBool() const { return mValue != 0; }

    static void InitStatics();
    static void DestroyStatics();

  private:
    explicit KivBoolean(bool value) : KivPinnedValue(KivVFT_Boolean), mValue(value ? 1 : 0) {}
    uint8_t mValue;
};

// One shared value per constant-pool index of the running action stream.
class KivLookup : public KivPinnedValue {
  public:
    int32_t GetIndex() const { return mnIndex; }
    static bool InitArray(int32_t size);
    static void FreeArray();
    static int32_t GetArraySize();

  private:
    friend KivLookup* GetLookup(int32_t nVal);
    KivLookup() : KivPinnedValue(KivVFT_Lookup) {}
    int32_t mnIndex = 0;
};

// One shared value per register number.
class KivRegister : public KivPinnedValue {
  public:
    int32_t GetIndex() const { return mnIndex; }
    static bool InitArray(int32_t size);
    static void FreeArray();
    static int32_t GetArraySize();

  private:
    friend KivRegister* GetRegister(int32_t nVal);
    KivRegister() : KivPinnedValue(KivVFT_Register) {}
    int32_t mnIndex = 0;
};

// Null (reported) when the array does not exist or the index is outside it.
KivLookup* GetLookup(int32_t nVal);
KivRegister* GetRegister(int32_t nVal);
