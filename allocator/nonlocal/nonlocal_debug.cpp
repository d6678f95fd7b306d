// NonLocalAllocator: per-allocation debug data. Every record of a block goes
// to one separate debug block from the node functions, so nothing of it lands
// in the managed memory; the guard bytes are the block's last bytes there.
#include <cstring>

#include "allocator/debug/debug_metrics.h"
#include "allocator/debug/debug_records.h"
#include "allocator/general/general_allocator.h"
#include "allocator/nonlocal/nonlocal_allocator.h"
#include "allocator/platform/call_stack.h"
#include "allocator/platform/gvm_system.h"

namespace Vy::Allocator {

namespace {
using DebugRecords::kRecordHeader;
using DebugRecords::kWordBytes;
using DebugRecords::ReadWord;
using DebugRecords::WriteWord;
using Debug = GeneralAllocatorDebug;
}  // namespace

// Clamps the ratio to 0 through 8 and lowers the minimum to the maximum if they cross, so
// GetGuardSize can rely on an ordered range. A zero ratio or maximum clears the guard bit in the
// default flags, and a later call with larger values does not set it again.
void NonLocalAllocator::SetGuardSize(float ratio, uint32_t minimum, uint32_t maximum) {
    ScopedMutexLock lock(mpMutex);
    mfGuardRatio = ratio < 0.0f ? 0.0f : ratio > 8.0f ? 8.0f : ratio;
    if (maximum < minimum) minimum = maximum;
    mnGuardMinimum = minimum;
    mnGuardMaximum = maximum;
    if (mfGuardRatio == 0.0f || maximum == 0) mnDefaultDebugDataFlags &= ~(1u << Debug::kDebugDataIdGuard);
}

// Scales the user size by the ratio, then applies the minimum and the maximum. With ratio 0.25,
// minimum 32 and maximum 4096, a size of 100 gives 25 and is raised to 32, while 100000 gives
// 25000 and is cut to 4096. Without the guard bit in the default flags the result is 0.
size_t NonLocalAllocator::GetGuardSize(size_t size) const {
    if (!(mnDefaultDebugDataFlags & (1u << Debug::kDebugDataIdGuard))) return 0;
    size_t guard = size_t(double(size) * double(mfGuardRatio));
    if (guard < mnGuardMinimum) guard = mnGuardMinimum;
    if (guard > mnGuardMaximum) guard = mnGuardMaximum;
    return guard;
}

// First half of building a debug block: it fixes the size of each record and the total, and
// MakeDebugBlock then allocates and fills from this plan. The plan is one shared member, so
// another allocation must not plan in between, and the pending name, file and group must stay
// unchanged until the block is made.
void NonLocalAllocator::PlanDebugData(size_t size, uint32_t flags, size_t alignment, size_t alignmentOffset) {
    DebugDataPlan& plan = mDebugDataInfo;
    const uint32_t wanted = mnDefaultDebugDataFlags | mnNextDebugDataFlags;
    auto has = [wanted](uint32_t id) { return (wanted & (1u << id)) != 0; };
    // The two words are the block length at the front and the record length at the back. They are
    // counted even when no record follows, which is how MakeDebugBlock recognises an empty plan.
    plan.mnTotal = 2 * kWordBytes;
    plan.mnUserSize = size;
    plan.mnAllocationFlags = flags;
    plan.mnAlignment = alignment;
    plan.mnAlignmentOffset = alignmentOffset;
    plan.mnCallStackCount = 0;
    plan.mnGuardSize = GetGuardSize(size);
    for (uint32_t id = 0; id < kDebugDataIdCount; ++id) {
        size_t n = 0;
        switch (id) {
            case Debug::kDebugDataIdAllocator: n = has(id) ? sizeof(NonLocalAllocator*) : 0; break;
            case Debug::kDebugDataIdSize: n = has(id) ? sizeof(plan.mnUserSize) : 0; break;
            // Zero allocation flags get no record, so a missing field can also mean that the flags
            // were zero.
            case Debug::kDebugDataIdFlags: n = has(id) && flags ? sizeof(plan.mnAllocationFlags) : 0; break;
            case Debug::kDebugDataIdAlignment:
                // The offset is stored only when it is not zero. MakeDebugBlock copies this many
                // bytes from an array of alignment and offset, so the shorter size takes just the
                // alignment.
                n = has(id) ? (alignmentOffset ? 2 * sizeof(size_t) : sizeof(size_t)) : 0;
                break;
            // Name and place depend on whether a pending value is set, not on the wanted flags.
            // The extra byte holds the string's terminator.
            case Debug::kDebugDataIdName: n = mpNextAllocationName ? strlen(mpNextAllocationName) + 1 : 0; break;
            case Debug::kDebugDataIdPlace: n = mpNextAllocationFile ? sizeof(FileLineInfo) : 0; break;
            case Debug::kDebugDataIdCallStack:
                if (has(id)) {
                    // The stack is captured here because its depth decides the record size. An
                    // empty capture gives size 0 and so no record.
                    plan.mnCallStackCount = GetCallStack(plan.mCallStack, kCallStackCapacity);
                    n = plan.mnCallStackCount * sizeof(void*);
                }
                break;
            case Debug::kDebugDataIdZero: n = has(id) ? sizeof(uint32_t) : 0; break;
            case Debug::kDebugDataIdAllocationCount: n = has(id) ? sizeof(mnAllocationCountHistorical) : 0; break;
            case Debug::kDebugDataIdTime: n = has(id) ? sizeof(uint32_t) : 0; break;
            case Debug::kDebugDataIdGuard: n = has(id) ? sizeof(uint32_t) : 0; break;
            case Debug::kDebugDataIdOverhead: n = has(id) ? sizeof(size_t) : 0; break;
            case Debug::kDebugDataIdGroupId: n = has(id) ? sizeof(mnCurrentGroupId) : 0; break;
            default: break;
        }
        plan.mnRecordDataSize[id] = n;
        // Each record present costs its data plus one header. A plan with only a 4-byte guard
        // record and an 8-byte size record totals 12 bytes, two headers and the two length words.
        if (n) plan.mnTotal += n + kRecordHeader;
    }
}

// Second half: turns the plan into a block from the node functions and attaches it to the node. On
// failure the node keeps a null debug pointer, which the readers here treat as having no debug
// data.
void NonLocalAllocator::MakeDebugBlock(Node* node) {
    const DebugDataPlan& plan = mDebugDataInfo;
    node->mpDebugData = nullptr;
    if (plan.mnTotal <= 2 * kWordBytes) return;  // no field asked for: no block
    // The length is stored through WriteWord and read back later to find the end of the block and
    // to free it, so a total above 65535 is refused instead of being stored.
    if (plan.mnTotal > 0xFFFF) {
        Fail("pNode->mpDebugData != NULL", GeneralAllocator::kGAErrorTraceMemoryExhaustion, node->mpData, node);
        return;
    }
    char* block = mpNodeAllocate ? static_cast<char*>(mpNodeAllocate(this, plan.mnTotal, mpNodeContext)) : nullptr;
    if (!block) {
        Fail("pNode->mpDebugData != NULL", GeneralAllocator::kGAErrorTraceMemoryExhaustion, node->mpData, node);
        return;
    }
    WriteWord(block, plan.mnTotal);
    char* lengthWord = block + plan.mnTotal - kWordBytes;
    // A record length of zero marks the block as holding no records yet. It has to be written
    // before the first Add, because the memory comes straight from the node function.
    WriteWord(lengthWord, 0);
    node->mpDebugData = block;

    const NonLocalAllocator* self = this;
    const FileLineInfo place = {mpNextAllocationFile, mnNextAllocationLine};
    const size_t alignment[2] = {plan.mnAlignment, plan.mnAlignmentOffset};
    const uint32_t zero = 0;
    const uint32_t now = GetTimeInSeconds();
    const uint32_t guard = uint32_t(plan.mnGuardSize);
    // What the block costs beyond its own memory: the debug block together with its node.
    // UpdateMetrics uses the same sum.
    const size_t overhead = plan.mnTotal + sizeof(Node);
    for (uint32_t id = 1; id < kDebugDataIdCount; ++id) {
        const size_t n = plan.mnRecordDataSize[id];
        if (!n) continue;
        const void* source = nullptr;
        // The width is what the source really provides and starts out equal to the planned size.
        // Only cases that can compare it with the plan set it again.
        size_t width = n;
        const char* expression = nullptr;
        switch (id) {
            case Debug::kDebugDataIdAllocator:
                source = &self, width = sizeof self;
                expression = "pInfo->mnRecordDataSize == sizeof(NonLocalAllocator*)";
                break;
            case Debug::kDebugDataIdSize: source = &plan.mnUserSize, width = sizeof plan.mnUserSize; break;
            case Debug::kDebugDataIdFlags:
                source = &plan.mnAllocationFlags, width = sizeof plan.mnAllocationFlags;
                break;
            case Debug::kDebugDataIdAlignment: source = alignment; break;
            case Debug::kDebugDataIdName:
                source = mpNextAllocationName;
                // The name is measured again, since the copy below reads the planned number of
                // bytes from it. If the pending name changed after planning, the sizes differ and
                // the record is left out.
                width = mpNextAllocationName ? strlen(mpNextAllocationName) + 1 : 0;
                expression = "pInfo->mnRecordDataSize == (strlen(mDebugDataInfo.mpNextAllocationName) + 1)";
                break;
            case Debug::kDebugDataIdPlace: source = &place; break;
            case Debug::kDebugDataIdCallStack: source = plan.mCallStack; break;
            case Debug::kDebugDataIdZero: source = &zero; break;
            case Debug::kDebugDataIdAllocationCount: source = &mnAllocationCountHistorical; break;
            case Debug::kDebugDataIdTime: source = &now; break;
            case Debug::kDebugDataIdGuard: source = &guard; break;
            case Debug::kDebugDataIdOverhead: source = &overhead; break;
            case Debug::kDebugDataIdGroupId: source = &mnCurrentGroupId; break;
            default: break;
        }
        if (width != n) {
            if (expression) Fail(expression, GeneralAllocator::kGAErrorInternal, node->mpData, node);
            continue;
        }
        DebugRecords::Add(block + kWordBytes, lengthWord, id, source, n);
    }
}

void NonLocalAllocator::ReleaseDebugBlock(Node* node) {
    // The node function needs the size at release, and the block's first word is where it is kept,
    // so it is read before the block goes. The pointer is cleared even when no free function is
    // set.
    if (node->mpDebugData && mpNodeFree)
        mpNodeFree(this, node->mpDebugData, ReadWord(static_cast<const char*>(node->mpDebugData)), mpNodeContext);
    node->mpDebugData = nullptr;
}

// Gives the limits between which records may lie, from just after the first word to the trailing
// length word. Both outputs are set only once the length can hold the two words, so callers must
// not use them after a false result. The report argument decides whether records that do not fit
// raise a failure; CheckCore passes false because it reports the problem itself.
bool NonLocalAllocator::DebugBlockBounds(const Node* node, char** begin, char** lengthWord, bool report) const {
    char* block = static_cast<char*>(node->mpDebugData);
    if (!block) return false;
    const size_t length = ReadWord(block);
    if (length < 2 * kWordBytes) return false;
    *begin = block + kWordBytes;
    *lengthWord = block + length - kWordBytes;
    if (DebugRecords::RecordsFit(*begin, *lengthWord)) return true;
    if (report)
        Fail("(int)(nDebugDataSize + sizeof(DebugDataLengthType)) <= (int)nDebugBlockLength",
             GeneralAllocator::kGAErrorCorruptedChunk, node->mpData, block);
    return false;
}

// Reads back the guard size stored at allocation. A missing block, a missing record or a record of
// the wrong size all give 0, which callers handle as having no guard.
size_t NonLocalAllocator::GuardSizeOf(const Node* node) const {
    char* begin;
    char* lengthWord;
    if (!DebugBlockBounds(node, &begin, &lengthWord, false)) return 0;
    size_t n = 0;
    const char* field = DebugRecords::Find(lengthWord, Debug::kDebugDataIdGuard, &n);
    if (!field || n != sizeof(uint32_t)) return 0;
    uint32_t guard;
    // Copied bytewise because a field inside the packed records need not be aligned for a 32-bit
    // read.
    memcpy(&guard, field, sizeof guard);
    return guard;
}

size_t NonLocalAllocator::GetDebugDataBlock(const void* data, const void** start) {
    if (start) *start = nullptr;
    ScopedMutexLock lock(mpMutex);
    const Node* node = data ? HashFind(data) : nullptr;
    char* begin;
    char* lengthWord;
    if (!node || !DebugBlockBounds(node, &begin, &lengthWord, true)) return 0;
    // Records end at the trailing length word, which holds their combined size, so stepping back
    // by that amount gives the start of the used part. The return value is the size of the whole
    // block, not of that part.
    if (start) *start = lengthWord - ReadWord(lengthWord);
    return ReadWord(static_cast<const char*>(node->mpDebugData));
}

// Returns a pointer to the field inside the debug block, so it is good only until that block is
// released. An address that is not the exact data pointer of a block finds nothing.
void* NonLocalAllocator::GetDebugData(const void* data, uint32_t id, void* destination, size_t destinationSize,
                                      size_t* dataSize) {
    if (dataSize) *dataSize = 0;
    ScopedMutexLock lock(mpMutex);
    const Node* node = data ? HashFind(data) : nullptr;
    char* begin;
    char* lengthWord;
    if (!node || !DebugBlockBounds(node, &begin, &lengthWord, true)) return nullptr;
    size_t n = 0;
    char* field = DebugRecords::Find(lengthWord, id, &n);
    if (!field) return nullptr;
    // The copy is cut to the smaller of the two sizes while dataSize still receives the full field
    // size. A 40-byte name with a 16-byte destination copies 16 bytes, without adding a
    // terminator, and reports 40.
    if (destination) memcpy(destination, field, n < destinationSize ? n : destinationSize);
    if (dataSize) *dataSize = n;
    return field;
}

void* NonLocalAllocator::SetDebugData(void* data, uint32_t id, const void* source, size_t size) {
    ScopedMutexLock lock(mpMutex);
    const Node* node = data ? HashFind(data) : nullptr;
    char* begin;
    char* lengthWord;
    if (!node || !DebugBlockBounds(node, &begin, &lengthWord, true)) return nullptr;
    size_t fieldSize = 0;
    if (char* field = DebugRecords::Find(lengthWord, id, &fieldSize)) {
        // An existing field keeps its size, since other records may sit right next to it. Longer
        // data is refused and the old value stays.
        if (size > fieldSize) {
            Fail("dataLength <= nFieldSize", GeneralAllocator::kGAErrorInternal, data, node->mpDebugData);
            return nullptr;
        }
        // A null source leaves the value alone and only returns the field's address. Shorter data
        // is padded with zeros: 5 bytes into an 8-byte field clear the last 3, so nothing of the
        // old value remains.
        if (source) {
            memcpy(field, source, size);
            memset(field + size, 0, fieldSize - size);
        }
        return field;
    }
    return DebugRecords::Add(begin, lengthWord, id, source, size);
}

// Needs the node's data pointer and its debug block. On a free it therefore has to run before
// ReleaseDebugBlock, or the amounts would differ from those added at allocation.
void NonLocalAllocator::UpdateMetrics(const Node* node, bool allocated) {
    // Counted before the metrics test, so the number recorded in debug data keeps advancing while
    // metrics are off.
    if (allocated) ++mnAllocationCountHistorical;
    if (!mbMetricsEnabled) return;
    const size_t block = node->Size();
    const size_t debug = node->mpDebugData ? ReadWord(static_cast<const char*>(node->mpDebugData)) : 0;
    const size_t slack = GuardSizeOf(node) + size_t(static_cast<const char*>(node->mpData) - node->mpAddress);
    // Slack and the remainder always add up to the block size. A 4096-byte node with 64 leading
    // bytes and a 128-byte guard has a slack of 192 and leaves 3904.
    const uint64_t parts[DebugMetrics::kTypeCount - 1] = {debug + sizeof(Node), slack, block - slack};
    DebugMetrics::Apply(mMetrics, block, parts, allocated);
}

NonLocalAllocator::Metrics NonLocalAllocator::GetMetrics(int32_t type) {
    ScopedMutexLock lock(mpMutex);
    return DebugMetrics::Get(mMetrics, type);
}

void NonLocalAllocator::SetHookFunction(HookFunction function, void* context) {
    // Function and context are replaced under one lock, so code that holds the lock never sees a
    // new function with an old context.
    ScopedMutexLock lock(mpMutex);
    mpHookFunction = function;
    mpHookContext = context;
}

// Fills in the shared fields and leaves the rest of the info as the caller set it. The fields are
// written even when no hook is installed.
void NonLocalAllocator::CallHook(HookInfo& info, bool entry, void* output) {
    info.mpAllocator = this;
    info.mbEntry = entry;
    info.mpDataOutput = output;
    if (HookFunction hook = mpHookFunction) hook(&info, mpHookContext);
}

}  // namespace Vy::Allocator
