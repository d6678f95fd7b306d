// Array storage, element access, joining and member lookup.
#include "kiv/script/natives/array/kiv_array.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

// Keeps a script array's elements in one growing block of value pointers and serves them by index,
// by member name and as joined text. SetAt stores an element, growing the block through
// EnsureCapacity and keeping the reference counts right, while MoveSlots shifts bare pointers and
// leaves the counts to its caller. Slots between the length and the capacity must stay
// initialised, because teardown and the collector's traversal walk the whole capacity.
// DestroyGCPointers has to run before the destructor, which only checks that the storage is gone.
KivValue** AllocateSlots(int32_t capacity) {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    return pool != nullptr ? static_cast<KivValue**>(pool->MemAlloc(sizeof(KivValue*) * static_cast<size_t>(capacity)))
                           : nullptr;
}

void FreeSlots(KivValue** slots, int32_t capacity) {
    if (slots == nullptr) return;
    // The size is rebuilt from the capacity, so callers must pass the capacity the block was
    // allocated with, not the array's length.
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(slots, sizeof(KivValue*) * static_cast<size_t>(capacity));
}

// A name read as an element index: the whole name is a base-10 number.
bool WholeNumber(const char* text, long* value) {
    if (text[0] == '\0') return false;
    char* end = nullptr;
    // strtol signals overflow through errno and does not reset it, hence the clearing; an
    // out-of-range number becomes -1, which GetMember answers with the undefined value.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') return false;
    *value = errno == ERANGE ? -1 : n;
    return true;
}

// atoi's reading (leading digits, sign allowed), clamped to 32 bits.
int32_t LeadingInteger(const char* text) {
    const long n = std::strtol(text, nullptr, 10);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

}  // namespace

KivArray::KivArray() : KivObject(KivVFT_Array, 8) {}

KivArray::KivArray(int32_t count, KivValue* const* values) : KivObject(KivVFT_Array, count) {
    if (count <= 0) return;
    if (!EnsureCapacity(count)) return;
    for (int32_t i = 0; i < count; ++i) SetAt(i, values != nullptr ? values[i] : nullptr);
}

KivArray::~KivArray() {
    KIV_ASSERT_MSG(mpValues == nullptr, "DestroyGCPointers Was not called on this object before deletion!");
    KIV_ASSERT_MSG(mnLength == 0, "DestroyGCPointers Was not called on this object before deletion!");
    KIV_ASSERT_MSG(mnCapacity == 0, "DestroyGCPointers Was not called on this object before deletion!");
}

KivArray* KivArray::Create() { return new KivArray(); }
KivArray* KivArray::Create(int32_t count, KivValue* const* values) { return new KivArray(count, values); }

bool KivArray::EnsureCapacity(int32_t n) {
    if (mnCapacity >= n) return true;
    // Doubling starts again from 8 whatever the current capacity: n = 20 goes 8, 16, 32. Past
    // kMaximumCapacity the loop stops short of n and the request fails before any allocation, with
    // the old block untouched.
    int32_t capacity = kMinimumCapacity;
    while (capacity < n && capacity < kMaximumCapacity) capacity *= 2;
    KivValue** slots = capacity >= n ? AllocateSlots(capacity) : nullptr;
    KIV_ASSERT_AS(slots != nullptr, "_aArray != NULL");
    if (slots == nullptr) return false;
    // Elements move as bare pointers, so their references pass to the new block and the old one is
    // freed without releasing them.
    if (mnCapacity > 0) std::memcpy(slots, mpValues, sizeof(KivValue*) * static_cast<size_t>(mnCapacity));
    KivValue* undefined = KivValueStatics::Undefined();
    for (int32_t i = mnCapacity; i < capacity; ++i) slots[i] = undefined;
    FreeSlots(mpValues, mnCapacity);
    mpValues = slots;
    mnCapacity = capacity;
    return true;
}

void KivArray::SetAt(int32_t index, KivValue* value) {
    if (index < 0) return;
    // INT32_MAX is refused first because index + 1 would overflow.
    if (index == INT32_MAX || !EnsureCapacity(index + 1)) return;
    KIV_ASSERT_AS(index < mnCapacity, "nIndex < mnCapacity");
    if (value == nullptr) value = KivValueStatics::Undefined();
    if (mnLength < index + 1) mnLength = index + 1;
    KIV_ASSERT_AS(index < mnLength, "nIndex < mnLength");
    // Counting the new value before releasing the old one keeps a repeated store of the same value
    // from destroying it, and by the time the release runs the slot no longer shows the old
    // pointer.
    value->AddRef();
    KivValue* old = mpValues[index];
    mpValues[index] = value;
    KivRelease(old);
}

KivValue* KivArray::GetAt(int32_t index) const {
    if (index < 0 || index >= mnLength || mpValues[index] == nullptr) return KivValueStatics::Undefined();
    return mpValues[index];
}

KivValue* KivArray::ElementAt(int32_t index) const {
    KIV_ASSERT_AS(index < mnLength, "nIndex < mnLength");
    return GetAt(index);
}

void KivArray::MoveSlots(int32_t from, int32_t to, int32_t count) {
    if (count <= 0 || from == to) return;
    std::memmove(mpValues + to, mpValues + from, sizeof(KivValue*) * static_cast<size_t>(count));
}

void KivArray::Join(const char* separator, VyStringC& out) const {
    KIV_ASSERT_AS(separator != nullptr, "szSeparator");
    if (separator == nullptr) separator = "";
    out.Clear();
    // An array that holds itself (directly or deeper) would join forever,
    // and arrays nested past the runtime's bound join as the empty text.
    if (mbJoining) return;
    const KivNestingScope level;
    if (!level.Entered()) return;
    mbJoining = true;
    // A text past the string's maximum is refused whole: the result is empty.
    VyTextBuilder joined;
    VyStringC text;
    for (int32_t i = 0; i < mnLength && !joined.Refused(); ++i) {
        if (const KivValue* element = mpValues[i]) {
            element->toString(text);
            joined.Add(text);
        }
        // The separator depends on position alone, so 1, an emptied slot and 3 join as "1,,3" with
        // a comma.
        if (i + 1 < mnLength) joined.Add(separator);
    }
    out = joined.Text();
    mbJoining = false;
}

void KivArray::Join(const char* separator, char* buffer, int32_t size) const {
    if (buffer == nullptr || size <= 0) return;
    VyStringC text;
    Join(separator, text);
    const size_t length = static_cast<size_t>(text.GetLength());
    const size_t n = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.c_str(), n);
    buffer[n] = '\0';
}

KivValue* KivArray::GetMember(const VyStringC& name) {
    // Built-in names win over indexes, and a whole number does not reach the object's own members:
    // "-1" answers undefined here.
    if (KivValue* member = KivArrayNatives::GetMember(this, name)) return member;
    long index = 0;
    if (WholeNumber(name.c_str(), &index)) {
        return index >= 0 && index < INT32_MAX ? GetAt(static_cast<int32_t>(index)) : KivValueStatics::Undefined();
    }
    return KivObject::GetMember(name);
}

bool KivArray::SetMember(const VyStringC& name, KivValue* value) {
    KIV_ASSERT_AS(isArray(), "pContext->isArray()");
    const int32_t index = LeadingInteger(name.c_str());
    // Text without a number also reads as 0, so the first character decides: "0" stores at index
    // 0, "name" is turned down.
    if (index == 0 && name.c_str()[0] != '0') return false;
    SetAt(index, value);
    return true;
}

void KivArray::DestroyGCPointers() {
    KivObject::DestroyGCPointers();
    KIV_ASSERT_AS(mpValues != nullptr || mnLength == 0, "mpValues != NULL || mnLength == 0");
    KIV_ASSERT_AS(mnLength <= mnCapacity, "mnLength <= mnCapacity");
    // The fields are cleared before the releases, so anything that looks at the array meanwhile
    // sees it empty, and a second call finds nothing to release.
    KivValue** slots = mpValues;
    const int32_t capacity = mnCapacity;
    mpValues = nullptr;
    mnLength = 0;
    mnCapacity = 0;
    for (int32_t i = 0; i < capacity; ++i) KivRelease(slots[i]);
    FreeSlots(slots, capacity);
}

void KivArray::TraverseReferences(KivReferenceVisitor& visitor) {
    KivObject::TraverseReferences(visitor);
    // Same range as the releases in DestroyGCPointers, so the visitor is shown each non-null
    // pointer the array would release.
    for (int32_t i = 0; i < mnCapacity; ++i) {
        if (mpValues[i] != nullptr) visitor.Visit(&mpValues[i], "Element");
    }
}
