// KivString: the string value, recycled like the numbers. A recycled value
// keeps a buffer of up to kKeptCapacity characters for its next text;
// larger buffers go back to the pool when the value is recycled.
#pragma once

#include <cstdint>

#include "kiv/script/string/string_pool.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_recycled_value.h"
#include "kiv/script/value/kiv_simple_value.h"

class KivString : public KivSimpleValue {
  public:
    static constexpr int32_t kType = KivVFT_StringValue;
    static constexpr const char* kTypeCheckText = "pNewString->getVtblIndex() == KivVFT_StringValue";
    static constexpr const char* kCountCheckText = "pNewString->getRefCount() == 0";
    static constexpr int32_t kKeptCapacity = 33;

    static KivString* Create(const char* text);
    static KivString* Create(const VyStringC& text);
    static KivString* Create();

    VyStringC& GetInternalString() { return mString; }
    const VyStringC& GetInternalString() const { return mString; }
    void cpy(const char* text);
    void cpy(const VyStringC& text) { mString = text; }
    void cat(const char* text) { mString += text; }
    void cat(const VyStringC& text) { mString += text; }
    void Sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsConstantString() const { return mString.IsConstantString(); }

    // The string methods and length, through the string layer's function.
    KivValue* GetMember(const VyStringC& name) override;
    void Delete() override;
    void Destroy() override;

    static void PurgeFreeList();
    static int32_t FreeListCount();
    // The operations the string pool needs of a string value.
    static KivStringPoolValueOps StringPoolOps();
    KivString* GetPoolNext() const { return mpNextFree; }
    void SetPoolNext(KivString* next) { mpNextFree = next; }

  private:
    friend class KivFreeList<KivString>;
    KivString() : KivSimpleValue(KivVFT_StringValue) {}
    void FreeBlock() { delete this; }
    void Recycle();

    VyStringC mString;
    // The free-list link; the string pool chains its entries through it too
    // (an interned value is never on the free list).
    KivString* mpNextFree = nullptr;
};
