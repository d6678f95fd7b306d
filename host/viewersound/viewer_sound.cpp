/*
 * Plays one MP3 at a time, from memory or streamed from a file, and short sounds on a fixed pool
 * of players, all on one audio core system. Initialize builds that system and the pool, and
 * Release takes them down; outside that span the playback calls do nothing. Status, volume and
 * play calls into a player run under the core's lock, held by a scoped AudioLock. Each new MP3
 * gets a fresh player, while sounds reuse whichever pooled player is idle. LoadFile and FreeFile
 * are a pair over the engine's default allocator.
 */
#include "host/viewersound/viewer_sound.h"

#include "engine/audio/core/profiler.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/decoder_registration.h"
#include "engine/audio/plugins/standard_sets.h"
#include "engine/filesys/scatter_load.h"
#include "engine/zod9/cmn/generic_player.h"
#include "engine/zod9/cmn/snd_system.h"
#include "engine/zod9/mix/unpackers.h"
#include "host/engineallocator/engine_allocator.h"

namespace voro {
namespace {

constexpr uint32_t kFileAlignment = 16;

// Holds the audio core's lock for one call into a player.
class AudioLock {
 public:
  // The system must outlive this object, since the destructor unlocks through the same pointer.
  explicit AudioLock(qv::audio::core::System* system) : mSystem(system) { mSystem->Lock(); }
  ~AudioLock() { mSystem->Unlock(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;

 private:
  qv::audio::core::System* mSystem;
};

}  // namespace

ViewerQV45Sound& ViewerQV45Sound::GetInstance() {
  static ViewerQV45Sound instance;
  return instance;
}

void ViewerQV45Sound::Initialize(Vy::Allocator::ICoreAllocator* allocator) {
  if (mInitialized || allocator == nullptr) return;
  // The plug-in and decoder libraries hand the core their standard lists, so
  // players made later find the standard plug-ins and decoders registered.
  qv::audio::plugins::InstallPlugInSets();
  qv::audio::decoders::InstallStandardDecoders();
  mpSystem = qv::audio::core::System::CreateInstance(allocator, kCommandBufferSize);
  // mInitialized is still false here, so a later Initialize tries again from the start.
  if (mpSystem == nullptr) return;
  {
    AudioLock lock(mpSystem);
    mpSystem->RegisterStandardRunTime();
    qv::audio::core::Util::CreateBasicMasteringVoice();
  }
  Zod9::SNDSYS_linklayer3();
  Zod9::SNDSYS_linkvylayer3();
  Zod9::System::Init(nullptr);
  Zod9::GenericPlayer::LinkMp3Player();
  Zod9::GenericPlayer::LinkWavePlayer();
  // The loop variable is a reference to the array slot, so the new player lands in the pool
  // itself. Later uses test each slot for null.
  for (Zod9::GenericPlayer*& player : mpSoundPlayers) Zod9::GenericPlayer::CreateInstance(&player);
  mInitialized = true;
}

void ViewerQV45Sound::Release() {
  if (!mInitialized) return;
  // Players go first, then the Zod9 system, then the core they all run on.
  if (mpMp3Player != nullptr) mpMp3Player->Release();
  mpMp3Player = nullptr;
  for (Zod9::GenericPlayer*& player : mpSoundPlayers) {
    if (player != nullptr) player->Release();
    player = nullptr;
  }
  Zod9::System::Release();
  {
    // Releasing the service voice restores the sound system on the mixing
    // thread, under the system's lock; taking that lock here runs the two
    // restores one after the other, and the second finds nothing to do.
    AudioLock lock(mpSystem);
    if (Zod9::System::IsInitialized()) Zod9::System::Restore();
  }
  // The block above has ended, so its lock is given back before the system goes.
  mpSystem->Release();
  mpSystem = nullptr;
  mInitialized = false;
  mFileStream = false;
}

bool ViewerQV45Sound::IsBusy(Zod9::GenericPlayer* player) {
  // Starts as finished, so a status call that writes nothing counts as idle.
  int status = Zod9::GenericPlayer::kFinished;
  player->GetPlayStatus(&status);
  // A paused player counts as busy: paused music still reports as playing, and a paused sound's
  // player is not reused.
  return status == Zod9::GenericPlayer::kPlaying || status == Zod9::GenericPlayer::kPaused;
}

// A second start while the first player exists replaces it (after the
// report), so nothing of the old one is left behind.
void ViewerQV45Sound::StartMp3Player(const char* operation) {
  if (mpMp3Player != nullptr) {
    qv::audio::core::System* system = mpSystem;
    // This lock ends with its block, before StopMP3 releases the old player, which takes the lock
    // itself.
    AudioLock lock(system);
    system->Assert("m_pMP3Player == NULL", operation, __FILE__, __LINE__);
  }
  StopMP3();
  Zod9::GenericPlayer::CreateInstance(&mpMp3Player);
}

void ViewerQV45Sound::PlayMP3(const void* data, int size) {
  if (!mInitialized) return;
  StartMp3Player("The MP3 player should not exist when PlayMP3 is called");
  if (mpMp3Player == nullptr) return;
  AudioLock lock(mpSystem);
  mpMp3Player->PlayMem(data, size);
  mFileStream = false;
}

void ViewerQV45Sound::PlayMP3File(const char* path) {
  if (!mInitialized) return;
  StartMp3Player("The MP3 player should not exist when PlayMP3File is called");
  if (mpMp3Player == nullptr) return;
  AudioLock lock(mpSystem);
  mpMp3Player->SetStreamBuffer(mStreamBuffer, kStreamBufferSize, 0);
  mpMp3Player->PlayFile(path);
  // Set only after the start, for IsMP3Playing to use until the stream first reports busy. PlayMP3
  // clears it, since data in memory has no such wait.
  mFileStream = true;
}

void ViewerQV45Sound::StopMP3() {
  if (!mInitialized || mpMp3Player == nullptr) return;
  mpMp3Player->Release();  // stops first; takes the lock itself
  mpMp3Player = nullptr;
}

// A file counts as playing from its start on, before its stream has begun.
bool ViewerQV45Sound::IsMP3Playing() {
  if (!mInitialized || mpMp3Player == nullptr) return false;
  AudioLock lock(mpSystem);
  // For a file: idle with the flag set answers true, the first busy status answers true and clears
  // the flag, and idle after that answers false, which is the end of the music.
  if (IsBusy(mpMp3Player)) {
    mFileStream = false;
    return true;
  }
  return mFileStream;
}

void ViewerQV45Sound::GetMP3Times(float* position, float* length) {
  *position = 0.0f;
  *length = 0.0f;
  // Both results are already zero here, so a caller without music reads 0 and 0. IsMP3Playing has
  // let go of its lock by the time the next line takes it.
  if (!IsMP3Playing()) return;
  AudioLock lock(mpSystem);
  mpMp3Player->GetCurPosInTime(position);
  mpMp3Player->GetLengthInTime(length);
}

void ViewerQV45Sound::PauseMP3() {
  if (!mInitialized || mpMp3Player == nullptr) return;
  AudioLock lock(mpSystem);
  mpMp3Player->Pause();
}

void ViewerQV45Sound::ResumeMP3() {
  if (!mInitialized || mpMp3Player == nullptr) return;
  AudioLock lock(mpSystem);
  mpMp3Player->Resume();
}

void ViewerQV45Sound::SetMP3Volume(float volume) {
  if (!mInitialized || mpMp3Player == nullptr) return;
  AudioLock lock(mpSystem);
  // Reaches the present player only, and no volume is kept for the next one, so set it again after
  // each PlayMP3 or PlayMP3File.
  mpMp3Player->SetVolume(volume);
}

int ViewerQV45Sound::FindFreeSoundPlayer() {
  if (!mInitialized) return -1;
  AudioLock lock(mpSystem);
  // The lowest idle index wins; -1 means that every player is busy or missing, or that the sound
  // is not initialized.
  for (int i = 0; i < kSoundPlayers; ++i)
    if (mpSoundPlayers[i] != nullptr && !IsBusy(mpSoundPlayers[i])) return i;
  return -1;
}

bool ViewerQV45Sound::IsSoundPlayerFree() { return FindFreeSoundPlayer() >= 0; }

void ViewerQV45Sound::PlaySound(const void* data, int size) {
  const int index = FindFreeSoundPlayer();
  // With no idle player the new sound is dropped; those already playing are not cut short.
  if (index < 0) return;
  AudioLock lock(mpSystem);
  mpSoundPlayers[index]->PlayMem(data, size);
}

void ViewerQV45Sound::SetSoundVolume(float volume) {
  if (!mInitialized) return;
  AudioLock lock(mpSystem);
  for (Zod9::GenericPlayer* player : mpSoundPlayers)
    if (player != nullptr) player->SetVolume(volume);
}

void* ViewerQV45Sound::LoadFile(const char* path, uint64_t* size) {
  Vy::Allocator::ICoreAllocator* allocator = GetEngineDefaultAllocator();
  if (!mInitialized || allocator == nullptr || path == nullptr) return nullptr;
  qv::core::filesys::ScatterLoadFile file;
  file.mpFilePath = path;
  file.mAlignment = kFileAlignment;
  qv::core::filesys::ScatterLoad load(&file, 1, 0, allocator, 1);
  // Polls until the load is over, so the calling thread is held for the whole read.
  while (!load.GetStatus(Vy::Thread::kTimeoutNone)) {
  }
  // On failure the result is null and the caller's size is left as it was.
  if (!file.mbLoaded) return nullptr;
  if (size != nullptr) *size = file.mFileSize;
  return file.mpAddr;
}

void ViewerQV45Sound::FreeFile(void* data) {
  if (data == nullptr) return;
  // Must be the allocator LoadFile used, so only pointers from there belong here.
  if (Vy::Allocator::ICoreAllocator* allocator = GetEngineDefaultAllocator()) allocator->Free(data);
}

}  // namespace voro
