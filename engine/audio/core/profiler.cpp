// Profiler and CPU-load monitor.
#include "engine/audio/core/profiler.h"

#include <new>

#include "engine/audio/core/system.h"
#include "platform/clock/counter.h"

namespace qv::audio::core {
namespace {

// Measures time with the processor's time stamp counter for two users. Profiler turns the spans
// between Begin and End into a percentage once per second of audio time. CpuLoadMonitor averages
// its stopwatch time, adds the cost of the voices and expels voices until the sum fits the budget.
// The Profiler lives in this static storage, so only one can exist at a time.
alignas(16) uint8_t sProfilerStorage[sizeof(Profiler)];

// Wraps at 32 bits, so use it only through unsigned differences, as Update does.
uint32_t NowMs() { return uint32_t(platform::ReadPerformanceCounter() / 1000000u); }

}  // namespace

Profiler* Profiler::CreateInstance(System* system) {
    QVA_REQUIRE_LOCK(system, "qv::audio::core::Profiler::CreateInstance");
    auto* profiler = new (sProfilerStorage) Profiler();
    profiler->mpSystem = system;
    return profiler;
}

void Profiler::Release() {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::Profiler::Release");
    // Only the destructor runs: the storage is static and is reused by the next CreateInstance.
    this->~Profiler();
}

void Profiler::Begin() { mBegin = uint32_t(platform::ReadTimeStampCounter()); }

void Profiler::End() {
    const uint32_t now = uint32_t(platform::ReadTimeStampCounter());
    const double t = mpSystem->GetTime();
    // The counter is cut to 32 bits, so a smaller value than last time means it wrapped. This
    // counts one wrap at most per call, so calls must come less than 2^32 ticks apart.
    if (now < mLast) ++mWraps;
    mLast = now;
    // Unsigned subtraction stays right across a wrap: from 0xFFFFFF00 to 0x100 is 512 ticks, or 8
    // units of 64.
    const uint32_t span = (now - mBegin) / 64;
    mBusy += span;
    if (span > mPeak) mPeak = span;
    // If audio time fell back by more than ten seconds, the tick is pulled to the present;
    // otherwise no window would close until time caught up.
    if (mNextTick - t > 10.0) mNextTick = t;
    if (mNextTick <= t) {
        // One wrap is 2^32 / 64 = 67108864 units. A window from 67108000 to 1000 with one wrap
        // lasts 67108864 + 1000 - 67108000 = 1864 units.
        const double elapsed = double(mWraps) * 67108864.0 + double(now / 64) - double(mWindowStart);
        const double load = double(mBusy) / (elapsed * 0.01);
        // Busy 250 of 1000 units gives 25. The first window is dropped because it has no measured
        // start.
        if (load >= 0 && mValid) mLoad = float(load);
        mValid = 1;
        mBusy = 0;
        mWindowStart = now / 64;
        mNextTick += 1.0;
        QVA_CHECK(mpSystem, mNextTick > t, "mNextTick > timeNow", "qv::audio::core::Profiler::End() - audio time ran ahead of the profiler");
        mWraps = 0;
    }
}

void Stopwatch::Reset() {
    QVA_CLIB_CHECK(!mStarted, "!mStarted");
    total = 0;
}
void Stopwatch::Start() {
    QVA_CLIB_CHECK(!mStarted, "!mStarted");
    start = uint32_t(platform::ReadTimeStampCounter());
    mStarted = true;
}
void Stopwatch::Stop() {
    QVA_CLIB_CHECK(mStarted, "mStarted");
    // Adds to the total, so several Start and Stop pairs accumulate until Reset.
    total += uint32_t(platform::ReadTimeStampCounter()) - start;
    mStarted = false;
}
uint32_t Stopwatch::Total() const {
    QVA_CLIB_CHECK(!mStarted, "!mStarted");
    return total;
}

void CpuLoadMonitor::Init(System* system) {
    mpSystem = system;
    Reset();
    float frequency = float(platform::GetPerformanceCounterFrequency());
    // A starting value of at least 1e9, which Update replaces with a measured rate after about a
    // second.
    if (frequency < 1.0e9f) frequency = 1.0e9f;
    system->SetCpuCyclesPerSecond(frequency);
}

void CpuLoadMonitor::Reset() {
    mLastMs = NowMs();
    mLastCounter = platform::ReadTimeStampCounter();
    // Stopwatch::Reset demands a stopped watch.
    if (mStopwatch.mStarted) mStopwatch.Stop();
    mStopwatch.Reset();
    mOverhead.Reset(0.0f);
}

Voice* CpuLoadMonitor::PickVictim(System* system) {
    Voice* victim = nullptr;
    float lowest = 0.0f;
    uint32_t lowestKey = 0;
    const uint32_t frame = system->GetFrameCount();
    for (int i = 0; i < system->GetNumVoices(); ++i) {
        Voice* v = system->GetVoiceList()[i].voice;
        if (v->IsExpelled()) continue;
        // Among equal priorities the smallest key loses, so the oldest voice goes, except that one
        // created in the previous frame gets key 0 and goes before it. At frame 200, voices from
        // frames 120 and 199 have keys 120 and 0, and the second is picked.
        const uint32_t key = v->GetCreationFrame() == frame - 1 ? 0 : v->GetCreationFrame();
        if (victim == nullptr || v->GetPriority() < lowest || (v->GetPriority() == lowest && key < lowestKey)) {
            victim = v;
            lowest = v->GetPriority();
            lowestKey = key;
        }
    }
    // Voices of priority 100 or more are not given up, even when the budget is exceeded.
    return (victim != nullptr && lowest < 100.0f) ? victim : nullptr;
}

void CpuLoadMonitor::Update() {
    const uint64_t t0 = platform::ReadTimeStampCounter();
    if (mStopwatch.mStarted) mStopwatch.Stop();
    mOverhead.Add(float(mStopwatch.Total()));
    mStopwatch.Reset();
    // Restarted here and stopped at the end, so the time of this call counts towards the next
    // overhead sample.
    mStopwatch.Start();

    const uint32_t ms = NowMs();
    if (ms - mLastMs >= 1000) {
        const uint64_t counter = platform::ReadTimeStampCounter();
        // 2.5e9 ticks in 1250 ms give 2e9 per second.
        const float perSecond = float(double(counter - mLastCounter) / double(ms - mLastMs) * 1000.0);
        mpSystem->SetCpuCyclesPerSecond(perSecond);
        mLastCounter = counter;
        mLastMs = ms;
    }

    const float budgetPercent = mpSystem->GetLoadBudgetPercent();
    const float rate = mpSystem->GetSampleRate();
    // A budget of 100 percent or more turns expulsion off; the rate test prevents a division by
    // zero.
    if (budgetPercent < 100.0f && rate > 0.0f) {
        // At 3e9 cycles per second, 48000 Hz and 80 percent: 3e9 / 18750 * 80 = 12.8 million
        // cycles.
        const float budget = mpSystem->GetCpuCyclesPerSecond() / (rate * 0.390625f) * budgetPercent;
        float cost = mOverhead.value;
        for (int i = 0; i < mpSystem->GetNumVoices(); ++i) cost += mpSystem->GetVoiceList()[i].voice->GetCost();
        float excess = cost - budget;
        if (excess > 0.0f) {
            // Game threads read the voice list and the voices' states under
            // the lock: voices leave it only there.
            mpSystem->Lock();
            while (excess > 0.0f) {
                Voice* victim = PickVictim(mpSystem);
                if (victim == nullptr) break;
                // The cost is read before Expel changes the voice. An excess of 500 with victims
                // costing 300 and 400 drops to 200, then to -200, and the loop ends.
                excess -= victim->GetCost();
                victim->Expel(EXPEL_BUDGET);
            }
            mpSystem->Unlock();
        }
    }
    mStopwatch.Stop();
    mpSystem->SetLoadMonitorCycles(uint32_t(platform::ReadTimeStampCounter() - t0));
}

}  // namespace qv::audio::core
