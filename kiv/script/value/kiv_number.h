// KivFloat and KivInteger: the script's numbers, recycled through free lists
// (kiv_recycled_value.h). The 32-bit design kept the free-list link in the
// number's own word; here a link is a pointer, so it has a field of its own.
#pragma once

#include <cstdint>

#include "kiv/script/value/kiv_recycled_value.h"
#include "kiv/script/value/kiv_simple_value.h"

class KivFloat : public KivSimpleValue {
  public:
    static constexpr int32_t kType = KivVFT_Float;
    static constexpr const char* kTypeCheckText = "pNewFloat->getVtblIndex() == KivVFT_Float";
    static constexpr const char* kCountCheckText = "pNewFloat->getRefCount() == 0";

    // A recycled float when one is free, else a new one; null only when the
    // general pool refuses.
    static KivFloat* Create(float value);
    // The same with one reference for the caller (for the interpreter's
    // temporaries, which KivReleaseTemporary hands straight back).
    static KivFloat* CreateHeld(float value);
    float GetFloat() const { return mfValue; }

    void Delete() override;
    void Destroy() override;

    static void PurgeFreeList();
    static int32_t FreeListCount();

  private:
    friend class KivFreeList<KivFloat>;
    explicit KivFloat(float value) : KivSimpleValue(KivVFT_Float), mfValue(value) {}
    void FreeBlock() { delete this; }

    float mfValue;
    KivFloat* mpNextFree = nullptr;
};

class KivInteger : public KivSimpleValue {
  public:
    static constexpr int32_t kType = KivVFT_Integer;
    static constexpr const char* kTypeCheckText = "pNewInt->getVtblIndex() == KivVFT_Integer";
    static constexpr const char* kCountCheckText = "pNewInt->getRefCount() == 0";

    static KivInteger* Create(int32_t value);
    static KivInteger* CreateHeld(int32_t value);
    int32_t GetInt() const { return mnValue; }
    // Writes another number into an integer whose only reference its
    // caller's table holds (see AssignVariableAt).
    void Overwrite(int32_t value) { mnValue = value; }

    void Delete() override;
    void Destroy() override;

    static void PurgeFreeList();
    static int32_t FreeListCount();

  private:
    friend class KivFreeList<KivInteger>;
    explicit KivInteger(int32_t value) : KivSimpleValue(KivVFT_Integer), mnValue(value) {}
    void FreeBlock() { delete this; }

    int32_t mnValue;
    KivInteger* mpNextFree = nullptr;
};

// The free-list link needs a pointer of its own beside the 32-bit payload.
static_assert(sizeof(KivFloat) == 2 * sizeof(void*) + sizeof(void*), "table, header + payload, link");
static_assert(sizeof(KivInteger) == sizeof(KivFloat), "numbers share one block size");

// Drops the caller's reference to `value`. A number that nothing else
// refers to and that does not wait on the delayed-release vector goes back
// on its free list at once; the caller must hold no other pointer to it.
void KivReleaseTemporary(KivValue* value);
// Asked before KivReleaseTemporary recycles a number: false while something
// still shows it without a count (the interpreter's value stack installs
// it); the number is then released the usual way and waits for a flush.
void KivSetTemporaryRecycleCheck(bool (*mayRecycle)(const KivValue* value));
