// The runtime's public operations after start-up that stand without the
// movie layer: the update and render ticks' own steps, input into the analog
// tables and the input word, the global extension objects, script variables
// and script calls from the host, zombies, the XML implementation and small
// switches. Update-side calls check the simulation thread, render-side
// calls the render thread; the checks only report.
#pragma once

#include <cstdarg>
#include <cstdint>

class KivValue;
class KivExtObject;
class KivTarget;
class VyStringC;

// Ticks. Without a movie layer an update tick advances the runtime clock by
// one, flushes the delayed releases, runs a requested collection and checks
// that the interpreter's stack is empty; a render tick frees queued textures
// and render trees and balances the transform stack.
void KivUpdate(int32_t elapsedMs, uint32_t levelMask, int32_t maxFramesAhead);
void KivRender(int32_t elapsedMs, uint32_t levelMask);
// (KivRequestGarbageCollect is the collector's: kiv/script/gc/kiv_gc.h.)
int32_t KivGetRuntimeClock();
void KivSetRuntimeClock(int32_t ms);

// Input. The four-value form fills the analog tables: code 308 sets the
// controller's left trigger (from a, read as a float) and clears the right,
// 309 the right from b and clears the left; 501 and 502 store a stick's x
// (a) and y (b). The controller is the low byte of c.
void KivAddInput(int32_t a, int32_t b, int32_t c, int32_t code);
// The pointer position and an event (code, two parameters) as input words
// of the current target; ignored before start-up (with a warning) and while
// saved input plays back; recorded while recording. kiv/script/input hands
// the host's calls on to these.
void KivQueuePointerInput(int32_t x, int32_t y);
void KivQueueEventInput(int32_t code, int32_t first, int32_t second);

// Global extension objects: the host's native objects, by script name.
void KivAddGlobalExtensionObject(KivExtObject* object);
void KivRemoveGlobalExtensionObject(KivExtObject* object);
void KivRemoveGlobalExtensionObjectByName(const char* name);

// Script variables seen from the level-0 root (or from `root` when given).
void KivSetVariable(const char* path, const char* text);
// Writes the value's text into `buffer` (cut to `size`, terminated).
void KivGetVariable(const char* path, char* buffer, int32_t size);

// Calls the script function `name` (a path seen from `thisObject`, the
// level-0 root when null) with `count` values (0 <= count < 32); the
// result's text goes to `result` (cut to `resultSize`) when given.
void KivCallFunction(const char* name, char* result, int32_t resultSize, KivValue* thisObject, int32_t count,
                     KivValue* const* values);
// The same with `this` named by a path seen from the level-0 root (null: the
// level-0 root itself).
void KivCallFunctionOnPath(const char* name, char* result, int32_t resultSize, const char* thisPath, int32_t count,
                           KivValue* const* values);
// The same, the result given as a value with one reference of the caller's
// (the undefined value when nothing came back).
KivValue* KivCallFunctionOnPathForValue(const char* name, const char* thisPath, int32_t count,
                                        KivValue* const* values);
void KivCallFunctionWithStrings(const char* name, char* result, int32_t resultSize, const char* thisPath,
                                int32_t count, ...);
void KivCallFunctionWithStringsV(const char* name, char* result, int32_t resultSize, const char* thisPath,
                                 int32_t count, va_list arguments);
void KivCallFunctionWithValues(const char* name, char* result, int32_t resultSize, const char* thisPath,
                               int32_t count, ...);
void KivCallFunctionWithValuesV(const char* name, char* result, int32_t resultSize, const char* thisPath,
                                int32_t count, va_list arguments);
void KivCallObjectFunctionWithValues(const char* name, char* result, int32_t resultSize, KivValue* thisObject,
                                     int32_t count, ...);
void KivCallObjectFunctionWithValuesV(const char* name, char* result, int32_t resultSize, KivValue* thisObject,
                                      int32_t count, va_list arguments);

// Per-target forms: `target` is current for the one call.
void KivTargetSetVariable(KivTarget* target, const char* path, const char* text);
void KivTargetGetVariable(KivTarget* target, const char* path, char* buffer, int32_t size);
void KivTargetUpdate(KivTarget* target, int32_t elapsedMs, uint32_t levelMask, int32_t maxFramesAhead);
void KivTargetRender(KivTarget* target, int32_t elapsedMs, uint32_t levelMask);
// Publishes the tree of `target` as it stands now, whatever the render side
// has drawn so far: after a spell without drawing (the game drew the screen),
// a render of the newest published time then shows the current state.
void KivTargetPublishNow(KivTarget* target, uint32_t levelMask);
void KivTargetAddInput(KivTarget* target, int32_t a, int32_t b, int32_t c, int32_t code);
void KivTargetAddEventInput(KivTarget* target, int32_t code, int32_t first, int32_t second);
void KivTargetSetMousePosition(KivTarget* target, int32_t x, int32_t y);
void KivTargetCallFunctionWithStrings(KivTarget* target, const char* name, char* result, int32_t resultSize,
                                      const char* thisPath, int32_t count, ...);
void KivTargetCallFunctionWithStringsV(KivTarget* target, const char* name, char* result, int32_t resultSize,
                                       const char* thisPath, int32_t count, va_list arguments);
void KivTargetCallFunctionWithValues(KivTarget* target, const char* name, char* result, int32_t resultSize,
                                     const char* thisPath, int32_t count, ...);
void KivTargetCallFunctionWithValuesV(KivTarget* target, const char* name, char* result, int32_t resultSize,
                                      const char* thisPath, int32_t count, va_list arguments);

// Zombies: root movies kept alive by outside function references. The movie
// layer answers for its handles; without it only a forced release runs.
struct KivZombieHooks {
    bool (*isZombie)(KivValue* handle);
    int32_t (*outsideReferences)(KivValue* handle);
    // Detaches the handle from its movie file.
    void (*detach)(KivValue* handle);
    // For the reports: the instance name, the movie's file name (without
    // ".swf") and the movie data's size in bytes.
    void (*describe)(KivValue* handle, VyStringC& name, VyStringC& file, int32_t& size);
};
void KivSetZombieHooks(const KivZombieHooks& hooks);
void KivReleaseZombies(bool force);
void KivDumpZombies();

void KivBreakAfterAssert(bool flag);

// The script profiler (one report file per update tick slower than the
// threshold). Switching it on needs the host's pfnGetCurrentTime; switched
// on before start-up it starts with the runtime. The threshold is in
// milliseconds of the host clock (kept as ms x 1000), the buffer size in
// kilobytes; a new size switches the profiler off.
void KivEnableProfiling(bool on);
bool KivIsProfilingEnabled();
void KivSetProfilingThreshold(uint32_t ms);
uint32_t KivGetProfilingThreshold();
void KivSetProfilingBufferSize(uint32_t kilobytes);
uint32_t KivGetProfilingBufferSize();
// Runtime internal: whether start-up is to switch the profiler on.
bool KivProfilingRequested();
void KivSetMovieVersion(int32_t version);
int32_t KivGetMovieVersion();
float KivAtoF(const char* text);
