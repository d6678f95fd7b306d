// The movie library's audio plug-ins over the legacy sound library, used by
// the host's movie players and the UI runtime's: the movie's audio chunks
// play as a legacy sound stream over the audio tap. The decoder creates the
// stream and queues the audio request held; the renderer releases it when
// the movie begins and answers the clock from the stream's play position.
// Every legacy sound call is made under the audio system lock.
#pragma once

#include <cstdint>

#include "engine/movie/moviedecoder/movie_interfaces.h"

namespace qv::movie {

class AudioDecoder_Zod9 final : public IAudioDecoder {
 public:
  static constexpr int kRequests = 1;
  static constexpr int kPackets = 30;

  explicit AudioDecoder_Zod9(Vy::Allocator::ICoreAllocator* allocator);
  ~AudioDecoder_Zod9() override;
  AudioDecoder_Zod9(const AudioDecoder_Zod9&) = delete;
  AudioDecoder_Zod9& operator=(const AudioDecoder_Zod9&) = delete;

  void Init(Vy::Allocator::ICoreAllocator* allocator, unsigned, unsigned, unsigned) override { mpAllocator = allocator; }
  void Shutdown() override;
  void SetStreamTapHandle(StreamTap* tap, int requestId) override;
  // The legacy stream plays by itself.
  void Decode(AudioRenderable**) override {}

  int GetStreamHandle() const { return mStreamHandle; }
  int GetRequestHandle() const { return mRequestHandle; }

 private:
  Vy::Allocator::ICoreAllocator* mpAllocator;
  StreamTap* mpTap = nullptr;
  int mRequestId = 0;
  int mStreamHandle = -1;
  int mRequestHandle = -1;
  void* mpStreamMemory = nullptr;
};

class AudioRenderer_Zod9 final : public IAudioRenderer {
 public:
  void Init(Vy::Allocator::ICoreAllocator* allocator, unsigned, unsigned) override { mpAllocator = allocator; }
  float GetLatency() override { return 0.0f; }
  // Milliseconds into the playing request; -1 while none plays.
  float GetRenderingPosition() override;
  void SetAudioDecodeCallback(AudioDecodeCallbackFunc callback, void* decoder) override {
    mDecodeCallback = callback;
    mpDecoder = static_cast<AudioDecoder_Zod9*>(static_cast<IAudioDecoder*>(decoder));
  }
  void SetAudioFinishedCallback(AudioFinishedCallbackFunc callback, void* context) override {
    mFinishedCallback = callback;
    mpFinishedContext = context;
  }
  void SetVolume(float volume) override;
  float GetVolume() override { return mVolume; }
  void Begin() override;
  void Pause() override;
  void UnPause() override;
  void Shutdown() override {}

 private:
  Vy::Allocator::ICoreAllocator* mpAllocator = nullptr;
  int mStreamHandle = -1;
  int mRequestHandle = -1;
  AudioDecodeCallbackFunc mDecodeCallback = nullptr;
  AudioDecoder_Zod9* mpDecoder = nullptr;
  AudioFinishedCallbackFunc mFinishedCallback = nullptr;
  void* mpFinishedContext = nullptr;
  float mVolume = 1.0f;
};

}  // namespace qv::movie
