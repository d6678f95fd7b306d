/*
 * Loads the built-in tracks into memory up front and feeds the chosen one to the viewer sound's
 * MP3 player. The constructor mounts the archive, loads the files, picks a first track and joins
 * the soundtrack's queue; from then on the soundtrack drives it through Play, IsPlaying, Stop and
 * Next. The track is always picked ahead of Play, by the constructor or by the previous Stop, so
 * GetMediaInfo and Play agree on the same piece. The MP3 player is shared with other providers,
 * and mbPlaying records whether this one started it.
 */
#include "host/media/soundtrack_local_provider.h"

#include <cstdio>
#include <memory>
#include <new>

#include "engine/bigfile/handler/big_handler.h"
#include "engine/core/random/random_generator.h"
#include "engine/filesys/manager.h"
#include "host/engineallocator/engine_allocator.h"
#include "host/viewersound/viewer_sound.h"

namespace Voro {
namespace {

constexpr const char* kArchiveDirectory = "audio\\trax\\";
constexpr const char* kArchiveDevice = "big:";

// The front end's own music, by file base name.
constexpr SoundTrackMediaProviderLocal::Track kTracks[SoundTrackMediaProviderLocal::kNumTracks] = {
    {"trax00", "Kick Off", "The Far Post", "Touchline"},
    {"trax01", "Extra Time", "The Far Post", "Touchline"},
    {"trax02", "Half Volley", "Nutmeg Unit", "Through Ball"},
    {"trax03", "Offside Trap", "Nutmeg Unit", "Through Ball"},
    {"trax04", "Golden Goal", "Corner Flag", "Set Piece"},
    {"trax05", "Stoppage Time", "Corner Flag", "Set Piece"},
    {"trax06", "Back Four", "Sweeper Keeper", "Clean Sheet"},
    {"trax07", "Long Throw", "Sweeper Keeper", "Clean Sheet"},
    {"trax08", "Terrace Song", "Away End", "Floodlights"},
    {"trax09", "Derby Day", "Away End", "Floodlights"},
    {"trax10", "Bicycle Kick", "Rabona", "Skill Move"},
    {"trax11", "Rainbow Flick", "Rabona", "Skill Move"},
    {"trax12", "Penalty Spot", "Six Yard Box", "Shoot Out"},
    {"trax13", "Crossbar", "Six Yard Box", "Shoot Out"},
    {"trax14", "Wing Play", "Overlap", "Total Football"},
    {"trax15", "False Nine", "Overlap", "Total Football"},
    {"trax16", "Dugout", "Fourth Official", "Technical Area"},
    {"trax17", "Kit Clash", "Fourth Official", "Technical Area"},
    {"trax18", "Final Whistle", "Full Time", "Ninety Minutes"},
    {"trax19", "Lap of Honour", "Full Time", "Ninety Minutes"},
    {"trax20", "Open Play", "Midfield General", "Possession"},
    {"trax21", "Counter Attack", "Midfield General", "Possession"},
};

}  // namespace

// An index out of range, kNoTrack included, falls back to the first entry, so the reference is
// valid for every input.
const SoundTrackMediaProviderLocal::Track& SoundTrackMediaProviderLocal::GetTrack(uint32_t index) {
  return kTracks[index < kNumTracks ? index : 0];
}

// The order matters: the archive must be mounted before LoadFile can find the tracks in it, and a
// track must be chosen before the soundtrack can ask this provider for its texts or to play.
SoundTrackMediaProviderLocal::SoundTrackMediaProviderLocal() {
  MountArchive();
  voro::ViewerQV45Sound& sound = voro::ViewerQV45Sound::GetInstance();
  for (uint32_t i = 0; i < kNumTracks; ++i) {
    char path[128];
    snprintf(path, sizeof path, "%s.mp3", kTracks[i].pFileName);
    uint64_t size = 0;
    mpTrackData[i] = sound.LoadFile(path, &size);
    // A track that failed to load keeps a null pointer and size 0; Play passes over it and the
    // other tracks stay usable.
    mTrackSizes[i] = mpTrackData[i] != nullptr ? size : 0;
  }
  ChooseTrack();
  SoundTrack::GetInstance().QueueMedia(this, false);
}

// Playback stops before the track buffers are freed, because the player was handed a raw pointer
// into one of them.
SoundTrackMediaProviderLocal::~SoundTrackMediaProviderLocal() {
  if (mbPlaying) voro::ViewerQV45Sound::GetInstance().StopMP3();
  mbPlaying = false;
  for (void*& data : mpTrackData) {
    voro::ViewerQV45Sound::GetInstance().FreeFile(data);
    data = nullptr;
  }
  // Teardown runs against the order of MountArchive: the archive leaves the driver, the device
  // leaves the file system, and only then is the driver destroyed, so the file system holds no
  // device whose driver is gone.
  if (mpArchiveDriver != nullptr) {
    if (mpArchive != nullptr) mpArchiveDriver->RemoveArchive(mpArchive);
    mpArchive = nullptr;
    if (mpArchiveDevice != nullptr)
      if (qv::core::filesys::Manager* files = qv::core::filesys::Manager::PeekInstance())
        files->UnregisterDevice(mpArchiveDevice);
    Vy::Allocator::ICoreAllocator* allocator = GetEngineDefaultAllocator();
    // The driver was built with placement new in allocator memory, so its destructor is called by
    // hand and the memory goes back to the same allocator; a plain delete would use the wrong
    // heap.
    std::destroy_at(mpArchiveDriver);
    allocator->Free(mpArchiveDriver);
    mpArchiveDriver = nullptr;
  }
}

// The archive device goes first in the search path, so the tracks (and any
// other archive's files) are found in mounted archives before the data
// directory.
void SoundTrackMediaProviderLocal::MountArchive() {
  qv::core::filesys::Manager* files = qv::core::filesys::Manager::PeekInstance();
  Vy::Allocator::ICoreAllocator* allocator = GetEngineDefaultAllocator();
  // Returning here leaves mpArchiveDriver null, which the destructor reads as nothing to undo.
  if (files == nullptr || allocator == nullptr) return;
  void* memory = allocator->Alloc(sizeof(qv::core::BigHandler), "BigHandler", 0, alignof(qv::core::BigHandler), 0);
  if (memory == nullptr) return;
  mpArchiveDriver = new (memory) qv::core::BigHandler(allocator);
  mpArchiveDevice = files->RegisterDevice(mpArchiveDriver, qv::core::filesys::Manager::kDeviceFlagVirtual);
  files->AddSearchLocation(kArchiveDevice, true);
  char path[128];
  snprintf(path, sizeof path, "%sos22.big", kArchiveDirectory);
  mpArchive = mpArchiveDriver->AddArchiveFromFile(path, 0);
}

// Draws until the track is not among the last four. With 22 tracks at least 18 are acceptable on
// each draw, so the loop ends quickly; kHistorySize must stay below kNumTracks or it could run
// forever. The initial kNoTrack entries match no draw.
void SoundTrackMediaProviderLocal::ChooseTrack() {
  uint16_t track;
  bool recent;
  do {
    track = static_cast<uint16_t>(qv::GetGlobalRandom32() % kNumTracks);
    recent = false;
    for (uint16_t previous : mHistory) recent = recent || previous == track;
  } while (recent);
  // Shifts the oldest entry out and appends the new one: a history of 3, 7, 1, 9 and a draw of 12
  // give 7, 1, 9, 12, and track 3 may come up again.
  for (uint32_t i = 0; i + 1 < kHistorySize; ++i) mHistory[i] = mHistory[i + 1];
  mHistory[kHistorySize - 1] = track;
  mCurrentTrack = track;
}

SoundTrackMediaInfo SoundTrackMediaProviderLocal::GetMediaInfo() {
  const Track& track = GetTrack(mCurrentTrack);
  return SoundTrackMediaInfo{track.pSongTitle, track.pArtist, track.pAlbum};
}

void SoundTrackMediaProviderLocal::Play() {
  if (mCurrentTrack < kNumTracks && mpTrackData[mCurrentTrack] != nullptr)
    voro::ViewerQV45Sound::GetInstance().PlayMP3(mpTrackData[mCurrentTrack],
                                                 static_cast<int>(mTrackSizes[mCurrentTrack]));
  // Set whether or not the track had data: the flag says that this provider was started, and
  // IsPlaying adds the player's own answer.
  mbPlaying = true;
}

// Stops the shared player only if this provider started it, but picks a new track in either case,
// so even a Stop while idle uses up a history entry.
void SoundTrackMediaProviderLocal::Stop() {
  if (mbPlaying) {
    voro::ViewerQV45Sound::GetInstance().StopMP3();
    mbPlaying = false;
  }
  ChooseTrack();
}

bool SoundTrackMediaProviderLocal::IsPlaying() {
  return mbPlaying && voro::ViewerQV45Sound::GetInstance().IsMP3Playing();
}

void SoundTrackMediaProviderLocal::SetVolume(float volume) { voro::ViewerQV45Sound::GetInstance().SetMP3Volume(volume); }

// Stop has already picked the following track when the provider rejoins at the tail, so anything
// queued earlier plays first.
void SoundTrackMediaProviderLocal::Next() {
  Stop();
  SoundTrack::GetInstance().QueueMedia(this, false);
}

}  // namespace Voro
