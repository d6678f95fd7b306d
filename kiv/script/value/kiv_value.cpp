// KivValue: construction, reference counting, header setters, type tests
// and casts.
#include "kiv/script/value/kiv_value.h"

#include "engine/core/ref/small_count.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_value_runtime.h"

using namespace KivHeader;

// Keeps a value's type, flags, reference count and root count in one header word and decides when
// the value dies. AddRef and Release change that word through single atomic updates, and the
// release that takes the count from 1 to 0 enters ReleasedToZero. That step leaves the value to
// the collector, defers it to the delayed-release vector or calls Destroy. The destructor asserts
// the destroyed flag, so DestroyGCPointers must have run before a value is deleted.
KivValue::KivValue(int32_t type, Kind kind) {
    KIV_ASSERT_AS(type > KivVFT_xxx, "n > KivVFT_xxx");
    KIV_ASSERT_AS(type < KivVFT_NumVFTs, "n < KivVFT_NumVFTs");
    uint32_t word = WithType(kIsDefined, type);
    switch (kind) {
        case Kind::kSimple:
            word |= kCanReleaseAtEnd;
            break;
        case Kind::kCollected:
            word |= kCanReleaseAtEnd | kIsAllocated;
            break;
        case Kind::kCollectedNeverDeferred:
            word |= kIsAllocated;
            break;
        case Kind::kPinned:
            // The count starts at its ceiling and kCanReleaseAtEnd stays clear, so a pinned value
            // is not put on the vector at birth.
            word = WithRefCount(word, kMaxRefCount);
            break;
    }
    mValueBitfield.Store(word);
    // Born unreferenced: waits on the vector, so a value nobody takes goes
    // at the next flush. Native functions, prototypes, extension objects and
    // script functions live until released.
    const bool neverAtBirth = type == KivVFT_NativeFunction || type == KivVFT_Prototype ||
                              type == KivVFT_Extension || type == KivVFT_ScriptFunction1 ||
                              type == KivVFT_ScriptFunction2;
    if ((word & kCanReleaseAtEnd) != 0 && !neverAtBirth && KivIsSimulationThread()) KivDelayedRelease::Defer(this);
}

KivValue::~KivValue() { KIV_ASSERT_AS(IsDestroyedGC() == true, "IsDestroyedGC() == true"); }

int32_t KivValue::AddRef() { return AddRefCounted(); }
void KivValue::Release() { ReleaseCounted(); }

// Works from the word as it was before the update. From 4094 the count becomes 4095 and 4095 is
// returned; the next call leaves 4095 in place, sets kMaxRefCountHit and returns 4095 again.
int32_t KivValue::AddRefCounted() {
    const uint32_t old = mValueBitfield.Update([](uint32_t word) {
        const int32_t count = RefCountOf(word);
        return count >= kMaxRefCount ? (word | kMaxRefCountHit) : word + kRefCountOne;
    });
    const int32_t count = RefCountOf(old);
    return count >= kMaxRefCount ? kMaxRefCount : count + 1;
}

void KivValue::ReleaseCounted() { CountDown(false); }

// Both counts change in one update, so another thread reading the header can't see the root count
// raised without the reference.
void KivValue::AddRefAndRoot() {
    KIV_ASSERT_AS(getGCRoot() < MAX_GCROOT, "mValueBitfield.mnGCRootCount < MAX_GCROOT");
    mValueBitfield.Update([](uint32_t word) {
        int32_t root = GCRootOf(word);
        qv::core::ref::StickyHold(root, kMaxGCRoot);
        word = WithGCRoot(word, root);
        return RefCountOf(word) >= kMaxRefCount ? (word | kMaxRefCountHit) : word + kRefCountOne;
    });
}

void KivValue::DropRootAndRelease() {
    KIV_ASSERT_AS(getGCRoot() > 0, "mValueBitfield.mnGCRootCount > 0");
    CountDown(true);
}

void KivValue::CountDown(bool dropRoot) {
    bool wasZero = false;
    const uint32_t old = mValueBitfield.Update([&wasZero, dropRoot](uint32_t word) {
        // A full root count (a pooled string's, or one that filled) stays.
        int32_t root = GCRootOf(word);
        if (dropRoot) qv::core::ref::Drop(root, kMaxGCRoot);
        word = WithGCRoot(word, root);
        const int32_t count = RefCountOf(word);
        // Assigned on each run of the lambda, not just set when true, so it stays right if the
        // update has to run the lambda again.
        wasZero = count == 0;
        // Subtracting from a zero count would borrow from the other bits of the word, so the count
        // stays at 0. A requested root drop is still stored.
        if (wasZero) return word;
        // A saturated value never dies by release: back to the top.
        if (count == 1 && (word & kMaxRefCountHit) != 0) return WithRefCount(word, kMaxRefCount);
        return word - kRefCountOne;
    });
    if (wasZero) {
        KIV_ASSERT_AS(false, "nRefCount + 1 > 0");
        return;
    }
    // The old word decides, so only the caller that moved the count from 1 to 0 starts the
    // teardown. A saturated value went back to 4095 instead and is left out.
    if (RefCountOf(old) == 1 && (old & kMaxRefCountHit) == 0) ReleasedToZero();
}

void KivValue::ReleasedToZero() {
    // During a sweep the collector frees its own values, so destroying one here would free the
    // block under it.
    if (KivIsCollectorSweeping() && IsGarbageCollected()) return;
    const uint32_t word = Word();
    if ((word & kCanReleaseAtEnd) != 0) {
        // Already waiting on the vector, which still holds the pointer; destroying the value now
        // would leave that entry dangling.
        if ((word & kReleaseAtEnd) != 0) return;
        if (!KivIsRenderThread() || KivIsSimulationThread()) {
            // When Defer returns false the value was not queued, and control goes on towards
            // Destroy.
            if (KivDelayedRelease::Defer(this)) return;
        }
        // Whoever holds it without a count takes a reference first.
        if (KivIsSimulationThread()) {
            KivDelayedRelease::RunBeforeDestroyHook();
            if (getRefCount() > 0) return;
        }
    }
    Destroy();
}

KivNativeHash* KivValue::GetNativeHashVirtual() { return nullptr; }
bool KivValue::ContainsNativeHashVirtual() const { return false; }
bool KivValue::GetExtendsFlagVirtual() const { return false; }
void KivValue::SetExtendsFlagVirtual(bool) {}
KivValue* KivValue::GetMember(const VyStringC&) { return nullptr; }
bool KivValue::SetMember(const VyStringC&, KivValue*) { return false; }
void KivValue::Delete() { delete this; }
void KivValue::PreDestroy() {}
// An override that drops references must set this flag too, or the destructor's assert fires.
void KivValue::DestroyGCPointers() { SetDestroyedGC(); }

// The two virtual steps run before delete because, once the derived destructors have run, the
// calls would no longer reach the derived overrides. PreDestroy comes first, while the references
// are still held.
void KivValue::Destroy() {
    PreDestroy();
    DestroyGCPointers();
    delete this;
}

// KivVFT_CIHNone passes whatever its defined bit says; bUndefOK matters only for
// KivVFT_CharacterInstHandle.
bool KivValue::isCIH(bool bUndefOK) const {
    const int32_t type = getVtblIndex();
    return type == KivVFT_CIHNone || (type == KivVFT_CharacterInstHandle && (bUndefOK || !isUndefined()));
}

void KivValue::setVtblIndex(int32_t n) {
    KIV_ASSERT_AS(n > KivVFT_xxx, "n > KivVFT_xxx");
    KIV_ASSERT_AS(n < KivVFT_NumVFTs, "n < KivVFT_NumVFTs");
    if (n <= KivVFT_xxx || n >= KivVFT_NumVFTs) return;
    mValueBitfield.Update([n](uint32_t word) { return WithType(word, n); });
}

// Stores a count without running any release step, so setting 0 does not destroy the value. A
// count of 5000 is stored as 4095 with kMaxRefCountHit, while exactly 4095 is stored without
// adding the flag.
void KivValue::setRefCount(int32_t count) {
    if (count < 0) count = 0;
    mValueBitfield.Update([count](uint32_t word) {
        return count > kMaxRefCount ? (WithRefCount(word, kMaxRefCount) | kMaxRefCountHit) : WithRefCount(word, count);
    });
}

void KivValue::setGCRoot(int32_t nRoot) {
    KIV_ASSERT((nRoot >= 0) && (nRoot <= MAX_GCROOT));
    if (nRoot < 0 || nRoot > MAX_GCROOT) return;
    mValueBitfield.Update([nRoot](uint32_t word) { return WithGCRoot(word, nRoot); });
}

void KivValue::incGCRoot() {
    KIV_ASSERT_AS(getGCRoot() < MAX_GCROOT, "mValueBitfield.mnGCRootCount < MAX_GCROOT");
    mValueBitfield.Update([](uint32_t word) {
        int32_t root = GCRootOf(word);
        qv::core::ref::StickyHold(root, kMaxGCRoot);
        return WithGCRoot(word, root);
    });
}

void KivValue::decGCRoot() {
    KIV_ASSERT_AS(getGCRoot() > 0, "mValueBitfield.mnGCRootCount > 0");
    mValueBitfield.Update([](uint32_t word) {
        int32_t root = GCRootOf(word);
        qv::core::ref::Drop(root, kMaxGCRoot);
        return WithGCRoot(word, root);
    });
}
