// AllocationRecorder: opening and closing, recording through the allocator's
// hook, and playing records back.
#include "allocator/recorder/allocation_recorder.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "allocator/debug/general_allocator_debug.h"
#include "allocator/platform/gvm_system.h"
#include "allocator/platform/gvm_text.h"

namespace Vy::Allocator {

namespace {
// Limits a record must keep; larger values are taken for a damaged file.
constexpr uint64_t kMinRecordedAddress = 0x10000;
// Together with kMaxRecordedCount this keeps a calloc's product below 2^50, so count times size
// cannot overflow 64 bits.
constexpr uint64_t kMaxRecordedSize = 0x3FFFFFFF;
constexpr uint64_t kMaxRecordedAlignment = 0x10000;
constexpr uint64_t kMaxRecordedCount = 0xFFFFF;
constexpr unsigned char kPlaybackFill = 0xEE;

// Zero passes because null is a legitimate field, for instance the old block of a reallocation
// that starts from nothing.
bool AddressIsPlausible(uint64_t address) { return address == 0 || address >= kMinRecordedAddress; }
uint64_t AsField(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// The allocator playback kinds 3 and 4 use.
GeneralAllocator* CreatePlaybackAllocator(int32_t kind) {
    // Any kind other than the debug one gets the plain allocator. A failed `new` gives null, which
    // callers must expect.
    if (kind == AllocationRecorder::kPlaybackKindGeneralAllocatorDebug)
        return new (std::nothrow) GeneralAllocatorDebug(nullptr, 0, true, false, nullptr, nullptr);
    return new (std::nothrow) GeneralAllocator(nullptr, 0, true, false, nullptr, nullptr);
}
using Request = AllocationRecorder::PlaybackRequest::Request;

// The C runtime's heap; alignment is not asked for.
__attribute__((noinline)) void* RuntimeAllocate(Request request, size_t size, size_t count, void* live) {
    // Only calloc uses `count`, and only realloc uses `live`. Frees do not come this way but
    // through PlaybackFree.
    switch (request) {
        case Request::kMalloc:
        case Request::kMallocAligned: return malloc(size);
        case Request::kCalloc: return calloc(count, size);
        case Request::kRealloc: return realloc(live, size);
        case Request::kFree: break;
    }
    return nullptr;
}

// Array new: a reallocation gets a new block and deletes the old one without
// copying (played-back blocks hold only fill).
__attribute__((noinline)) void* ArrayNewAllocate(Request request, size_t size, size_t count, void* live) {
    // When the new block cannot be had, `live` is not deleted, so PlayRecord can put it back into
    // the address map under its old address.
    char* block = new (std::nothrow) char[request == Request::kCalloc ? count * size : size];
    if (request == Request::kRealloc && block) delete[] static_cast<char*>(live);
    return block;
}
}  // namespace

AllocationRecorder::AllocationRecorder(Mode mode, const char* fileName, int32_t playbackKind) {
    // Kept even when nothing is opened here. The result of Open is dropped, so a caller that needs
    // it calls Open itself.
    mPlaybackKind = playbackKind;
    if (mode != kModeNone && fileName) Open(mode, fileName, playbackKind);
}

AllocationRecorder::~AllocationRecorder() { Close(); }

bool AllocationRecorder::Open(Mode mode, const char* fileName, int32_t playbackKind) {
    mPlaybackKind = playbackKind;
    // The mutex lives in the recorder's own storage and is made before anything is recorded, since
    // WriteRecord locks it. Close destroys it, and the next Open builds it again.
    if (!mpMutex) mpMutex = GVMMutexCreate(mMutexStorage);
    // One session at a time: a recorder that already has a mode must be closed first.
    if (mMode != kModeNone || (mode != kModeRecord && mode != kModePlayback)) return false;
    // Set before the steps that can fail. After a failed open the mode therefore stays, further
    // calls of Open return false until Close, and PrepareToRecord does not try the file again for
    // each record.
    mMode = mode;
    free(mpFileName);
    mpFileName = strdup(fileName ? fileName : kDefaultFileName);
    if (!mpFileName) return false;
    mpFile = fopen(mpFileName, mode == kModeRecord ? "wb" : "rb");
    if (!mpFile) return false;
    if (mode == kModeRecord) return true;

    // The other playback kinds need no allocator of their own. One that GetPlaybackAllocator has
    // already made is kept, whatever its type.
    if (!mpPlaybackAllocator &&
        (mPlaybackKind == kPlaybackKindGeneralAllocator || mPlaybackKind == kPlaybackKindGeneralAllocatorDebug))
        mpPlaybackAllocator = CreatePlaybackAllocator(mPlaybackKind);
    // Playback works from memory, so the file moves to a local variable and is closed on every
    // path below. After this mpFile is set only while recording.
    FILE* file = mpFile;
    mpFile = nullptr;
    long size = -1;
    // The size is found by seeking to the end, so the file must be seekable; a pipe is refused.
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return false;
    }
    // The extra byte keeps the request above zero, so an empty file also gets a buffer and opens
    // as a playback without events.
    mpPlaybackBuffer = static_cast<char*>(malloc(size_t(size) + 1));
    const bool read = mpPlaybackBuffer && fread(mpPlaybackBuffer, 1, size_t(size), file) == size_t(size);
    fclose(file);
    if (!read) return false;
    mnPlaybackBufferSize = size_t(size);
    mpPlaybackCursor = mpPlaybackBuffer;
    mpPlaybackEnd = mpPlaybackBuffer + size;
    mnTotalLineCount = 0;
    // Counts line ends, so a last line without one is not included.
    for (const char* p = mpPlaybackCursor; p < mpPlaybackEnd; ++p)
        if (*p == '\n') ++mnTotalLineCount;
    return true;
}

bool AllocationRecorder::Close() {
    // The hook goes first, so that this allocator sends no further records while the mutex, the
    // buffers and the file are taken down.
    if (mpRecordedAllocator) SetAllocatorToRecord(mpRecordedAllocator, false);
    // The blocks playback never freed, by their recorded addresses.
    mAddressMap.ForEach([](uintptr_t recorded, uintptr_t) {
        char line[48];
        // Leftover blocks are traced in the form of free records, padded to eight digits: 0x12340
        // gives "f 00012340".
        snprintf(line, sizeof line, "f %08llx\n", static_cast<unsigned long long>(recorded));
        DefaultTraceFunction(line, nullptr);
    });
    // Live blocks of a playback allocator go with it; others are left as they are.
    delete mpPlaybackAllocator;
    mpPlaybackAllocator = nullptr;
    if (mpMutex) {
        GVMMutexDestroy(mpMutex);
        mpMutex = nullptr;
    }
    free(mpFileName);
    mpFileName = nullptr;
    free(mpPlaybackBuffer);
    mpPlaybackBuffer = nullptr;
    mnPlaybackBufferSize = 0;
    mpPlaybackCursor = mpPlaybackEnd = nullptr;
    mnEventCount = mnTotalLineCount = 0;
    mnLastEventTime = 0;
    // From here a new Open is accepted again.
    mMode = kModeNone;
    // The live addresses in the map may point into the playback allocator deleted above, so none
    // may survive into the next session.
    mAddressMap.Clear(true);
    // Taken before the flag is reset for the next session. The result is false when a record was
    // written short or the file could not be closed properly.
    bool whole = !mbRecordLost;
    mbRecordLost = false;
    if (mpFile) {
        // fclose stands first so that it runs even when a record was already lost. It also writes
        // out what is still buffered, so a full disk may show only here.
        whole = fclose(mpFile) == 0 && whole;
        mpFile = nullptr;
    }
    return whole;
}

// One allocator is recorded at a time. Enabling a second one, or disabling one that is not being
// recorded, does nothing; Close detaches the current one through the same call.
void AllocationRecorder::SetAllocatorToRecord(GeneralAllocator* allocator, bool enable) {
    if (enable && !mpRecordedAllocator && allocator) {
        mpRecordedAllocator = allocator;
        allocator->SetHookFunction(&RecordHookFunction, this);
    } else if (!enable && allocator && allocator == mpRecordedAllocator) {
        allocator->SetHookFunction(nullptr, nullptr);
        mpRecordedAllocator = nullptr;
    }
}

// Turns the allocator's hook calls into records. `context` is the recorder that
// SetAllocatorToRecord passed along with the hook, so it must stay alive until the hook is
// removed.
void AllocationRecorder::RecordHookFunction(const GeneralAllocator::HookInfo* info, void* context) {
    AllocationRecorder* recorder = static_cast<AllocationRecorder*>(context);
    // Calls marked as entry are dropped, so an operation is not recorded twice and an allocation
    // is recorded with its resulting address.
    if (!recorder || info->mbEntry) return;
    if (info->mHookType == GeneralAllocator::kHookTypeMalloc) {
        switch (info->mAllocationKind) {
            case GeneralAllocator::kAllocationKindMalloc:
                // Alignment 0 makes RecordMalloc write the plain 'm' form.
                recorder->RecordMalloc(info->mpDataOutput, info->mnRequestedSize, 0, 0, info->mnAllocationFlags);
                break;
            case GeneralAllocator::kAllocationKindCalloc:
                // Here the element size is passed, not the total, because playback multiplies it
                // by the count again.
                recorder->RecordCalloc(info->mpDataOutput, info->mnCountInput, info->mnElementSize,
                                       info->mnAllocationFlags);
                break;
            case GeneralAllocator::kAllocationKindRealloc:
                recorder->RecordRealloc(info->mpDataOutput, info->mpDataInput, info->mnRequestedSize,
                                        info->mnAllocationFlags);
                break;
            case GeneralAllocator::kAllocationKindMallocAligned:
                recorder->RecordMalloc(info->mpDataOutput, info->mnRequestedSize, info->mnAlignment,
                                       info->mnAlignmentOffset, info->mnAllocationFlags);
                break;
            default:
                break;  // aggregates are not recorded
        }
    } else if (info->mHookType == GeneralAllocator::kHookTypeFree) {
        recorder->RecordFree(info->mpDataInput);
    }
}

// Recording without a prior Open starts a session with the default file. In a playback session, or
// when the file could not be opened, the answer is false and nothing is written.
bool AllocationRecorder::PrepareToRecord() {
    if (mMode == kModeNone) Open(kModeRecord, kDefaultFileName, kPlaybackKindGeneralAllocatorDebug);
    return mMode == kModeRecord && mpFile;
}

void AllocationRecorder::WriteRecord(char letter, const uint64_t* fields, size_t fieldCount, uint32_t flags,
                                     char* text) {
    // A caller that passes `text` gets the formatted record even when no file can be written.
    if (!PrepareToRecord() && !text) return;
    char record[kRecordBufferSize];
    const size_t length = FormatRecord(letter, fields, fieldCount, flags, record);
    // `text` must have room for the record and its terminator; kRecordBufferSize characters are
    // enough.
    if (text) memcpy(text, record, length + 1);
    // Formatting is done outside the lock. The lock keeps a record and its counter update together
    // when several threads record at once.
    ScopedMutexLock lock(mpMutex);
    // A short write does not stop the recording; it is remembered and turns the result of Close to
    // false.
    if (mMode == kModeRecord && mpFile && fwrite(record, 1, length, mpFile) != length) mbRecordLost = true;
    // Counts records that went only to `text` as well.
    ++mnEventCount;
    mnLastEventTime = GetTimeInMicroseconds();
}

void AllocationRecorder::RecordMalloc(const void* result, size_t size, size_t alignment, size_t alignmentOffset,
                                      uint32_t flags, char* text) {
    const uint64_t fields[] = {AsField(result), size, alignment, alignmentOffset};
    // The letter fixes the number of fields: alignment 0 gives 'm' with address and size,
    // alignment 16 with offset 0 gives 'a' with three fields, and alignment 16 with offset 8 gives
    // 'o' with all four. An offset without an alignment is not written.
    const char letter = alignment == 0 ? 'm' : alignmentOffset == 0 ? 'a' : 'o';
    WriteRecord(letter, fields, letter == 'm' ? 2 : letter == 'a' ? 3 : 4, flags, text);
}

void AllocationRecorder::RecordCalloc(const void* result, size_t count, size_t size, uint32_t flags, char* text) {
    // Count comes before size; PlayRecord reads them back in this order as f[1] and f[2].
    const uint64_t fields[] = {AsField(result), count, size};
    WriteRecord('c', fields, 3, flags, text);
}

void AllocationRecorder::RecordRealloc(const void* result, const void* incoming, size_t size, uint32_t flags,
                                       char* text) {
    // The new address comes first and the old one second, the order that PlayRecord's 'r' case
    // relies on.
    const uint64_t fields[] = {AsField(result), AsField(incoming), size};
    WriteRecord('r', fields, 3, flags, text);
}

void AllocationRecorder::RecordFree(const void* pointer, char* text) {
    const uint64_t fields[] = {AsField(pointer)};
    WriteRecord('f', fields, 1, 0, text);
}

void AllocationRecorder::SetPlaybackFunction(PlaybackFunction function, void* context) {
    mpPlaybackFunction = function;
    mpPlaybackFunctionContext = context;
}

// Makes the allocator on first use when Open did not. It is then the debug one, whatever
// mPlaybackKind says. Null when it cannot be created; Close deletes it, so callers must not keep
// the pointer beyond that.
GeneralAllocator* AllocationRecorder::GetPlaybackAllocator() {
    if (!mpPlaybackAllocator) mpPlaybackAllocator = CreatePlaybackAllocator(kPlaybackKindGeneralAllocatorDebug);
    return mpPlaybackAllocator;
}

void AllocationRecorder::PrintPlaybackMessage(int flag, const char* text) {
    if (flag == 0) printf("%s\n", text);
}

void AllocationRecorder::Message(const char* format, ...) {
    // The additional 128 characters leave room for the words around a quoted record; anything
    // longer is cut by vsnprintf.
    char text[kRecordBufferSize + 128];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PrintPlaybackMessage(0, text);
}

// Serves one allocating request from the heap that mPlaybackKind selects. PlayRecord takes null
// for a failure. PlaybackFree switches on the same kind, so the kind must not change while blocks
// are live, or they would go back to the wrong heap.
void* AllocationRecorder::PlaybackAllocate(PlaybackRequest::Request request, size_t size, size_t alignment,
                                           size_t offset, size_t count, uint32_t flags, void* live) {
    switch (mPlaybackKind) {
        case kPlaybackKindGeneralAllocator:
        case kPlaybackKindGeneralAllocatorDebug: {
            GeneralAllocator* heap = GetPlaybackAllocator();
            if (!heap) return nullptr;
            switch (request) {
                case PlaybackRequest::kMalloc: return heap->Malloc(size, flags);
                case PlaybackRequest::kMallocAligned: return heap->MallocAligned(size, alignment, offset, flags);
                case PlaybackRequest::kCalloc: return heap->Calloc(count, size, flags);
                case PlaybackRequest::kRealloc: return heap->Realloc(live, size, flags);
                case PlaybackRequest::kFree: break;
            }
            return nullptr;
        }
        case kPlaybackKindMalloc:
            return RuntimeAllocate(request, size, count, live);
        case kPlaybackKindNew:
            return ArrayNewAllocate(request, size, count, live);
        case kPlaybackKindFunction: {
            if (!mpPlaybackFunction) return nullptr;
            // Cleared first, so a playback function that sets no result is seen as a failed
            // allocation and not as a stray pointer.
            PlaybackRequest r = {};
            r.mRequest = request;
            // For calloc the total is the product, so 4 elements of 32 bytes give 128; mnSize
            // below still holds the 32.
            r.mnTotalSize = request == PlaybackRequest::kCalloc ? count * size : size;
            r.mpData = live;
            r.mnCount = count;
            r.mnSize = size;
            r.mnAlignment = alignment;
            r.mnAlignmentOffset = offset;
            r.mnFlags = flags;
            mpPlaybackFunction(&r, mpPlaybackFunctionContext);
            return r.mpResult;
        }
        // Adding 1 keeps the address of event 0 from being null, which would count as a failure.
        // Each such address goes into the map like a real one, so later frees and reallocations
        // are still checked.
        default:
            // A pretend address that is never written to.
            return reinterpret_cast<void*>(uintptr_t(mnEventCount) + 1);
    }
}

void AllocationRecorder::PlaybackFree(void* live) {
    switch (mPlaybackKind) {
        case kPlaybackKindGeneralAllocator:
        case kPlaybackKindGeneralAllocatorDebug:
            if (GeneralAllocator* heap = GetPlaybackAllocator()) heap->Free(live);
            break;
        case kPlaybackKindMalloc:
            free(live);
            break;
        case kPlaybackKindNew:
            delete[] static_cast<char*>(live);
            break;
        case kPlaybackKindFunction:
            // Without a function nothing was allocated for this kind, so there is nothing to free.
            if (mpPlaybackFunction) {
                PlaybackRequest r = {};
                r.mRequest = PlaybackRequest::kFree;
                r.mpData = live;
                mpPlaybackFunction(&r, mpPlaybackFunctionContext);
            }
            break;
        // Pretend addresses have no memory behind them and must not reach a heap.
        default:
            break;
    }
}

// Replays one parsed record. The addresses in a record belong to the recorded process, so
// mAddressMap translates them: allocations insert recorded address to live block, while frees and
// reallocations look the live block up. Damaged or unmatched records are skipped, and playback
// goes on.
void AllocationRecorder::PlayRecord(const ParsedRecord& record) {
    const int textLength = int(record.mnTextLength);
    const char* text = record.mpText;
    const uint64_t* f = record.mFields;
    const size_t n = record.mnFieldsRead;
    // Only blocks from the C runtime, array new or the playback function are filled. The range
    // test depends on these kinds having neighbouring values. Pretend addresses must stay outside
    // it, since writing to them would crash.
    const bool writes = mPlaybackKind >= kPlaybackKindMalloc && mPlaybackKind <= kPlaybackKindFunction;
    const uint32_t event = mnEventCount;

    switch (record.mLetter) {
        case 'm':
        case 'a':
        case 'o':
        case 'c': {
            const char letter = record.mLetter;
            // Fields that must be there, not counting the flags: 'm' has address and size, 'a'
            // adds the alignment, 'o' adds the offset, and 'c' has address, count and size.
            const size_t needed = letter == 'm' ? 2 : letter == 'o' ? 4 : 3;
            // The field count is tested first, so the limits below are applied only to fields that
            // were really read.
            bool sound = n >= needed && AddressIsPlausible(f[0]);
            if (letter == 'c') {
                sound = sound && f[1] <= kMaxRecordedCount && f[2] <= kMaxRecordedSize;
            } else {
                sound = sound && f[1] <= kMaxRecordedSize;
                if (letter != 'm') sound = sound && f[2] <= kMaxRecordedAlignment;
                if (letter == 'o') sound = sound && f[3] <= kMaxRecordedAlignment;
            }
            if (!sound) {
                if (letter == 'c') {
                    Message("Bad record (event #%u): %.*s", event, textLength, text);
                } else {
                    Message("Bad record (event #%u): %.*s.", event, textLength, text);
                }
                return;
            }
            const size_t flagIndex = letter == 'm' ? 2 : letter == 'o' ? 4 : 3;
            // The flags follow the required fields and may be missing: an 'm' record with two
            // fields plays with flags 0, one with three takes them from f[2].
            const uint32_t flags = n > flagIndex ? uint32_t(f[flagIndex]) : 0;
            void* result;
            size_t filled;
            if (letter == 'c') {
                result = PlaybackAllocate(PlaybackRequest::kCalloc, f[2], 0, 0, f[1], flags, nullptr);
                // The fill must cover all elements: count 4 and size 32 fill 128 bytes.
                filled = size_t(f[1] * f[2]);
            } else if (letter == 'm') {
                result = PlaybackAllocate(PlaybackRequest::kMalloc, f[1], 0, 0, 0, flags, nullptr);
                filled = f[1];
            } else {
                result = PlaybackAllocate(PlaybackRequest::kMallocAligned, f[1], f[2], letter == 'o' ? f[3] : 0, 0,
                                          flags, nullptr);
                filled = f[1];
            }
            if (result) {
                if (writes) memset(result, kPlaybackFill, filled);
                // The key is the address from the recording and the value the block of this run.
                mAddressMap.Insert(uintptr_t(f[0]), reinterpret_cast<uintptr_t>(result));
            } else if (letter == 'm') {
                Message("Failure of Malloc(%llu) (event #%u).", (unsigned long long)f[1], event);
            } else if (letter == 'a') {
                Message("Failure of MallocAligned(%llu, %llu) (event #%u).", (unsigned long long)f[1],
                        (unsigned long long)f[2], event);
            } else if (letter == 'o') {
                Message("Failure of MallocAligned(%llu, %llu, %llu) (event #%u).", (unsigned long long)f[1],
                        (unsigned long long)f[2], (unsigned long long)f[3], event);
            } else {
                Message("Failure of Calloc(%llu) (event #%u).", (unsigned long long)f[2], event);
            }
            return;
        }
        case 'f': {
            // Freeing null is a valid event with no effect. PlaybackNextEvent passes on only
            // records with at least one field, so f[0] has been read.
            if (f[0] == 0) return;
            if (!AddressIsPlausible(f[0])) {
                Message("Bad record (event #%u): %.*s", event, textLength, text);
                return;
            }
            uintptr_t live;
            // The block's allocation may have been skipped or have failed in this run, or happened
            // before recording began, so an unknown address is reported and not passed to a heap.
            if (!mAddressMap.Find(uintptr_t(f[0]), &live)) {
                Message("Pointer not found for Free: 0x%llx (event #%u).", (unsigned long long)f[0], event);
                return;
            }
            // The entry must go, because the recorded process may get the same address again for a
            // later allocation.
            mAddressMap.Remove(uintptr_t(f[0]));
            PlaybackFree(reinterpret_cast<void*>(live));
            return;
        }
        case 'r': {
            if (n < 3 || !AddressIsPlausible(f[0]) || !AddressIsPlausible(f[1]) || f[2] > kMaxRecordedSize) return;
            const uint32_t flags = n > 3 ? uint32_t(f[3]) : 0;
            uintptr_t live = 0;
            // A null old address makes this a plain allocation, with `live` left at 0.
            if (f[1] != 0) {
                if (!mAddressMap.Find(uintptr_t(f[1]), &live)) {
                    Message("Bad record (event #%u): %.*s", event, textLength, text);
                    return;
                }
                // Removed before the new entry goes in. When the recorded block stayed in place,
                // f[0] equals f[1], and a later removal would take away the new entry.
                mAddressMap.Remove(uintptr_t(f[1]));
            }
            void* result = PlaybackAllocate(PlaybackRequest::kRealloc, f[2], 0, 0, 0, flags, reinterpret_cast<void*>(live));
            if (result) {
                if (writes) memset(result, kPlaybackFill, f[2]);
                mAddressMap.Insert(uintptr_t(f[0]), reinterpret_cast<uintptr_t>(result));
            } else {
                // Size 0 is the exception below: a null result then counts as the old block having
                // been freed, so its address is not put back and no later record can free it
                // twice.
                Message("Failure of Realloc(0x%llx, %llu) (event #%u).", (unsigned long long)live,
                        (unsigned long long)f[2], event);
                // A failed reallocation leaves the old block in place, and the
                // recording frees it later by its old address.
                if (live && f[2] != 0) mAddressMap.Insert(uintptr_t(f[1]), live);
            }
            return;
        }
        default:
            return;
    }
}

// Plays the next usable record and returns true, or returns false at the end of the buffer. Lines
// without a known letter or without any field are passed over in the same call and do not count as
// events.
bool AllocationRecorder::PlaybackNextEvent() {
    if (mMode != kModePlayback) return false;
    while (mpPlaybackCursor && mpPlaybackCursor < mpPlaybackEnd) {
        ParsedRecord record;
        mpPlaybackCursor = ParseRecord(mpPlaybackCursor, mpPlaybackEnd, &record);
        if (!record.mpText) return false;  // only line ends were left
        if (!record.mbKnownLetter) {
            Message("Bad record (event #%u): %.*s", mnEventCount, int(record.mnTextLength), record.mpText);
            continue;
        }
        // An empty record stops this call without counting an event.
        if (record.mbEmpty) return false;
        if (record.mnFieldsRead == 0) continue;
        PlayRecord(record);
        // Counted even when PlayRecord refused the record or the allocation failed. PlayRecord
        // runs before the increment, so the event numbers in its messages start at 0.
        ++mnEventCount;
        mnLastEventTime = GetTimeInMicroseconds();
        return true;
    }
    return false;
}

void AllocationRecorder::PlaybackEvents(uint32_t count) {
    // Stops early at the first call that plays nothing, so a `count` larger than the recording is
    // harmless.
    for (uint32_t i = 0; i < count && PlaybackNextEvent(); ++i) {
    }
}

}  // namespace Vy::Allocator
