// Threads as the thread library sees them: handle objects with a reference
// count, created held before they run, waited on with a time-out, named,
// prioritised and placed on processors, and woken from an alertable sleep.
//
// A handle object lives while any handle reference or the running thread
// holds it. Each object carries a serial number that no other thread of the
// process ever gets, so it serves as a thread id that is never reused.
#pragma once

#include <cstdint>

#include "platform/thread/native_semaphore.h"

namespace platform {

struct NativeThread;

using NativeThreadEntry = uint32_t (*)(void* argument);

// Starts a thread that waits until ResumeNativeThread before it calls
// `entry`. Stack size 0 is the system default. The result holds one handle
// reference; null on failure.
NativeThread* CreateNativeThread(NativeThreadEntry entry, void* argument, uint32_t stackSize);
void ResumeNativeThread(NativeThread* thread);

// A new handle reference on the calling thread, whoever started it. Threads
// started elsewhere get their object on the first call; it notes their end.
NativeThread* OpenCurrentNativeThread();
// Drops one handle reference; a thread that has ended is joined first.
void CloseNativeThread(NativeThread* thread);
// Joins the threads started here whose handles are all closed, waiting up
// to `relativeMs` for those still running. Returns how many threads started
// here are not joined yet: still running, or held by an open handle.
int JoinReleasedNativeThreads(uint32_t relativeMs);

uint64_t GetNativeThreadSerial(const NativeThread* thread);
// The kernel's id of the thread (what debuggers and `ps` show).
uint32_t GetNativeThreadSystemId(const NativeThread* thread);

// kNativeWaitDone once the thread has ended, kNativeWaitTimeout, or
// kNativeWaitFailed for a null handle.
int WaitNativeThread(NativeThread* thread, uint32_t relativeMs);
// True once the thread has ended; its exit code then goes to `exitCode`.
bool HasNativeThreadEnded(NativeThread* thread, uint32_t* exitCode);
// Ends the calling thread with `exitCode`; stack objects are unwound.
[[noreturn]] void ExitCurrentNativeThread(uint32_t exitCode);

// Names are cut to what the system keeps (15 characters).
bool SetNativeThreadName(NativeThread* thread, const char* name);

// Priorities are the levels -15 (idle), -2, -1, 0, 1, 2 and 15 (time
// critical); any other value is refused, and so is a raise that the process
// may not make. Unknown priorities read as kNativePriorityUnknown.
constexpr int kNativePriorityUnknown = static_cast<int>(0x80000000u);
bool SetNativeThreadPriority(NativeThread* thread, int priority);
int GetNativeThreadPriority(NativeThread* thread);
bool SetCurrentThreadPriority(int priority);
int GetCurrentThreadPriority();

// Processors are numbered 0 .. GetProcessorCount() - 1 among those the
// process may use; kNoProcessorPreference lets the thread run on any.
constexpr int kNoProcessorPreference = 32;
int GetProcessorCount();
bool SetNativeThreadProcessor(NativeThread* thread, int processor);
bool SetCurrentThreadProcessor(int processor);

// Sleeps for `relativeMs`; a WakeNativeThread on the sleeper (or one made
// before the sleep) ends it early. 0 when the time passed, 1 when woken.
int SleepAlertable(uint32_t relativeMs);
void WakeNativeThread(NativeThread* thread);

}  // namespace platform
