/*
 * Gives the host a handle on one effect bus and turns its calls into mixer calls. CreateInstance
 * builds the object in memory from the SND allocator and stamps it with a magic number, which the
 * instance methods that change state test before they act. A handle holds at most one effect:
 * SetCustom and Release first drop a loaded one through Reset. SNDlock is held just around
 * allocator and mixer calls, and SetOutputLevel takes no lock itself. CreateInstance alone returns
 * failure codes; the other calls report and return 0.
 */
#include "engine/zod9/mix/global_fx_processor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/mix/effects.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {
namespace {

constexpr int kResultOk = 0;
constexpr int kResultOutOfMemory = -2;
constexpr int kResultInvalid = -4;

qv::audio::core::System* AudioSystem() { return qv::audio::core::System::GetInstance(); }

// Reports a caller that already holds the System lock, but does not stop the call. With no System
// there is nothing to test.
void CheckNotLocked(const char* function) {
    qv::audio::core::System* system = AudioSystem();
    if (system != nullptr && system->IsLocked()) qv::audio::core::ReportInsideLock(function, __FILE__, __LINE__, system);
}

bool CheckInitialized(const char* function) {
    if (System::IsInitialized()) return true;
    SND_REPORT("%s - SND LIBRARY NOT INITIALIZED.\n", function);
    return false;
}

}  // namespace

int GlobalFxProcessor::SetMaxBuses(int buses) {
    if (System::IsInitialized()) {
        SND_REPORT("GlobalFxProcessor::SetMaxBuses - CANNOT SET MAX FX BUSES AFTER SND IS INITIALIZED\n");
        return kResultOk;
    }
    MIX_setbuscount(buses);
    return kResultOk;
}

int GlobalFxProcessor::GetMaxBuses(int* buses) {
    if (buses != nullptr) *buses = MIX_getbuscount();
    return kResultOk;
}

int GlobalFxProcessor::CreateInstance(int bus, GlobalFxProcessor** processor) {
    // Cleared before the checks, so a failed create leaves the caller with null.
    if (processor != nullptr) *processor = nullptr;
    if (!CheckInitialized("Zod9::GlobalFxProcessor::CreateInstance")) return kResultInvalid;
    if (bus < 0 || bus >= MIX_getbuscount()) {
        SND_REPORT("GlobalFxProcessor::CreateInstance - BUS ID OF %i OUT OF RANGE.\n", bus);
        return kResultInvalid;
    }
    SNDlock();
    void* memory = SNDI_alloc(int(sizeof(GlobalFxProcessor)), "GlobalFxProcessorData Instance");
    SNDunlock();
    if (memory == nullptr) return kResultOutOfMemory;
    std::memset(memory, 0, sizeof(GlobalFxProcessor));
    auto* created = new (memory) GlobalFxProcessor();
    created->mMagic = kMagic;
    created->mBus = bus;
    for (float& level : created->mLevel) level = 1.0f;
    created->mReset = 1;
    if (processor != nullptr) *processor = created;
    return kResultOk;
}

// Tests only that the address is a multiple of 4 and reads no member, so it can run before the
// magic test: 0x1004 passes, 0x1006 is reported.
bool GlobalFxProcessor::IsValidAddress(const char* function) const {
    if ((reinterpret_cast<uintptr_t>(this) & 3u) == 0) return true;
    SND_REPORT("%s - POINTER TO OBJECT 0x%x IS INVALID.\n", function, unsigned(reinterpret_cast<uintptr_t>(this)));
    return false;
}

int GlobalFxProcessor::Release() {
    if (mMagic != kMagic) return kResultOk;
    // Must come before the magic is cleared, because Reset ignores an object without it and the
    // effect would stay on the bus.
    if (mpEffect != nullptr) Reset();
    SNDlock();
    mMagic = 0;
    this->~GlobalFxProcessor();
    SNDI_free(this);
    SNDunlock();
    return kResultOk;
}

int GlobalFxProcessor::SetCustom(const void* image, int imageBytes) {
    static const char kName[] = "Zod9::GlobalFxProcessor::SetCustom";
    CheckNotLocked(kName);
    if (!IsValidAddress(kName)) return kResultOk;
    if (mMagic != kMagic) {
        SND_REPORT("%s - INVALID GLOBALFXPROCESSOR INSTANCE.\n", kName);
        return kResultOk;
    }
    if (!CheckInitialized(kName)) return kResultOk;
    if (mpEffect != nullptr) Reset();
    qv::audio::core::System* system = AudioSystem();
    const int rate = system != nullptr ? int(std::lround(system->GetSampleRate())) : 0;
    SNDlock();
    mpEffect = MIX_initreverb(rate, mBus, static_cast<const uint8_t*>(image), imageBytes);
    SNDunlock();
    // The return value is 0 whether or not the load worked; IsReset and GetEffect tell the two
    // apart.
    mReset = mpEffect != nullptr ? 0 : 1;
    return kResultOk;
}

int GlobalFxProcessor::Reset() {
    static const char kName[] = "Zod9::GlobalFxProcessor::Reset";
    CheckNotLocked(kName);
    if (!IsValidAddress(kName)) return kResultOk;
    if (mMagic != kMagic) return kResultOk;
    if (!CheckInitialized(kName)) return kResultOk;
    if (mpEffect != nullptr) {
        SNDlock();
        MIX_removefx(mBus, mpEffect);
        SNDunlock();
        mpEffect = nullptr;
    }
    mReset = 1;
    return kResultOk;
}

int GlobalFxProcessor::SetOutputLevel(float level) {
    static const char kName[] = "Zod9::GlobalFxProcessor::SetOutputLevel";
    if (!IsValidAddress(kName)) return kResultOk;
    if (mMagic != kMagic) {
        SND_REPORT("%s - INVALID GLOBALFXPROCESSOR INSTANCE.\n", kName);
        return kResultOk;
    }
    if (level > 1.0f) {
        SND_REPORT("%s - LEVEL ABOVE MAX ALLOWED.  ROUNDING TO 1.0.\n", kName);
        level = 1.0f;
    } else if (level < 0.0f) {
        SND_REPORT("%s - LEVEL BELOW MIN ALLOWED.  ROUNDING TO 0.0.\n", kName);
        level = 0.0f;
    }
    // With no effect loaded the level is only stored. Out-of-range values were clamped above, so
    // 1.5 arrives here as 1.0.
    for (int c = 0; c < 6; ++c) {
        mLevel[c] = level;
        if (mpEffect != nullptr) MIX_setfxoutputlevel(c, level, mpEffect);
    }
    return kResultOk;
}

}  // namespace Zod9
