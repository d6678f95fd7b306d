// Number creation and recycling.
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_runtime_blocks.h"

namespace {

// Makes the script's floats and integers and takes them back when they die, with one free list per
// class. Creation tries the list first and falls back to new, while Delete and Destroy both put
// the number on its list, so its block is freed only by a purge. KivReleaseTemporary is the short
// way back: it sends an unshared number straight to Destroy, provided no register borrows and the
// installed check, if there is one, agrees.
KivFreeList<KivFloat> sFloats;
KivFreeList<KivInteger> sIntegers;

}  // namespace

KivFloat* KivFloat::Create(float value) {
    if (KivFloat* recycled = sFloats.Take()) {
        recycled->mfValue = value;
        return recycled;
    }
    return new KivFloat(value);
}

KivFloat* KivFloat::CreateHeld(float value) {
    if (KivFloat* recycled = sFloats.TakeHeld()) {
        recycled->mfValue = value;
        return recycled;
    }
    KivFloat* made = new KivFloat(value);
    // TakeHeld hands out a count of 1, so a new number is counted here to match; new answers null
    // when the pool refuses.
    if (made != nullptr) made->AddRef();
    return made;
}

void KivFloat::Delete() { sFloats.Put(this); }
void KivFloat::Destroy() { sFloats.Put(this); }
void KivFloat::PurgeFreeList() { sFloats.Purge(); }
int32_t KivFloat::FreeListCount() { return sFloats.Count(); }

KivInteger* KivInteger::Create(int32_t value) {
    if (KivInteger* recycled = sIntegers.Take()) {
        recycled->mnValue = value;
        return recycled;
    }
    return new KivInteger(value);
}

KivInteger* KivInteger::CreateHeld(int32_t value) {
    if (KivInteger* recycled = sIntegers.TakeHeld()) {
        recycled->mnValue = value;
        return recycled;
    }
    KivInteger* made = new KivInteger(value);
    if (made != nullptr) made->AddRef();
    return made;
}

void KivInteger::Delete() { sIntegers.Put(this); }
void KivInteger::Destroy() { sIntegers.Put(this); }
void KivInteger::PurgeFreeList() { sIntegers.Purge(); }
int32_t KivInteger::FreeListCount() { return sIntegers.Count(); }

namespace {
bool (*sMayRecycle)(const KivValue*) = nullptr;
}  // namespace

void KivSetTemporaryRecycleCheck(bool (*mayRecycle)(const KivValue*)) { sMayRecycle = mayRecycle; }

void KivReleaseTemporary(KivValue* value) {
    if (value == nullptr) return;
    // Not while a register may hold it without a count.
    if ((value->isInteger() || value->isFloat()) && value->HasSoleReference() &&
        KivRuntimeBlocks::NoRegisterBorrows() && (sMayRecycle == nullptr || sMayRecycle(value))) {
        // A listed value must carry count 0, which the next Take asserts, so the count is cleared
        // before Destroy lists the number.
        value->SetCountUnshared(0);
        value->Destroy();
        return;
    }
    value->Release();
}
