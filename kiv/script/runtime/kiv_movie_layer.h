// What the runtime's start-up, shut-down and ticks need of the movie layer.
// The script engine does not know movies: the movie layer fills this table
// when it installs itself (before the allocator starts), and the runtime
// calls through it at fixed points. Every member may be null; without a
// movie layer the update tick only keeps the clock and the render tick draws
// nothing.
#pragma once

#include <cstdint>

struct KivInitParmsT;
class KivTarget;

struct KivMovieLayerHooks {
    // --- start-up and shut-down -------------------------------------------
    // Before the pools are made: the sizes of the movie layer's values.
    void (*registerValueSizes)();
    // The shared part of start-up and its teardown (process-wide lists).
    void (*initStatics)(const KivInitParmsT& params);
    void (*freeStatics)();
    // After the interpreter exists (update half), and at its shut-down.
    void (*install)(const KivInitParmsT& params);
    void (*uninstall)();

    // --- the update tick (simulation thread) ------------------------------
    // Makes `target` the one the clips run on and sets the tick that new
    // render-item revisions are stamped with.
    void (*beginUpdate)(KivTarget* target, int32_t updateTick);
    // The main root's frame duration in milliseconds; 0 when the target's
    // main root is not a sprite.
    int32_t (*frameDuration)(KivTarget& target);
    // The time carried over from the last update, kept in the root sprite.
    int32_t (*getRemainder)(KivTarget& target);
    void (*setRemainder)(KivTarget& target, int32_t ms);
    // One simulated frame of `ms`: interval timers, the frames of the roots
    // selected by `levelMask`, the queued actions, the queued input and
    // focus, and the loader.
    void (*simulateFrame)(KivTarget& target, int32_t ms, uint32_t levelMask);
    // After the due frames: the button instance list is emptied and the
    // per-tick walk brings text fields, custom controls, masks and buttons
    // (and so the render tree) up to date.
    void (*finishFrames)(KivTarget& target, uint32_t levelMask);
    // The linker's processing of the loader (loads, places, unloads).
    void (*processLoader)(KivTarget& target);
    void (*clearInput)(KivTarget& target);
    // Queues an input word; false when refused (queue full, or the word
    // repeats the last one). Recording is the caller's.
    bool (*queueInput)(KivTarget& target, uint32_t word);
    void (*advanceTimers)(KivTarget& target, int32_t ms);
    // Whether the target's loader holds `fileName` resolved (or as a zombie).
    bool (*isFileResolved)(KivTarget& target, const char* fileName);

    // --- the render tick (render thread) -----------------------------------
    // Frees what the simulation queued for the render side (textures).
    void (*flushRenderQueues)();
    // Draws the target's render tree as it was at `renderTick`.
    void (*render)(KivTarget& target, int32_t renderTick, uint32_t levelMask);
};

void KivSetMovieLayerHooks(const KivMovieLayerHooks& hooks);
const KivMovieLayerHooks& KivGetMovieLayerHooks();

// The hand-over counters between the two threads, in milliseconds: the
// simulation time published to the render side and the render time
// consumed. Shared by all targets.
int32_t KivGetPublishedSimulationTime();
int32_t KivGetConsumedRenderTime();

// Runtime internal: the counters start at 0 with the runtime; playback runs
// one simulated frame per tick; the four-value input of the host and of
// playback.
void KivResetHandOverCounters();
bool KivSimulateForPlayback(KivTarget& target, uint32_t levelMask);
void KivApplyFourValueInput(int32_t a, int32_t b, int32_t c, int32_t code);
