// The front end's sound effects: a fixed table of effect names, each with
// the sample file it uses. The samples are loaded once and kept; an effect is
// played by the game, which the library asks by the effect's name through
// the game's callback object. Game's thread only.
#pragma once

#include <cstdint>

namespace Voro {

class SoundEffects {
 public:
  static constexpr uint32_t MAX_EFFECT_ITEMS = 64;
  static constexpr float kDefaultVolume = 0.5f;

  struct Sample {
    void* pData = nullptr;
    uint64_t uSize = 0;
  };

  static SoundEffects& GetInstance();

  // Loads every distinct sample file once ("audio\sfx\<sample>.wav").
  void Initialize();
  // Gives the samples back: their memory belongs to the engine's default
  // allocator, which does not outlive the application.
  void Shutdown();

  // The first effect of that name, case ignored; -1 when none.
  int32_t FindEffect(const char* name) const;
  // A known effect is handed to the game under the name given.
  void PlaySoundEffect(const char* name);
  void SetVolume(float volume);
  float GetVolume() const { return mVolume; }

  uint32_t GetNumEffectItems() const { return m_uNumEffectItems; }
  const char* GetEffectName(uint32_t index) const;
  // The entry's index into the sample map; -1 before Initialize.
  int32_t GetSampleIndex(uint32_t index) const { return index < m_uNumEffectItems ? mSampleIndex[index] : -1; }
  const Sample& GetSample(uint32_t mapIndex) const { return mSamples[mapIndex < MAX_EFFECT_ITEMS ? mapIndex : 0]; }

 private:
  SoundEffects();

  uint32_t m_uNumEffectItems;
  int32_t mSampleIndex[MAX_EFFECT_ITEMS];
  // Loaded from Initialize to Shutdown.
  Sample mSamples[MAX_EFFECT_ITEMS];
  float mVolume = kDefaultVolume;
};

}  // namespace Voro
