// EventLogger and the library's debug print.
#include "engine/movie/movieplayer/event_logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/filesys/queries.h"
#include "engine/stdc/string_functions.h"
#include "engine/stdc/string_print.h"

namespace qv::movie {

using qv::core::stdc::Stopwatch;

namespace {

const char kHyphens73[] = "-------------------------------------------------------------------------";
const char kDumpTitle[] = "EVENT LOGGER DUMP ----------------------------------";
const char kCapacityText[] = "**Entries log capacity reached.  Increase number of entries**";
// sizeof counts the terminator, so 73 hyphens give 74. The assertion fails the build if an edit
// changes the width of the rule.
static_assert(sizeof kHyphens73 == 74);
// The title is 18 characters of words and spaces, then 34 hyphens, then the terminator.
static_assert(sizeof kDumpTitle == 18 + 34 + 1);

// Formats one piece into a 256-byte buffer and hands it to the sink.
void Piece(EventLogger::DumpSink sink, void* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Piece(EventLogger::DumpSink sink, void* context, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int32_t length = qv::core::stdc::Vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A formatting failure drops this piece and the dump goes on with the next one.
    if (length < 0) {
        VY_ASSERT_MSG(length >= 0, "Snprintf failed\n");
        return;
    }
    // The length is measured from the buffer instead of taken from the return value, because by
    // the usual snprintf convention a truncated piece reports its full length. A 300-character
    // line must be passed on as the 255 characters that are really there.
    sink(buffer, qv::core::stdc::StringLength(buffer), context);
}

// The dump's text: measured in a first pass (no buffer), gathered and
// printed in the second.
struct TextSink {
    // Stays null during the measuring pass, which touches length alone.
    char* buffer;
    size_t length;
    size_t capacity;
};

void CountText(const char*, uint32_t length, void* context) { static_cast<TextSink*>(context)->length += length; }

void GatherText(const char* text, uint32_t length, void* context) {
    auto* sink = static_cast<TextSink*>(context);
    // The strict comparison works with the spare byte Dump adds: for 100 measured bytes the
    // capacity is 101, and the last piece ends at 100. A piece that would not fit is left out
    // whole, though it is still printed.
    if (sink->length + length < sink->capacity) {
        std::memcpy(sink->buffer + sink->length, text, length);
        sink->length += length;
    }
    // The text goes through "%s" so that a percent sign in an event name is not read as a format.
    QvMoviePrint("%s", text);
}

}  // namespace

void QvMoviePrint(const char* format, ...) {
    // Zeroed so that a null format still prints the prefix followed by an empty string. Longer
    // text is cut at 511 characters.
    char buffer[512] = {};
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    std::printf("QvMovie - %s", buffer);
}

// Each allocation may fail without stopping construction. A missing list gets a limit of zero,
// which the capacity checks in Append and RegisterEvent then respect, and a missing mutex makes
// LockMutex refuse, so nothing is logged. The entry memory is left raw, since readers stay below
// mEntryPos and Append fills a whole entry before it counts.
EventLogger::EventLogger(Vy::Allocator::ICoreAllocator* allocator, unsigned maxEvents, unsigned maxEntries)
    : mAllocator(allocator), mMaxEntries(maxEntries), mMaxEvents(maxEvents) {
    VY_ASSERT_MSG(allocator != NULL, "allocator is NULL\n");
    VY_ASSERT_MSG(maxEvents > 0, "maxEvents is zero\n");
    if (allocator == nullptr) {
        mMaxEntries = 0;
        mMaxEvents = 0;
        return;
    }
    // At least one element is requested, so a maxEntries of zero does not become a zero-byte
    // allocation. The limit itself stays zero.
    mEntriesList = static_cast<Entry*>(
        allocator->Alloc(sizeof(Entry) * (maxEntries > 0 ? maxEntries : 1), "EntriesList", 0, alignof(Entry)));
    VY_ASSERT_MSG(mEntriesList != NULL, "Can't allocate EntriesList\n");
    if (mEntriesList == nullptr) mMaxEntries = 0;

    void* memory = allocator->Alloc(sizeof(Stopwatch), "Stopwatch object", 0, alignof(Stopwatch));
    VY_ASSERT_MSG(memory != NULL, "EventLogger::EventLogger: Unable to create mStopwatch\n");
    if (memory != nullptr) mStopwatch = new (memory) Stopwatch(Stopwatch::kUnitsMilliseconds, false);

    memory = allocator->Alloc(sizeof(Vy::Thread::Mutex), "Mutex object", 0, alignof(Vy::Thread::Mutex));
    VY_ASSERT_MSG(memory != NULL, "EventLogger::EventLogger: Unable to create Mutex\n");
    if (memory != nullptr) mMutex = new (memory) Vy::Thread::Mutex(nullptr, true);

    mEventList = static_cast<Event**>(
        allocator->Alloc(sizeof(Event*) * (maxEvents > 0 ? maxEvents : 1), "EventsList", 0, alignof(Event*)));
    VY_ASSERT_MSG(mEventList != NULL, "Can't allocate EventList\n");
    if (mEventList == nullptr) mMaxEvents = 0;
}

EventLogger::~EventLogger() {
    if (mMutex != nullptr) {
        mMutex->~Mutex();
        mAllocator->Free(mMutex, 0);
    }
    if (mStopwatch != nullptr) {
        mStopwatch->~Stopwatch();
        mAllocator->Free(mStopwatch, 0);
    }
    // The events belong to the caller and may outlive the logger. Clearing their index lets them
    // register again elsewhere, and it requires every registered event to be still alive here.
    for (uint32_t i = 0; i < mNumEvents; ++i) mEventList[i]->ResetIndex();
    if (mEventList != nullptr) mAllocator->Free(mEventList, 0);
    if (mEntriesList != nullptr) mAllocator->Free(mEntriesList, 0);
}

float EventLogger::Now() const { return mStopwatch != nullptr ? mStopwatch->GetElapsedTimeFloat() : 0.0f; }

void EventLogger::Start() {
    if (mStopwatch != nullptr) mStopwatch->Start();
}

// Returns true when the caller now holds the mutex. UnlockMutex uses the pointer unchecked, so it
// may be called only after a true result.
bool EventLogger::LockMutex() {
    if (mMutex == nullptr) return false;
    const int count = mMutex->Lock(Vy::Thread::kTimeoutNone);
    if (count <= 0) {
        VY_ASSERT_MSG(count > 0, "Unable to lock Mutex!\n");
        return false;
    }
    return true;
}

void EventLogger::UnlockMutex() {
    [[maybe_unused]] const int result = mMutex->Unlock();
    VY_ASSERT_MSG(result >= 0, "Error unlocking Mutex!\n");
}

// The index given to the event is its slot in mEventList. When the list is full the event stays
// unregistered, so each later log call tries again; its entries are still stored, but they appear
// in the dump's time list and in none of the per-event sections.
void EventLogger::RegisterEvent(Event& e) {
    VY_ASSERT_MSG(!e.IsRegistered(), "event is already registered\n");
    if (!LockMutex()) return;
    if (mNumEvents < mMaxEvents) {
        e.SetIndex(static_cast<int32_t>(mNumEvents));
        mEventList[mNumEvents++] = &e;
    } else {
        VY_ASSERT_MSG(mNumEvents < mMaxEvents, "Exceeded maximum number of loggable events.\n");
    }
    UnlockMutex();
}

void EventLogger::Append(Event& e, int context, bool duration) {
    // RegisterEvent takes and releases the mutex itself, so it has to run before the lock below.
    if (!e.IsRegistered()) RegisterEvent(e);
    if (!LockMutex()) return;
    if (mEntryPos < mMaxEntries) {  // a full list drops the entry
        // The clock is read once under the lock, so the point time and the start time of an entry
        // are equal. The stop time stays 0.0 until LogStop fills it in.
        const float now = Now();
        mEntriesList[mEntryPos++] = Entry{now, &e, context, now, 0.0f, duration};
    }
    UnlockMutex();
}

void EventLogger::Log(Event& e, int context) { Append(e, context, false); }

void EventLogger::LogStart(Event& e, int context) { Append(e, context, true); }

void EventLogger::LogStop(Event& e, int context) {
    if (!e.IsRegistered()) RegisterEvent(e);
    if (!LockMutex()) return;
    // Searches from the newest entry backwards, matching both event and context, so intervals of
    // one event may overlap when their contexts differ. With starts for contexts 1 and 2, a stop
    // for 1 steps over the entry for 2. If nothing matches, nothing is written.
    for (uint32_t i = mEntryPos; i-- > 0;) {
        Entry& entry = mEntriesList[i];
        if (entry.event != &e || entry.eventContext != context) continue;
        if (!entry.isDurationEvent) {
            VY_ASSERT_MSG(entry.isDurationEvent, "This tag doesn't correspond to a DurationEvent\n");
            break;
        }
        entry.stopTime = Now();
        break;
    }
    UnlockMutex();
}

// Writes three parts: statistics for each registered event, all entries in logging order, then the
// entries grouped by event. It changes no member, which Dump relies on when it runs this twice and
// expects the same text.
void EventLogger::DumpTo(DumpSink sink, void* context) {
    const bool full = mEntryPos >= mMaxEntries;
    for (uint32_t index = 0; index < mNumEvents; ++index) {
        Event* event = mEventList[index];
        const Entry* first = nullptr;
        // The first entry of an event decides its kind for the statistics. An event without
        // entries is reported as not being a duration event.
        for (uint32_t i = 0; i < mEntryPos && first == nullptr; ++i)
            if (mEntriesList[i].event == event) first = &mEntriesList[i];
        if (first == nullptr || !first->isDurationEvent) {
            Piece(sink, context, "EventTag %d is not a duration event \n", int(index));
            continue;
        }
        Piece(sink, context, "%s\n", kHyphens73);
        Piece(sink, context, "EventTag %d is a duration event\n", int(index));
        Piece(sink, context, ",%s \n", event->GetName());
        int count = 0;
        float total = 0.0f, minimum = 1000000.0f, maximum = -1000000.0f;
        for (uint32_t i = 0; i < mEntryPos; ++i) {
            const Entry& entry = mEntriesList[i];
            if (entry.event != event) continue;
            VY_ASSERT_MSG(entry.isDurationEvent, "Entry is not a duration event!");
            const float span = entry.stopTime - entry.startTime;
            ++count;
            total += span;
            if (span < minimum) minimum = span;
            if (span > maximum) maximum = span;
        }
        // The count is at least one here, because the search above found an entry for this event.
        const float average = total / float(count);
        // Spans are in milliseconds, so 1000 divided by a span gives a rate: 20 ms is 50 Hz. The
        // shortest span therefore shows the highest rate. At its minimum field widths this text
        // takes 151 characters, which fits Piece's 256-byte buffer; added fields must fit too.
        Piece(sink, context,
              "NumberEvents: %5d, TotalDuration: %12.4f ms\nAve: %12.4f ms = %6.2f Hz\nMin: %12.4f ms = %6.2f Hz\n"
              "Max: %12.4f ms = %6.2f Hz\n",
              count, double(total), double(average), 1000.0 / average, double(minimum), 1000.0 / minimum,
              double(maximum), 1000.0 / maximum);
        Piece(sink, context, "%s\n", kHyphens73);
    }
    Piece(sink, context, "%s", kDumpTitle);
    Piece(sink, context, "Time (ms): \n");
    for (uint32_t i = 0; i < mEntryPos; ++i) {
        const Entry& e = mEntriesList[i];
        if (e.isDurationEvent)
            Piece(sink, context, "<%12.4f : %12.4f> = %12.4f: %s%d\n", double(e.startTime), double(e.stopTime),
                  double(e.stopTime - e.startTime), e.event->GetName(), int(e.eventContext));
        else
            Piece(sink, context, "%12.4f: %s%d\n", double(e.time), e.event->GetName(), int(e.eventContext));
    }
    // Also written when the last entry exactly filled the list and none was dropped.
    if (full) Piece(sink, context, "%s", kCapacityText);
    Piece(sink, context, "%s", kDumpTitle);
    for (uint32_t index = 0; index < mNumEvents; ++index) {
        Event* event = mEventList[index];
        Piece(sink, context, "%s", kHyphens73);
        Piece(sink, context, ",%s \n", event->GetName());
        for (uint32_t i = 0; i < mEntryPos; ++i) {
            const Entry& e = mEntriesList[i];
            if (e.event != event) continue;
            if (e.isDurationEvent)
                Piece(sink, context, "%04d, %12.4f -> %12.4f = %12.4f,\n", int(e.eventContext), double(e.startTime),
                      double(e.stopTime), double(e.stopTime - e.startTime));
            else
                Piece(sink, context, "%04d, %12.4f,\n", int(e.eventContext), double(e.time));
        }
        Piece(sink, context, "%s", kHyphens73);
    }
}

// The log is gathered whole and saved in one step, which replaces the file
// only once every byte is on the disk: written piece by piece in place, a
// dump that failed part way left a cut log where the last whole one was,
// and said nothing.
void EventLogger::Dump() {
    if (mEntryPos >= mMaxEntries) QvMoviePrint("%s", kCapacityText);
    TextSink text{nullptr, 0, 0};
    // The first pass adds up the piece lengths, so the buffer can be allocated once at its final
    // size.
    DumpTo(CountText, &text);
    text.capacity = text.length + 1;
    text.buffer = static_cast<char*>(mAllocator->Alloc(text.capacity, "EventLog text", 0, 1));
    VY_ASSERT_MSG(text.buffer != NULL, "Can't allocate the EventLog.txt text\n");
    if (text.buffer == nullptr) return;
    // The length now serves as the write position, so it has to restart at zero before the second
    // pass.
    text.length = 0;
    DumpTo(GatherText, &text);
    qv::core::filesys::Save("EventLog.txt", text.buffer, text.length);
    mAllocator->Free(text.buffer, text.capacity);
}

}  // namespace qv::movie
