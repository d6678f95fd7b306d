// MovieTimer: the movie clock in milliseconds. It runs on a stopwatch but
// follows the audio renderer's playing position whenever that renderer
// reports one, so that the pictures keep time with the audio heard. Used
// on the game thread only.
#pragma once

#include "engine/core/memory/core_allocator.h"
#include "engine/movie/moviedecoder/movie_interfaces.h"
#include "engine/stdc/stopwatch/stopwatch.h"

namespace qv::movie {

class MovieTimer {
  public:
    explicit MovieTimer(Vy::Allocator::ICoreAllocator* allocator);
    ~MovieTimer();
    MovieTimer(const MovieTimer&) = delete;
    MovieTimer& operator=(const MovieTimer&) = delete;

    void SetAudioRenderer(IAudioRenderer* renderer) { mAudioRenderer = renderer; }
    void Start();
    void Pause();
    void UnPause();
    // The audio position when the audio renderer reports one (0 or more),
    // the stopwatch's time otherwise.
    float GetTime();

  private:
    Vy::Allocator::ICoreAllocator* mAllocator;
    qv::core::stdc::Stopwatch* mStopwatch = nullptr;  // owned
    IAudioRenderer* mAudioRenderer = nullptr;          // not owned
};

}  // namespace qv::movie
