// Barrier arrivals, releases and withdrawals; see barrier.h.
#include "engine/thread/sync/barrier.h"

#include "engine/thread/assertion.h"

namespace Vy::Thread {

Barrier::Barrier(const BarrierParameters* pParameters, bool bDefaultParameters) {
    if (pParameters != nullptr) {
        Init(pParameters);
    } else if (bDefaultParameters) {
        const BarrierParameters defaults;
        Init(&defaults);
    }
}

Barrier::Barrier(int height) {
    const BarrierParameters parameters(height);
    Init(&parameters);
}

bool Barrier::Init(const BarrierParameters* pParameters) {
    VY_THREAD_CHECK((mBarrierData.mnHeight == 0) && (mBarrierData.mnCurrent == 0));
    // A second call is refused once a height is set, because the count and semaphores may already
    // be in use by waiting threads.
    if (pParameters == nullptr || mBarrierData.mnHeight != 0 || pParameters->mHeight <= 0) return false;
    mBarrierData.mnHeight = pParameters->mHeight;
    mBarrierData.mnCurrent.SetValue(pParameters->mHeight);
    for (int index = 0; index < 2; ++index) {
        SemaphoreParameters semaphore(0, pParameters->mbIntraProcess);
        MakePartName(semaphore.mName, pParameters->mName, index == 0 ? ".b0" : ".b1");
        if (!mBarrierData.mSemaphores[index].Init(&semaphore)) return false;
    }
    return true;
}

int Barrier::Wait(const ThreadTime& timeoutAbsolute) {
    int nCurrentIndex;
    unsigned cycle;
    bool last;
    {
        // Index, cycle number and decrement are taken under one lock, so a thread sleeps on the
        // semaphore of the very cycle it was counted in.
        ScopedSpinLock arrival(mBarrierData.mArrivalLock);
        nCurrentIndex = mBarrierData.mnIndex.GetValue();
        VY_THREAD_CHECK(mBarrierData.mnCurrent > 0);
        // Without a successful Init no arrivals are missing, so the count is 0 and the call fails
        // before changing anything.
        if (mBarrierData.mnCurrent <= 0) return -1;
        cycle = mBarrierData.mnCycle;
        // With height 3, arrivals take the count to 2, 1 and 0; the third resets it to 3, flips
        // the index and later posts 2 units.
        last = mBarrierData.mnCurrent.Decrement() == 0;
        if (last) {
            // The next cycle starts now, on the other semaphore.
            mBarrierData.mnCurrent.SetValue(mBarrierData.mnHeight);
            mBarrierData.mnIndex.SetValue(1 - nCurrentIndex);
            ++mBarrierData.mnCycle;
        }
    }
    VY_THREAD_CHECK((unsigned)nCurrentIndex <= 1);
    Semaphore& semaphore = mBarrierData.mSemaphores[nCurrentIndex & 1];
    if (last) {
        // The post covers everyone but the caller. At height 1 nobody sleeps, so nothing is
        // posted.
        if (mBarrierData.mnHeight >= 2 && semaphore.Post(mBarrierData.mnHeight - 1) < 0) return -1;
        return 0;
    }
    int result = semaphore.Wait(timeoutAbsolute);
    if (result == Semaphore::kResultTimeout) {
        bool withdrawn;
        {
            ScopedSpinLock departure(mBarrierData.mArrivalLock);
            // An unchanged cycle number means no release is due, so the arrival is given back:
            // with height 3 and one waiter, the count returns from 2 to 3.
            withdrawn = mBarrierData.mnCycle == cycle;
            if (withdrawn) mBarrierData.mnCurrent.Increment();
        }
        if (withdrawn) return -2;
        // The cycle completed meanwhile and posted this waiter's release.
        result = semaphore.Wait(kTimeoutNone);
    }
    return result < 0 ? -1 : 1;
}

}  // namespace Vy::Thread
