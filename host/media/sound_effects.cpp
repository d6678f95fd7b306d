/*
 * Maps effect names to sample files through one constant table, loading a sample shared by several
 * effects once. Initialize fills the samples and the index map, and Shutdown empties both. Playing
 * does not touch the loaded samples: a known name is passed on to the game's interface, which may
 * be absent.
 */
#include "host/media/sound_effects.h"

#include <strings.h>

#include <cstdio>

#include "engine/core/debug/assert.h"
#include "host/framework/zarn_link.h"
#include "host/viewersound/viewer_sound.h"

namespace Voro {
namespace {

struct EffectItem {
  const char* pEffectName;
  const char* pSampleName;
};

constexpr EffectItem kEffects[] = {
    {"BACKOUT_SELECT", "BACKOUT_SELECT"},
    {"BUDDY_OFF", "BUDDY_OFF"},
    {"BUDDY_ON", "BUDDY_ON"},
    {"INC_CHALLENGE", "INC_CHALLENGE"},
    {"INC_MESSAGE", "INC_MESSAGE"},
    {"INVALID", "INVALID"},
    {"KEYBOARD_FOCUS", "MENU_FOCUS"},
    {"KEYBOARD_SELECT", "KEYBOARD_SELECT"},
    {"MENU_BUTTON_SELECT", "MENU_BUTTON_SELECT"},
    {"MENU_FOCUS", "MENU_FOCUS"},
    {"MENU_OPEN", "MENU_OPEN"},
    {"MENU_POPUP", "MENU_POPUP"},
    {"MESSENGER_DOWN", "MESSENGER_DOWN"},
    {"MESSENGER_UP", "MESSENGER_UP"},
    {"SLIDER_RANGE", "SLIDER_RANGE"},
};
constexpr uint32_t kNumEffects = sizeof kEffects / sizeof kEffects[0];

constexpr const char* kSampleDirectory = "audio\\sfx\\";
constexpr size_t kPathSize = 80;

}  // namespace

SoundEffects& SoundEffects::GetInstance() {
  static SoundEffects instance;
  return instance;
}

SoundEffects::SoundEffects() : m_uNumEffectItems(kNumEffects) {
  for (int32_t& index : mSampleIndex) index = -1;
}

void SoundEffects::Shutdown() {
  for (Sample& sample : mSamples) {
    voro::ViewerQV45Sound::GetInstance().FreeFile(sample.pData);
    // The cleared pointer is what makes a later Initialize load the file again, since it skips
    // samples that still have data.
    sample = Sample{};
  }
  for (int32_t& index : mSampleIndex) index = -1;
}

const char* SoundEffects::GetEffectName(uint32_t index) const {
  return index < m_uNumEffectItems ? kEffects[index].pEffectName : nullptr;
}

void SoundEffects::Initialize() {
  m_uNumEffectItems = kNumEffects;
  static_assert(kNumEffects < MAX_EFFECT_ITEMS, "Need to increase MAX_EFFECT_ITEMS");
  int32_t iMapIndex = -1;
  for (uint32_t j = 0; j < m_uNumEffectItems; ++j) {
    // Finds the first entry with the same sample; entry j matches itself, so the search always
    // ends. MENU_FOCUS at j = 9 stops at a = 6 (KEYBOARD_FOCUS) and shares its index 6, so
    // MENU_OPEN at j = 10 gets index 9.
    uint32_t a = 0;
    while (strcasecmp(kEffects[a].pSampleName, kEffects[j].pSampleName) != 0) ++a;
    if (a != j) {
      QV_ASSERT_MSG(iMapIndex != -1, "Map index not initialized");
      mSampleIndex[j] = mSampleIndex[a];
      continue;
    }
    ++iMapIndex;
    Sample& sample = mSamples[iMapIndex];
    // A second initialisation keeps what the first loaded.
    if (sample.pData == nullptr) {
      char path[kPathSize];
      snprintf(path, sizeof path, "%s%s.wav", kSampleDirectory, kEffects[j].pSampleName);
      uint64_t size = 0;
      sample.pData = voro::ViewerQV45Sound::GetInstance().LoadFile(path, &size);
      // After a failed load the effect still gets its index, with null data and size 0, and
      // another Initialize tries the file again.
      sample.uSize = sample.pData != nullptr ? size : 0;
    }
    mSampleIndex[j] = iMapIndex;
  }
  mVolume = kDefaultVolume;
}

int32_t SoundEffects::FindEffect(const char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t i = 0; i < m_uNumEffectItems; ++i)
    if (strcasecmp(kEffects[i].pEffectName, name) == 0) return static_cast<int32_t>(i);
  return -1;
}

void SoundEffects::PlaySoundEffect(const char* name) {
  if (FindEffect(name) < 0) return;
  // Null and unknown names have already been dropped through FindEffect's -1; with no game
  // interface nothing is played.
  if (IZarn* zarn = GetZarnInterface()) zarn->PlaySoundEffect(name);
}

void SoundEffects::SetVolume(float volume) {
  mVolume = volume;
  voro::ViewerQV45Sound::GetInstance().SetSoundVolume(volume);
}

}  // namespace Voro
