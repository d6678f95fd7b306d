// Lazily made method function objects and their teardown list.
#include "kiv/script/natives/common/kiv_native_methods.h"

#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/string/vy_string.h"

namespace {
// Simulation thread only, like the values.
KivNativeMethodTable* sTables = nullptr;
}  // namespace

// Linear scan with strcmp, so case counts and the first of two equal names would win. The index
// found is also the index of the method's slot in mSlots.
int32_t KivNativeMethodTable::Find(const char* name) const {
    for (int32_t i = 0; i < mCount; ++i) {
        if (std::strcmp(mMethods[i].name, name) == 0) return i;
    }
    return -1;
}

int32_t KivNativeMethodTable::Find(const VyStringC& name) const { return Find(name.c_str()); }

bool KivNativeMethodTable::MatchesOnlyIgnoringCase(const VyStringC& name) const {
    // An exact match must be ruled out first, since EqualNoCase would accept it too: with a method
    // "getDate", the name "getdate" gives true and "getDate" gives false.
    if (Find(name) >= 0) return false;
    for (int32_t i = 0; i < mCount; ++i) {
        if (name.EqualNoCase(mMethods[i].name)) return true;
    }
    return false;
}

KivNativeFunction* KivNativeMethodTable::Function(int32_t index) {
    KIV_ASSERT(index >= 0 && index < mCount);
    if (index < 0 || index >= mCount) return nullptr;
    if (mSlots[index] == nullptr) {
        KivNativeFunction* function = KivExtObject::CreateNewKivFunction(mMethods[index].callback);
        // The slot stays null after a refused creation, so a later lookup tries again.
        if (function == nullptr) return nullptr;
        // The root count and the reference are the table's own hold on the object; Release undoes
        // both.
        function->setGCRoot(1);
        function->AddRef();
        mSlots[index] = function;
        // mLinked keeps the table from entering the list twice, which would overwrite mNext and
        // could close the list into a loop.
        if (!mLinked) {
            mNext = sTables;
            sTables = this;
            mLinked = true;
        }
    }
    return mSlots[index];
}

KivNativeFunction* KivNativeMethodTable::Lookup(const VyStringC& name) {
    const int32_t index = Find(name);
    return index >= 0 ? Function(index) : nullptr;
}

void KivNativeMethodTable::Release() {
    for (int32_t i = 0; i < mCount; ++i) {
        KivNativeFunction* function = mSlots[i];
        if (function == nullptr) continue;
        // The slot is emptied before the reference is dropped, so the table never points at an
        // object that may be gone. A later Function call simply makes a new one.
        mSlots[i] = nullptr;
        function->setGCRoot(0);
        function->Release();
    }
}

void KivNativeMethodTable::ReleaseAll() {
    KivNativeMethodTable* table = sTables;
    sTables = nullptr;
    while (table != nullptr) {
        // The successor is read before mNext is cleared. Resetting mLinked as well lets the table
        // link itself again when it next makes a function after a reset.
        KivNativeMethodTable* next = table->mNext;
        table->Release();
        table->mNext = nullptr;
        table->mLinked = false;
        table = next;
    }
}

void KivReportIncorrectCase(const char* className, const VyStringC& name) {
    KivDebugPrintf(3, "%s: Incorrect case for '%s'.\n", className, name.c_str());
    KIV_ASSERT_AS(false, "0");
}
