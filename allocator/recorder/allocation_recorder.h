// AllocationRecorder: writes every allocation event of one GeneralAllocator
// to a text file (see recording_format.h), and plays such a file back against
// a chosen allocator, translating the recorded addresses to the live ones, so
// that a heap's behaviour can be reproduced and measured away from the
// program that produced it.
//
// Recording hooks into the allocator's hook function; records are written
// under the recorder's own mutex, so several threads produce whole lines.
// Playback reads the whole file into memory and is single-threaded; it never
// stops on a bad record but prints a message and goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "allocator/general/address_map.h"
#include "allocator/general/general_allocator.h"
#include "allocator/platform/gvm_mutex.h"
#include "allocator/recorder/recording_format.h"

namespace Vy::Allocator {

class AllocationRecorder {
public:
    enum Mode : int32_t { kModeNone = 0, kModeRecord = 1, kModePlayback = 2 };
    enum PlaybackKind : int32_t {
        kPlaybackKindMalloc = 1,  // the C runtime's malloc family
        kPlaybackKindNew = 2,     // array new and delete
        kPlaybackKindGeneralAllocator = 3,
        kPlaybackKindGeneralAllocatorDebug = 4,
        kPlaybackKindFunction = 5,  // the custom playback function
        // Any other kind replays without allocating.
    };
    static constexpr const char* kDefaultFileName = "Allocation Recording.txt";

    // One event handed to the custom playback function.
    struct PlaybackRequest {
        enum Request : int32_t { kMalloc = 0, kMallocAligned = 1, kCalloc = 2, kRealloc = 3, kFree = 4 };
        Request mRequest;
        size_t mnTotalSize;  // count x element size for Calloc
        void* mpData;        // the live block for Realloc and Free
        size_t mnCount;
        size_t mnSize;  // or the element size for Calloc
        size_t mnAlignment;
        size_t mnAlignmentOffset;
        uint32_t mnFlags;
        void* mpResult;  // written by the function
    };
    using PlaybackFunction = void (*)(PlaybackRequest* request, void* context);

    AllocationRecorder(Mode mode = kModeNone, const char* fileName = nullptr,
                       int32_t playbackKind = kPlaybackKindGeneralAllocatorDebug);
    ~AllocationRecorder();
    AllocationRecorder(const AllocationRecorder&) = delete;
    AllocationRecorder& operator=(const AllocationRecorder&) = delete;

    // Opens `fileName` (null: the default name) to record into or to play
    // back; false when already open or when the file cannot be opened or read.
    bool Open(Mode mode, const char* fileName, int32_t playbackKind);
    // False when a recording lost a record: a write or the close failed.
    bool Close();

    // Hooks into `allocator` (enable) or unhooks from it.
    void SetAllocatorToRecord(GeneralAllocator* allocator, bool enable);
    static void RecordHookFunction(const GeneralAllocator::HookInfo* info, void* recorder);

    // Each writes one record to the open file, and into `text` (at least
    // kRecordBufferSize bytes) when given. An idle recorder first opens the
    // default file for recording.
    void RecordMalloc(const void* result, size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags,
                      char* text = nullptr);
    void RecordCalloc(const void* result, size_t count, size_t size, uint32_t flags, char* text = nullptr);
    void RecordRealloc(const void* result, const void* incoming, size_t size, uint32_t flags, char* text = nullptr);
    void RecordFree(const void* pointer, char* text = nullptr);

    uint32_t GetEventCount() const { return mnEventCount; }
    // The line count of the file while playing back, else the event count.
    uint32_t GetTotalEventCount() const { return mMode == kModePlayback ? mnTotalLineCount : mnEventCount; }
    uint64_t GetLastEventTime() const { return mnLastEventTime; }

    void SetPlaybackFunction(PlaybackFunction function, void* context);
    // The allocator playback uses for kinds 3 and 4, created when there is none.
    GeneralAllocator* GetPlaybackAllocator();
    // Performs the next event; false at the end or on an idle recorder.
    bool PlaybackNextEvent();
    void PlaybackEvents(uint32_t count);
    // Live blocks of the playback that were never freed.
    size_t GetLiveBlockCount() const { return mAddressMap.Size(); }

    // Prints `text` and a line end on standard output when `flag` is 0.
    static void PrintPlaybackMessage(int flag, const char* text);

private:
    void WriteRecord(char letter, const uint64_t* fields, size_t fieldCount, uint32_t flags, char* text);
    bool PrepareToRecord();
    void* PlaybackAllocate(PlaybackRequest::Request request, size_t size, size_t alignment, size_t offset,
                           size_t count, uint32_t flags, void* live);
    void PlaybackFree(void* live);
    void PlayRecord(const ParsedRecord& record);
    void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int32_t mMode = kModeNone;
    int32_t mPlaybackKind = kPlaybackKindGeneralAllocatorDebug;
    char* mpFileName = nullptr;
    // Open only while recording. A recording is written as it goes, in
    // place: the recording of a run that ends in a crash is the one most
    // wanted, and it holds every record up to the crash.
    FILE* mpFile = nullptr;
    bool mbRecordLost = false;
    char* mpPlaybackBuffer = nullptr;
    size_t mnPlaybackBufferSize = 0;
    const char* mpPlaybackCursor = nullptr;
    const char* mpPlaybackEnd = nullptr;
    uint32_t mnEventCount = 0;
    uint32_t mnTotalLineCount = 0;
    uint64_t mnLastEventTime = 0;
    PlaybackFunction mpPlaybackFunction = nullptr;
    void* mpPlaybackFunctionContext = nullptr;
    GeneralAllocator* mpRecordedAllocator = nullptr;  // not owned
    GeneralAllocator* mpPlaybackAllocator = nullptr;  // owned
    GVMMutex* mpMutex = nullptr;  // guards the file while recording
    alignas(kGVMMutexStorageAlignment) unsigned char mMutexStorage[kGVMMutexStorageSize] = {};
    AddressMap mAddressMap;  // recorded address -> live address
};

}  // namespace Vy::Allocator
