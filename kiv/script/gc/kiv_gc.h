// The collector: frees the collected script values (the value pool) that are
// no longer reachable from the roots. Reference counting alone leaks cycles
// (objects that point at each other, functions that hold their own scope);
// a stop-the-world mark and sweep, run on the simulation thread when asked
// for, frees them. Clean-all destroys every collected value at shut-down and
// reset.
//
// Roots are values whose GC root count is above 0, plus whatever the
// registered root walkers report (the movie layer's targets, the
// interpreter's stacks). Marking uses an explicit stack from the general
// pool, so a deep structure never deepens the native stack.
#pragma once

#include <cstdint>

class KivReferenceVisitor;

// Reports every reference that a layer holds outside the values themselves.
using KivRootWalker = void (*)(KivReferenceVisitor& visitor);

// At most kKivMaxRootWalkers walkers; false (reported) when full. Adding one
// twice keeps one entry.
constexpr int32_t kKivMaxRootWalkers = 8;
bool KivAddRootWalker(KivRootWalker walker);
void KivRemoveRootWalker(KivRootWalker walker);
// Calls every registered walker with `visitor`.
void KivTraverseRootReferences(KivReferenceVisitor& visitor);

// Mark and sweep; returns the number of values swept.
int32_t KivGarbageCollect();
// Destroys every live collected value; returns how many.
int32_t KivGarbageCollectAll();

// The collection request of the update tick.
void KivRequestGarbageCollect();
bool KivIsGarbageCollectRequested();
// Runs one collection when requested and clears the request; returns the
// number swept (0 when nothing was requested).
int32_t KivRunRequestedGarbageCollect();

// File-name comparison of the loader: false when either is null or the
// lengths differ; ASCII letters compare without case and '\\' equals '/'.
bool KivPathEqual(const char* a, const char* b);
