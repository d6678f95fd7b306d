// Number creation and recycling.
#include "kiv/script/value/kiv_number.h"

namespace {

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

void KivInteger::Delete() { sIntegers.Put(this); }
void KivInteger::Destroy() { sIntegers.Put(this); }
void KivInteger::PurgeFreeList() { sIntegers.Purge(); }
int32_t KivInteger::FreeListCount() { return sIntegers.Count(); }
