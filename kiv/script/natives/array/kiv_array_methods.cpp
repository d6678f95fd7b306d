// The array's script methods. `this` must be an array; otherwise every
// method answers the undefined value.
#include <cstdlib>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/natives/array/kiv_array_sort.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_value_statics.h"

using namespace KivNative;

namespace {

// Implements the array methods that scripts call, as free functions listed in a table that
// GetMember consults by name. They cast `this` with AsArray and edit slots either through SetAt,
// which counts references, or by moving raw pointers, where a reference changes hands uncounted.
// After a raw move the vacated slots must be set to null or undefined before anything releases
// them, since two slots would otherwise own one reference. Slots() has to be fetched again after
// EnsureCapacity, which may replace the block.
KivArray* AsArray(KivValue* value) {
    return value != nullptr && value->isArray() ? static_cast<KivArray*>(value) : nullptr;
}

KivValue* OrUndefined(KivValue* value) { return value != nullptr ? value : Undefined(); }

KivValue* Concat(KivValue* self, int32_t count) {
    KivArray* array = AsArray(self);
    if (array == nullptr) return Undefined();
    KivArray* result = KivArray::Create();
    if (result == nullptr) return Undefined();
    int32_t next = 0;
    for (int32_t i = 0; i < array->GetLength(); ++i) result->SetAt(next++, array->GetAt(i));
    for (int32_t a = 0; a < count; ++a) {
        KivValue* argument = Arg(count, a);
        // Array arguments are spread by one level: [1] with the argument [2, [3]] gives three
        // elements, the last still an array.
        if (KivArray* other = AsArray(argument)) {
            for (int32_t i = 0; i < other->GetLength(); ++i) result->SetAt(next++, other->GetAt(i));
        } else {
            result->SetAt(next++, argument);
        }
    }
    return result;
}

KivValue* Join(KivValue* self, int32_t count) {
    KivArray* array = AsArray(self);
    if (array == nullptr) return Undefined();
    VyStringC separator = count > 0 ? ArgText(count, 0) : VyStringC(",");
    VyStringC text;
    array->Join(separator.c_str(), text);
    return NewString(text);
}

KivValue* Pop(KivValue* self, int32_t) {
    KivArray* array = AsArray(self);
    if (array == nullptr || array->GetLength() == 0) return Undefined();
    const int32_t last = array->GetLength() - 1;
    KivValue* element = array->Slots()[last];
    // Nulling the slot keeps DestroyGCPointers, which releases up to the capacity, from releasing
    // the element handed out here.
    array->Slots()[last] = nullptr;
    array->SetLength(last);
    return OrUndefined(element);  // the array's reference goes with it
}

KivValue* Push(KivValue* self, int32_t count) {
    KivArray* array = AsArray(self);
    if (array == nullptr) return Undefined();
    for (int32_t a = 0; a < count; ++a) array->SetAt(array->GetLength(), Arg(count, a));
    return NewInteger(array->GetLength());
}

KivValue* Shift(KivValue* self, int32_t) {
    KivArray* array = AsArray(self);
    if (array == nullptr || array->GetLength() == 0) return Undefined();
    const int32_t length = array->GetLength();
    KivValue* first = array->Slots()[0];
    array->MoveSlots(1, 0, length - 1);
    // After the move the last element sits in two slots with one reference: [a, b, c] has become
    // [b, c, c], and the spare copy is cleared.
    array->Slots()[length - 1] = nullptr;
    array->SetLength(length - 1);
    return OrUndefined(first);  // the array's reference goes with it
}

KivValue* Unshift(KivValue* self, int32_t count) {
    KivArray* array = AsArray(self);
    if (array == nullptr) return Undefined();
    const int32_t length = array->GetLength();
    if (count > 0 && array->EnsureCapacity(length + count)) {
        array->MoveSlots(0, count, length);
        KivValue* undefined = Undefined();
        // SetAt releases what a slot held, and these may still hold pointers that moved up:
        // unshift(x) on [a, b] leaves a, a, b, so without this fill storing x would drop the
        // reference that slot 1 now owns.
        for (int32_t i = 0; i < count; ++i) array->Slots()[i] = undefined;
        array->SetLength(length + count);
        for (int32_t i = 0; i < count; ++i) array->SetAt(i, Arg(count, i));
    }
    return NewInteger(array->GetLength());
}

KivValue* Reverse(KivValue* self, int32_t) {
    KivArray* array = AsArray(self);
    if (array == nullptr) return Undefined();
    KivValue** slots = array->Slots();
    // Swapping pointers leaves the counts unchanged; with an odd length i and j meet on the middle
    // element, which stays.
    for (int32_t i = 0, j = array->GetLength() - 1; i < j; ++i, --j) {
        KivValue* t = slots[i];
        slots[i] = slots[j];
        slots[j] = t;
    }
    return array;
}

KivValue* Sort(KivValue* self, int32_t count) {
    KivArray* array = AsArray(self);
    if (array == nullptr) return Undefined();
    if (count == 0) {
        KivSortArrayByText(*array);
    } else {
        KivSortArrayWithFunction(*array, Arg(count, 0));
    }
    return Undefined();
}

KivValue* SortOn(KivValue* self, int32_t count) {
    KivArray* array = AsArray(self);
    if (array == nullptr || count == 0) return Undefined();
    KIV_ASSERT_AS(count == 1, "nParams == 1");
    KivSortArrayOnField(*array, ArgText(count, 0));
    return Undefined();
}

KivValue* Splice(KivValue* self, int32_t count) {
    KivArray* array = AsArray(self);
    if (array == nullptr) return Undefined();
    KivValue* first = Arg(count, 0);
    if (first == nullptr || first->isUndefined()) return Undefined();
    const int32_t length = array->GetLength();
    int32_t start = first->toInteger();
    if (start < 0) {
        // A negative start counts from the end: with length 5, -2 becomes 3 and -9 becomes 0.
        start = start < -length ? 0 : start + length;
    }
    if (start > length) start = length;
    // Without a second argument everything from start on is removed; a given count is capped to
    // that, and a negative one is turned down before the array has been touched.
    int32_t toDelete = length - start;
    if (count >= 2) {
        KivValue* second = Arg(count, 1);
        if (second->isUndefined()) return Undefined();
        const int32_t asked = second->toInteger();
        if (asked < toDelete) toDelete = asked;
    }
    if (toDelete < 0) return Undefined();
    KIV_ASSERT_AS(start >= 0, "nStart >= 0");
    KIV_ASSERT_AS(start <= length, "nStart <= pArray->mnLength");
    KIV_ASSERT_AS(toDelete <= length - start, "nNumToDelete <= (pArray->mnLength - nStart)");
    KIV_ASSERT_AS(toDelete >= 0, "nNumToDelete >= 0");

    KivArray* removed = KivArray::Create();
    if (removed == nullptr) return Undefined();
    if (toDelete > 0) {
        KIV_ASSERT_AS(start < length, "nStart < pArray->mnLength");
        KivValue** slots = array->Slots();
        for (int32_t i = 0; i < toDelete; ++i) {
            KivValue* element = slots[start + i];
            removed->SetAt(i, element);  // takes its own reference
            KivRelease(element);         // the source's goes
            slots[start + i] = nullptr;
        }
        const int32_t tail = length - start - toDelete;
        // For splice(1, 2, x) on [a, b, c, d, e], d and e move to slots 1 and 2, slots 3 and 4 are
        // nulled as stale copies and the length drops to 3; the insertion below then makes [a, x,
        // d, e].
        array->MoveSlots(start + toDelete, start, tail);
        for (int32_t i = start + tail; i < length; ++i) slots[i] = nullptr;
        array->SetLength(length - toDelete);
    }
    KIV_ASSERT_AS(removed->GetLength() == toDelete, "pNewArray->mnLength == nNumToDelete");

    const int32_t toAdd = count > 2 ? count - 2 : 0;
    if (toAdd > 0) {
        KIV_ASSERT_AS(toAdd >= 1, "nNumToAdd >= 1");
        const int32_t oldLength = array->GetLength();
        if (array->EnsureCapacity(oldLength + toAdd)) {
            array->MoveSlots(start, start + toAdd, oldLength - start);
            KivValue* undefined = Undefined();
            // Same precaution as in Unshift: the gap may still hold pointers that moved up, and
            // SetAt would release them.
            for (int32_t i = 0; i < toAdd; ++i) array->Slots()[start + i] = undefined;
            array->SetLength(oldLength + toAdd);
            KIV_ASSERT_AS(start + toAdd <= array->GetLength(), "(nStart + nNumToAdd) <= pArray->mnLength");
            for (int32_t i = 0; i < toAdd; ++i) array->SetAt(start + i, Arg(count, 2 + i));
        }
    }
    return removed;
}

KivValue* Slice(KivValue* self, int32_t count) {
    KivArray* array = AsArray(self);
    if (array == nullptr) return Undefined();
    const int32_t length = array->GetLength();
    int32_t start = ArgInteger(count, 0, 0);
    int32_t end = ArgInteger(count, 1, length);
    // With length 5, slice(-3, -1) becomes 2 to 4 and copies elements 2 and 3. A start below
    // -length stays negative and answers undefined, unlike Splice, which clamps it to 0; equal
    // bounds give an empty array.
    if (start < 0) start += length;
    if (end < 0) end += length;
    if (end > length) end = length;
    if (end < start || start < 0 || end < 0) return Undefined();
    KivArray* result = KivArray::Create();
    if (result == nullptr) return Undefined();
    for (int32_t i = start; i < end; ++i) result->SetAt(i - start, array->GetAt(i));
    return result;
}

// The order must match kMethods, since GetMember picks a table entry by enumerator when it asks
// for kJoin.
enum Method { kConcat, kJoin, kPop, kPush, kShift, kUnshift, kReverse, kSort, kSplice, kSlice, kSortOn, kCount };

constexpr KivNativeMethod kMethods[kCount] = {
    {"concat", Concat}, {"join", Join},       {"pop", Pop},     {"push", Push},   {"shift", Shift},   {"unshift", Unshift},
    {"reverse", Reverse}, {"sort", Sort},     {"splice", Splice}, {"slice", Slice}, {"sortOn", SortOn},
};
KivNativeFunction* sFunctions[kCount] = {};
KivNativeMethodTable sTable(kMethods, kCount, sFunctions);

}  // namespace

namespace KivArrayNatives {

KivValue* GetMember(KivArray* array, const VyStringC& name) {
    if (name.Equal("length")) return NewInteger(array->GetLength());
    // toString is the join function itself; called with no argument it joins with a comma, as
    // TypeText does.
    if (name.Equal("toString")) return sTable.Function(kJoin);
    if (KivNativeFunction* function = sTable.Lookup(name)) return function;
    // Reached only when no exact name matched, so a hit here is a difference in case; it is
    // reported, and the null result lets KivArray::GetMember go on to indexes and the object's own
    // members.
    if (name.EqualNoCase("length") || name.EqualNoCase("toString") || sTable.MatchesOnlyIgnoringCase(name)) {
        KivReportIncorrectCase("KivArray", name);
    }
    return nullptr;
}

// The cast is unchecked: callers must pass a value of the array type.
void TypeText(const KivValue* value, VyStringC& out) { static_cast<const KivArray*>(value)->Join(",", out); }

void ReleaseStatics() { sTable.Release(); }

}  // namespace KivArrayNatives
