// EventLogger: a thread-safe log of point and duration events with
// millisecond timestamps, written out as "EventLog.txt". RegisterEvent, Log,
// LogStart and LogStop may be called from any thread and serialise on the
// logger's mutex; Dump and the destructor take no lock and must run while
// no other thread logs.
#pragma once

#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/stdc/stopwatch/stopwatch.h"
#include "engine/thread/sync/mutex.h"

namespace qv::movie {

class Event {
  public:
    explicit Event(const char* name) : mName(name) {}
    bool IsRegistered() const { return mIndex != -1; }
    int32_t GetIndex() const { return mIndex; }
    void SetIndex(int32_t index) { mIndex = index; }
    void ResetIndex() { mIndex = -1; }
    const char* GetName() const { return mName; }

  private:
    int32_t mIndex = -1;  // the slot in the logger's event list, -1 when not registered
    const char* mName;    // owned by the caller
};

class EventLogger {
  public:
    struct Entry {
        float time;  // point events
        Event* event;
        int32_t eventContext;
        float startTime;
        float stopTime;
        bool isDurationEvent;
    };
    // Receives each written piece of the dump.
    using DumpSink = void (*)(const char* text, uint32_t length, void* context);

    EventLogger(Vy::Allocator::ICoreAllocator* allocator, unsigned maxEvents, unsigned maxEntries);
    ~EventLogger();
    EventLogger(const EventLogger&) = delete;
    EventLogger& operator=(const EventLogger&) = delete;

    void Start();
    void RegisterEvent(Event& e);
    void Log(Event& e, int context);
    void LogStart(Event& e, int context);
    void LogStop(Event& e, int context);
    // Writes "EventLog.txt" and prints each piece.
    void Dump();
    // The dump's text, piece by piece.
    void DumpTo(DumpSink sink, void* context);

  private:
    float Now() const;
    bool LockMutex();
    void UnlockMutex();
    void Append(Event& e, int context, bool duration);

    Vy::Allocator::ICoreAllocator* mAllocator;
    qv::core::stdc::Stopwatch* mStopwatch = nullptr;  // owned
    Vy::Thread::Mutex* mMutex = nullptr;              // owned; guards the lists and counts
    uint32_t mMaxEntries;
    Entry* mEntriesList = nullptr;
    uint32_t mEntryPos = 0;
    uint32_t mMaxEvents;
    uint32_t mNumEvents = 0;
    Event** mEventList = nullptr;
};

// The library's debug print: "QvMovie - <text>" on standard output.
void QvMoviePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qv::movie
