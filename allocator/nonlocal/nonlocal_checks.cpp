// NonLocalAllocator: heap validation, address queries and block reports.
#include <cstring>

#include "allocator/general/general_allocator.h"
#include "allocator/nonlocal/nonlocal_allocator.h"

namespace Vy::Allocator {

// Builds the report in a stack buffer: the message, a newline, then DescribeNode's text in
// whatever room is left. VerifyFreeFill's 42-character message leaves 767 - 42 - 1 = 724 bytes for
// the description. The node is passed to Fail both as the data and as the extra pointer.
void NonLocalAllocator::ReportFillFailure(const Node* node, const char* message) {
    constexpr size_t kTextSize = 767;
    const size_t length = strlen(message);
    // The message and its newline must leave at least one byte for DescribeNode. A length of 765
    // still passes with one byte left, while 766 is reported as an internal error and the fill
    // failure text is never built.
    if (length + 1 >= kTextSize) {
        Fail("(nMessageLength + 1) < nStringLength", GeneralAllocator::kGAErrorInternal, node, node);
        return;
    }
    char text[kTextSize];
    memcpy(text, message, length);
    text[length] = '\n';
    DescribeNode(node, text + length + 1, kTextSize - length - 1, true);
    Fail(text, GeneralAllocator::kGAErrorCorruptedFill, node, node);
}

// Passes when no verify function is installed. Otherwise the whole node is compared with the free
// fill, so the cost grows with the size of the free block.
bool NonLocalAllocator::VerifyFreeFill(const Node* node) {
    if (!mpVerifyFunction || mpVerifyFunction(node->mpAddress, node->Size(), kFillFree)) return true;
    ReportFillFailure(node, "NonLocalAllocator::VerifyFreeFill failure.");
    return false;
}

bool NonLocalAllocator::VerifyGuardFill(const Node* node) {
    // Guard bytes and leading space are only written with fills on.
    if (!mpVerifyFunction || !mbFillEnabled || !node->mpData) return true;
    // At most this many bytes are compared at each end, which keeps the check cheap for large
    // guards. With a 4096-byte guard only its first 64 bytes are read, the ones closest to the
    // user data, where an overrun lands first.
    constexpr size_t kCheckLimit = 64;
    // The guard size comes from the node's debug record, not from the current guard settings, so
    // blocks made before a SetGuardSize call are still checked at their own size. Without such a
    // record it is 0 and the guard range is empty.
    const size_t guard = GuardSizeOf(node);
    const size_t lead = size_t(static_cast<const char*>(node->mpData) - node->mpAddress);
    const char* guardStart = node->mpAddress + node->Size() - guard;
    if (mpVerifyFunction(node->mpAddress, lead < kCheckLimit ? lead : kCheckLimit, kFillGuard) &&
        mpVerifyFunction(guardStart, guard < kCheckLimit ? guard : kCheckLimit, kFillGuard))
        return true;
    ReportFillFailure(node, "NonLocalAllocator::VerifyGuardFill failure.");
    return false;
}

// Checks one core and returns the number of failures, going on after a failure wherever the links
// can still be followed. Levels above 1 add the two searches whose cost grows with the heap:
// overlap against the other cores and a bin lookup for each free node.
int NonLocalAllocator::CheckCore(CoreHeader* core, int level) {
    int errors = 0;
    // Counts and reports a failure, then hands the result back so that callers can stop the walk
    // when a later step depends on the tested condition.
    auto check = [&](bool ok, int32_t errorId, const void* data, const void* extra) {
        if (ok) return true;
        ++errors;
        Fail("false", errorId, data, extra);
        return false;
    };
    const char* start = reinterpret_cast<const char*>(core);
    const char* end = start + core->mnSize;
    if (level > 1) {
        // Two ranges are disjoint when one ends at or before the start of the other, so cores that
        // touch are accepted. ValidateHeap runs this for each core, so an overlapping pair is
        // counted once from each side.
        for (CoreHeader* other = mCoreListHead.mpNext; other != &mCoreListHead; other = other->mpNext) {
            const char* otherStart = reinterpret_cast<const char*>(other);
            if (other != core)
                check(otherStart + other->mnSize <= start || end <= otherStart,
                      GeneralAllocator::kGAErrorInvalidCoreBlock, core, other);
        }
    }
    const Node* sentinel = &core->mSentinel;
    check(sentinel->mpHigher->mpAddress > start, GeneralAllocator::kGAErrorCorruptedHeap, sentinel->mpHigher, core);
    // The sentinel closes the ring, so its lower neighbour is the last node and must end exactly
    // where the core ends. A core at 0x10000 of size 0x10000 needs a last node ending at 0x20000.
    check(sentinel->mpLower->mpAddress + sentinel->mpLower->Size() == end, GeneralAllocator::kGAErrorCorruptedHeap,
          sentinel->mpLower, core);
    const char* expected = nullptr;
    for (const Node* node = sentinel->mpHigher; node != sentinel; node = node->mpHigher) {
        // A broken ring or a node outside the core ends the walk.
        if (!check(node->mpHigher->mpLower == node, GeneralAllocator::kGAErrorCorruptedHeap, node, core)) break;
        // Nodes must tile the core without gaps or overlaps: a node at 0x11000 of size 0x2000 must
        // be followed by one at 0x13000. The first node has no predecessor, so expected is still
        // null and the test is skipped.
        if (expected) check(node->mpAddress == expected, GeneralAllocator::kGAErrorCorruptedHeap, node, core);
        if (!check(start < node->mpAddress && node->mpAddress + node->Size() <= end,
                   GeneralAllocator::kGAErrorCorruptedHeap, node, core))
            break;
        expected = node->mpAddress + node->Size();
        if (node->IsAllocated()) {
            // The two fill checks call Fail themselves, so only the count is raised here. Going
            // through check would report the same damage twice.
            if (!VerifyGuardFill(node)) ++errors;
            char* begin;
            char* lengthWord;
            if (node->mpDebugData)
                check(DebugBlockBounds(node, &begin, &lengthWord, false), GeneralAllocator::kGAErrorCorruptedHeap,
                      node, core);
            continue;
        }
        if (!VerifyFreeFill(node)) ++errors;
        check(!node->mpDebugData, GeneralAllocator::kGAErrorInternal, node, core);
        // Two free neighbours should have been merged, so a free node must have allocated nodes on
        // both sides. The sentinel has to count as allocated, or a free node at either end of the
        // core would fail.
        check(node->mpLower->IsAllocated() && node->mpHigher->IsAllocated(), GeneralAllocator::kGAErrorInternal, node,
              core);
        if (level > 1) {
            bool found = false;
            for (const Node* binned = mBins[GetBinIndex(node->Size())].mpNextInBin; binned && !found;
                 binned = binned->mpNextInBin)
                found = binned == node;
            check(found, GeneralAllocator::kGAErrorCorruptedHeap, node, core);
        }
    }
    return errors;
}

int NonLocalAllocator::CheckBins() {
    int errors = 0;
    auto check = [&](bool ok, int32_t errorId, const void* node) {
        if (ok) return;
        ++errors;
        Fail("false", errorId, node, node);
    };
    for (unsigned bin = 0; bin < kBinCount; ++bin) {
        size_t previousSize = 0;
        for (const Node* node = mBins[bin].mpNextInBin; node; node = node->mpNextInBin) {
            const CoreHeader* core = FindCore(node->mpAddress);
            // The node's last byte, not its end, is looked up, because the end address may already
            // belong to another core. The size is tested first so that a zero size never reaches
            // the subtraction.
            check(core && node->Size() && FindCore(node->mpAddress + node->Size() - 1) == core,
                  GeneralAllocator::kGAErrorChunkOutsideHeap, node);
            check(!node->IsAllocated(), GeneralAllocator::kGAErrorCorruptedHeap, node);
            check(GetBinIndex(node->Size()) == bin, GeneralAllocator::kGAErrorInternal, node);
            // Bins are kept in ascending size order and equal sizes are allowed. Code that inserts
            // into a bin must preserve this.
            check(node->Size() >= previousSize, GeneralAllocator::kGAErrorInternal, node);
            previousSize = node->Size();
        }
    }
    return errors;
}

bool NonLocalAllocator::ValidateHeap(int level) {
    ScopedMutexLock lock(mpMutex);
    // Fail and the verify function can run outside code while the walk is in progress. A nested
    // call that gets here reports success without checking, which stops the recursion.
    if (mbValidating) return true;
    mbValidating = true;
    int errors = 0;
    for (CoreHeader* core = OldestCore(); core != &mCoreListHead; core = core->mpPrev) errors += CheckCore(core, level);
    if (level > 1) errors += CheckBins();
    mbValidating = false;
    return errors == 0;
}

// Answers from the cheapest test to the dearest: an exact data pointer by hash, then core
// membership, then a walk over the core's nodes. An inner address yields the data pointer of its
// node: with a node at 0x1000 of size 0x2000 and data at 0x1040, 0x1800 gives 0x1040.
const void* NonLocalAllocator::ValidateAddress(const void* address, int addressType) {
    ScopedMutexLock lock(mpMutex);
    if (HashFind(address)) return address;
    if (addressType == kAddressTypeExact) return nullptr;
    CoreHeader* core = FindCore(address);
    if (!core) return nullptr;
    if (addressType == kAddressTypeAny) return address;
    const char* p = static_cast<const char*>(address);
    for (const Node* node = core->mSentinel.mpHigher; node != &core->mSentinel; node = node->mpHigher)
        if (node->mpAddress <= p && p < node->mpAddress + node->Size()) return node->mpData;
    return nullptr;
}

// Takes the lock and keeps it until ReportEnd, so the heap cannot change under the iteration and
// each call needs its matching ReportEnd. The caller owns the storage.
NonLocalAllocator::ReportContext* NonLocalAllocator::ReportBegin(ReportContext* storage, uint32_t reportFlags) {
    Lock(true);
    *storage = ReportContext{reportFlags, OldestCore(), nullptr, {}};
    return storage;
}

const NonLocalAllocator::BlockInfo* NonLocalAllocator::ReportNext(ReportContext* context, uint32_t reportFlags) {
    // A kind is reported only if both ReportBegin and this call ask for it. Flags given here can
    // narrow the report but not widen it.
    const uint32_t kinds = reportFlags & context->mnReportFlags & (kReportFlagAllocated | kReportFlagFree);
    while (context->mpCore != &mCoreListHead) {
        CoreHeader* core = context->mpCore;
        Node* node = context->mpNode ? context->mpNode->mpHigher : core->mSentinel.mpHigher;
        if (core->mnSize == 0 || node == &core->mSentinel) {
            context->mpCore = core->mpPrev;
            context->mpNode = nullptr;
            continue;
        }
        // The position is saved before the filter, so the next pass moves on from a skipped node.
        // It is read again on the next call, so the node last reported must still be linked then.
        context->mpNode = node;
        const uint32_t kind = node->IsAllocated() ? kReportFlagAllocated : kReportFlagFree;
        if (!(kinds & kind)) continue;
        const size_t leading = node->mpData ? size_t(static_cast<char*>(node->mpData) - node->mpAddress) : 0;
        // The result lives in the context and is overwritten by the next call. Its last size runs
        // from the data pointer to the end of the node, guard included: 8192 bytes with data 64
        // bytes in gives 8128.
        context->mBlockInfo = BlockInfo{reinterpret_cast<char*>(core) + kCoreDataOffset,
                                        node,
                                        node->Size(),
                                        node->mpData,
                                        node->Size() - leading,
                                        uint8_t(node->IsAllocated() ? kBlockTypeAllocated : kBlockTypeFree)};
        return &context->mBlockInfo;
    }
    return nullptr;
}

void NonLocalAllocator::ReportEnd(ReportContext*) { Lock(false); }

// Returns the callback's last answer, or true when no block matched. A false answer ends the loop
// but still passes through ReportEnd, which must run to release the lock.
bool NonLocalAllocator::ReportHeap(ReportFunction function, void* context, uint32_t reportFlags) {
    if (!function) return false;
    ReportContext report;
    ReportBegin(&report, reportFlags);
    bool answer = true;
    while (const BlockInfo* info = ReportNext(&report, reportFlags)) {
        answer = function(info, context);
        if (!answer) break;
    }
    ReportEnd(&report);
    return answer;
}

}  // namespace Vy::Allocator
