/*
 * Plays a movie's audio tap through an SNDSTRM stream whose single request stays held until
 * playback begins. The decoder builds the stream in memory from its allocator, queues the request
 * and later destroys both. The renderer copies the two handles from the decoder in Begin, so the
 * tap and the decode callback must be set before that. A negative handle means there is no stream
 * or request, and the renderer's calls then do nothing or answer -1.
 */
#include "engine/movie/zod9audio/movie_audio_glue.h"

#include "engine/audio/core/system.h"
#include "engine/core/debug/assert.h"
#include "engine/filesys/stream.h"
#include "engine/zod9/cmn/base/snd_lock.h"
#include "engine/zod9/cmn/snd_stream.h"

namespace qv::movie {

using SoundLock = Zod9::SndLock;

AudioDecoder_Zod9::AudioDecoder_Zod9(Vy::Allocator::ICoreAllocator* allocator) : mpAllocator(allocator) {
  QV_ASSERT_MSG(allocator != nullptr, "allocator is NULL\n");
}

AudioDecoder_Zod9::~AudioDecoder_Zod9() { Shutdown(); }

void AudioDecoder_Zod9::SetStreamTapHandle(StreamTap* tap, int requestId) {
  mpTap = tap;
  mRequestId = requestId;
  // Without the audio system (no viewer sound) the movie plays silent.
  if (tap == nullptr || mpAllocator == nullptr || qv::audio::core::System::GetInstance() == nullptr) return;
  SoundLock lock;
  // The size is asked for with the same request and packet counts that the create call gets;
  // change them together.
  const int size = SNDSTRM_memsize(kRequests, kPackets);
  mpStreamMemory = mpAllocator->Alloc(size_t(size), "tapOverhead", 0, 16, 0);
  if (mpStreamMemory == nullptr) return;
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  mStreamHandle = SNDSTRM_createwithstream(tap, &options, kRequests, kPackets, mpStreamMemory, size);
  // The tap stays with the movie library, which destroys its streams
  // itself; without a legacy stream the movie plays silent.
  if (mStreamHandle < 0) {
    QV_FAIL_MSG("AudioDecoder_Zod9: no legacy stream for the movie's audio");
    mpTap = nullptr;
    mpAllocator->Free(mpStreamMemory);
    mpStreamMemory = nullptr;
    mStreamHandle = -1;
    return;
  }
  // Held until the renderer begins.
  if (requestId != 0) mRequestHandle = SNDSTRM_queuestream(mStreamHandle, -1, uint32_t(requestId));
}

// Runs again from the destructor, so handles and memory are reset to make a second call do
// nothing. The stream is destroyed before its memory is freed, because it was built inside that
// block.
void AudioDecoder_Zod9::Shutdown() {
  if (mStreamHandle >= 0) {
    SoundLock lock;
    SNDSTRM_destroy(mStreamHandle);
  }
  mStreamHandle = -1;
  mRequestHandle = -1;
  if (mpStreamMemory != nullptr && mpAllocator != nullptr) mpAllocator->Free(mpStreamMemory);
  mpStreamMemory = nullptr;
}

void AudioRenderer_Zod9::Begin() {
  bool taken = false;
  // Handles are taken once; a later Begin keeps them and does not set the volume again.
  if (mpDecoder != nullptr && mStreamHandle < 0) {
    mStreamHandle = mpDecoder->GetStreamHandle();
    mRequestHandle = mpDecoder->GetRequestHandle();
    taken = mStreamHandle >= 0;
  }
  // Also the way out when the decoder was given request id 0 and so queued nothing.
  if (mRequestHandle < 0) return;
  SoundLock lock;
  // A volume given before the stream existed applies from the start.
  if (taken) SNDSTRM_setvol(mStreamHandle, -1, mVolume);
  SNDSTRM_setprebuffer(mRequestHandle, 0);
}

// Pausing only sets the pitch multiplier to 0; stream and request stay in place, and UnPause sets
// 4096.
void AudioRenderer_Zod9::Pause() {
  if (mStreamHandle < 0) return;
  SoundLock lock;
  SNDSTRM_pitchmult(mStreamHandle, 0);
}

void AudioRenderer_Zod9::UnPause() {
  if (mStreamHandle < 0) return;
  SoundLock lock;
  SNDSTRM_pitchmult(mStreamHandle, 4096);
}

void AudioRenderer_Zod9::SetVolume(float volume) {
  QV_ASSERT_MSG(volume >= 0.0f, "AudioRenderer_Zod9::SetVolume: Volume must be >= 0.0\n");
  QV_ASSERT_MSG(volume <= 1.0f, "AudioRenderer_Zod9::SetVolume: Volume must be <= 1.0\n");
  mVolume = volume;
  if (mStreamHandle < 0) return;
  SoundLock lock;
  SNDSTRM_setvol(mStreamHandle, -1, volume);
}

// The stream status names its head request, and that request's own status supplies the position,
// so both queries must succeed.
float AudioRenderer_Zod9::GetRenderingPosition() {
  if (mStreamHandle < 0) return -1.0f;
  SoundLock lock;
  SNDSTRMSTATUS stream{};
  if (SNDSTRM_status(mStreamHandle, &stream) < 0) return -1.0f;
  SNDREQUESTSTATUS request{};
  if (SNDSTRM_requeststatus(stream.headrequest, &request) < 0 || request.status != 2) return -1.0f;
  return float(request.position);
}

}  // namespace qv::movie
