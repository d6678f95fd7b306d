// The shell's owner of the audio engine: it creates the audio core with its
// mastering voice, starts the legacy sound library inside it, and keeps one
// MP3 player for music and eight players for short sounds. The host's sound
// effects and soundtrack play through it. Game's thread only; every call
// into a player is made under the audio core's System lock.
#pragma once

#include <cstdint>

namespace Vy::Allocator {
class ICoreAllocator;
}
namespace Zod9 {
class GenericPlayer;
}
namespace qv::audio::core {
class System;
}

namespace voro {

class ViewerQV45Sound {
 public:
  static constexpr int kSoundPlayers = 8;
  static constexpr int kStreamBufferSize = 0x12000;
  static constexpr int kCommandBufferSize = 0x20000;

  static ViewerQV45Sound& GetInstance();

  // `allocator` carries the audio core's memory; the shell passes the
  // engine's default allocator, or its own when the game gave none.
  void Initialize(Vy::Allocator::ICoreAllocator* allocator);
  void Release();
  bool IsInitialized() const { return mInitialized; }

  void PlayMP3(const void* data, int size);
  void PlayMP3File(const char* path);
  void StopMP3();
  bool IsMP3Playing();
  void GetMP3Times(float* position, float* length);
  void PauseMP3();
  void ResumeMP3();
  void SetMP3Volume(float volume);

  void PlaySound(const void* data, int size);
  bool IsSoundPlayerFree();
  int FindFreeSoundPlayer();
  void SetSoundVolume(float volume);

  // Loads a whole file through the file system (16-byte aligned, from the
  // default engine allocator); null when it cannot be read. The caller frees
  // it with FreeFile.
  void* LoadFile(const char* path, uint64_t* size = nullptr);
  void FreeFile(void* data);

 private:
  ViewerQV45Sound() = default;
  // A player's status counts as busy while it plays or pauses.
  static bool IsBusy(Zod9::GenericPlayer* player);
  void StartMp3Player(const char* operation);

  qv::audio::core::System* mpSystem = nullptr;
  Zod9::GenericPlayer* mpMp3Player = nullptr;
  Zod9::GenericPlayer* mpSoundPlayers[kSoundPlayers] = {};
  bool mInitialized = false;
  bool mFileStream = false;
  alignas(16) uint8_t mStreamBuffer[kStreamBufferSize];
};

}  // namespace voro
