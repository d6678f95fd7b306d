// Zod9::GlobalFxProcessor: the host's handle on one global effect bus. It
// loads an effect file onto its bus (SetCustom), removes it (Reset) and sets
// the effect's output level, which the next slice ramps to. SetCustom, Reset
// and Release take the audio core's System lock themselves and must be
// called without it; SetOutputLevel is called under it, like the sound API.
#pragma once

#include <cstdint>

namespace Zod9 {

struct EffectRecord;

class GlobalFxProcessor {
  public:
    static constexpr uint32_t kMagic = 0x46584253;

    // Before the library starts: the number of buses (default 1).
    static int SetMaxBuses(int buses);
    static int GetMaxBuses(int* buses);
    // 0, or -2 when out of memory; a bus out of range creates nothing (-4).
    static int CreateInstance(int bus, GlobalFxProcessor** processor);

    int Release();
    // `imageBytes` bounds every read of the file (0: the caller vouches).
    int SetCustom(const void* image, int imageBytes = 0);
    int Reset();
    int SetOutputLevel(float level);

    int GetBus() const { return int(mBus); }
    bool IsReset() const { return mReset != 0; }
    EffectRecord* GetEffect() const { return mpEffect; }

  private:
    GlobalFxProcessor() = default;
    bool IsValidAddress(const char* function) const;

    uint32_t mMagic = 0;
    int32_t mBus = 0;
    float mLevel[6] = {};
    int32_t mReset = 1;
    EffectRecord* mpEffect = nullptr;
};

}  // namespace Zod9
