// The runtime's public calls that work on a target's movies: levels, loading
// and unloading, movie dimensions, focus and the input mask, and their
// per-target forms. Simulation thread; each call checks it.
#pragma once

#include <cstdint>

class KivFilePtr;
class KivTarget;
class KivValue;

// The root clip of `level`; a level that has none gets an empty holder
// (collector root). Null without a target or root display list.
KivValue* KivGetLevel(int32_t level);
// Current frame of the level's root sprite (-1: no sprite), its movie's
// frame count (0 without a root display list), whether it plays (1, 0, -1
// without a sprite).
int32_t KivGetLevelFrame(int32_t level);
int32_t KivGetLevelFrameCount(int32_t level);
int32_t KivIsLevelPlaying(int32_t level);
// The stage size stored in the main root's movie; 0 and 0 when the main root
// is not a sprite; unchanged when there is no level. Either may be null.
void KivGetMovieDimensions(int32_t* width, int32_t* height);

// Loads `movieName` (a trailing ".swf" is dropped) into the clip or level
// that `targetPath` names from level 0; an empty name unloads it.
void KivLoadAnimation(const char* movieName, const char* targetPath);
// Queues the file without placing it.
KivFilePtr& KivPreloadFile(KivFilePtr& out, const char* movieName);
void KivUnloadAnimation(const char* movieName);
// Whether the file reached the resolved state; lets go of `file`.
bool KivIsFileLoaded(KivFilePtr& file);

bool KivSetInputMask(const char* path);
void KivKillFocus();
bool KivHasFocus();
// The focus button's text; without one the name of the clip the pointer
// last pressed when it has one; else "". Cut to `size`.
void KivGetFocus(char* buffer, int32_t size);
void KivClearInput();

// Per-target forms: `target` is current for the one call.
void KivTargetLoadAnimation(KivTarget* target, const char* movieName, const char* targetPath);
KivFilePtr& KivTargetPreloadFile(KivTarget* target, KivFilePtr& out, const char* movieName);
void KivTargetUnloadAnimation(KivTarget* target, const char* movieName);
bool KivTargetIsFileLoaded(KivTarget* target, KivFilePtr& file);
void KivTargetGetMovieDimensions(KivTarget* target, int32_t* width, int32_t* height);
void KivTargetSetAnimationData(KivTarget* target, const KivFilePtr& file, const uint8_t* data, uint32_t dataSize,
                               const uint8_t* constants, uint32_t constantSize, void* hostHandle);
