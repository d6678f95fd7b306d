// MovieTimer.
#include "engine/movie/movieplayer/movie_timer.h"

#include <new>

#include "engine/core/debug/assert.h"

namespace qv::movie {

using qv::core::stdc::Stopwatch;

// Keeps a movie clock that combines a stopwatch with the audio renderer's playing position. The
// constructor builds the stopwatch in the allocator's memory, so the destructor runs its
// destructor by hand and frees the block. If the allocation failed, mStopwatch stays null, the
// controls do nothing and GetTime falls back to 0.
MovieTimer::MovieTimer(Vy::Allocator::ICoreAllocator* allocator) : mAllocator(allocator) {
    VY_ASSERT_MSG(allocator != NULL, "allocator is NULL\n");
    if (allocator == nullptr) return;
    void* memory = allocator->Alloc(sizeof(Stopwatch), "Stopwatch object", 0, alignof(Stopwatch));
    if (memory == nullptr) {
        VY_ASSERT_MSG(memory != NULL, "MovieTimer::MovieTimer: Unable to create mStopwatch\n");
        return;
    }
    mStopwatch = new (memory) Stopwatch(Stopwatch::kUnitsMilliseconds, false);
}

MovieTimer::~MovieTimer() {
    mAudioRenderer = nullptr;
    if (mStopwatch != nullptr) {
        mStopwatch->~Stopwatch();
        mAllocator->Free(mStopwatch, 0);
    }
}

void MovieTimer::Start() {
    if (mStopwatch != nullptr) mStopwatch->Start();
}

void MovieTimer::Pause() {
    if (mStopwatch != nullptr) mStopwatch->Stop();
}

void MovieTimer::UnPause() {
    if (mStopwatch != nullptr) mStopwatch->Start();
}

float MovieTimer::GetTime() {
    if (mAudioRenderer != nullptr) {
        const float position = mAudioRenderer->GetRenderingPosition();
        // Zero counts as a reported position, a negative value does not: 0 is returned as the
        // time, while -1 falls through to the stopwatch.
        if (position >= 0.0f) return position;
    }
    return mStopwatch != nullptr ? mStopwatch->GetElapsedTimeFloat() : 0.0f;
}

}  // namespace qv::movie
