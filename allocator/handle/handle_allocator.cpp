// HandleAllocator: records from the pool, blocks from the general allocator.
#include "allocator/handle/handle_allocator.h"

#include "allocator/general/general_allocator.h"
#include "engine/core/debug/assert.h"

namespace Vy::Allocator {

namespace {
// Reaches the general allocator's protected report function.
struct FailureReporter : GeneralAllocator {
    static constexpr auto kReport = &FailureReporter::AssertionFailure;
};

constexpr int kCompactAll = 3;
}  // namespace

#define HANDLE_CHECK(expr, text) Check((expr), text, __func__, __LINE__)

HandleAllocator::HandleAllocator(GeneralAllocator* generalAllocator, size_t recordsPerCore)
    : mHandlePool(sizeof(HandleInfo), alignof(HandleInfo), kDefaultRecordsPerCore, nullptr, FixedAllocator::kNoCore,
                  &PoolAllocate, &PoolFree, nullptr) {
    Init(generalAllocator, recordsPerCore);
}

HandleAllocator::~HandleAllocator() {
    Shutdown();
    mHandlePool.Shutdown();
}

void* HandleAllocator::PoolAllocate(size_t size, void* context) {
    return static_cast<GeneralAllocator*>(context)->Malloc(size, 0);
}

void HandleAllocator::PoolFree(void* core, void* context) { static_cast<GeneralAllocator*>(context)->Free(core); }

void HandleAllocator::Check(bool ok, const char* expression, const char* function, int line) const {
    if (ok) return;
    if (mpGeneralAllocator) {
        (mpGeneralAllocator->*FailureReporter::kReport)(expression, GeneralAllocator::kGAErrorInternal, nullptr,
                                                         nullptr);
        return;
    }
#if defined(ZQ_DEBUG)
    const AssertFailureInfo info{expression, function, __FILE__, line};
    if (info.Report()) qv::core::debug::BreakIfDebugging();
#else
    (void)expression, (void)function, (void)line;
#endif
}

bool HandleAllocator::Init(GeneralAllocator* generalAllocator, size_t recordsPerCore) {
    if (mpGeneralAllocator) return true;
    if (!generalAllocator) return false;
    mpGeneralAllocator = generalAllocator;
    if (!mpMutex) mpMutex = GVMMutexCreate(mMutexStorage);
    // The pool's first core comes at once; a failure shows later as null handles.
    mHandlePool.Init(0, 0, recordsPerCore ? recordsPerCore : kDefaultRecordsPerCore, nullptr, 0, &PoolAllocate,
                     &PoolFree, generalAllocator);
    return true;
}

void HandleAllocator::DestroyMutex() {
    if (!mpMutex) return;
    GVMMutex* mutex = mpMutex;
    GVMMutexLock(mutex);
    mpMutex = nullptr;
    GVMMutexUnlock(mutex);
    GVMMutexDestroy(mutex);
}

bool HandleAllocator::Shutdown() {
    if (mpGeneralAllocator) DestroyMutex();
    return true;
}

HandleAllocator::Handle HandleAllocator::AttachBlock(void* data, uint32_t bitfield) {
    if (!data) return nullptr;
    HandleInfo* record;
    {
        ScopedMutexLock lock(mpMutex);
        record = static_cast<HandleInfo*>(mHandlePool.Malloc());
    }
    if (!record) {
        mpGeneralAllocator->Free(data);
        return nullptr;
    }
    record->mpData = data;
    record->mBitfield = bitfield;
    return record;
}

HandleAllocator::Handle HandleAllocator::Malloc(size_t size) {
    if (!mpGeneralAllocator) return nullptr;
    return AttachBlock(mpGeneralAllocator->Malloc(size, 0), 0);
}

HandleAllocator::Handle HandleAllocator::MallocAligned(size_t size, size_t alignment, size_t alignmentOffset) {
    if (!mpGeneralAllocator) return nullptr;
    const uint32_t bits = (uint32_t(alignment & 0xFF) << HandleInfo::kAlignmentShift) |
                          (uint32_t(alignmentOffset & 0xFF) << HandleInfo::kAlignmentOffsetShift);
    return AttachBlock(mpGeneralAllocator->MallocAligned(size, alignment, alignmentOffset, 0), bits);
}

HandleAllocator::Handle HandleAllocator::Calloc(size_t count, size_t size) {
    if (!mpGeneralAllocator) return nullptr;
    return AttachBlock(mpGeneralAllocator->Calloc(count, size, 0), 0);
}

bool HandleAllocator::Realloc(Handle pHandleInfo, size_t size) {
    if (!mpGeneralAllocator) return false;
    HANDLE_CHECK(pHandleInfo->LockCount() == 0, "pHandleInfo->mBitfield.mnLockCount == 0");
    HANDLE_CHECK(pHandleInfo->mpData != nullptr, "pHandleInfo->mpData");
    void* moved = mpGeneralAllocator->Realloc(pHandleInfo->mpData, size, 0);
    if (!moved) return false;
    pHandleInfo->mpData = moved;
    return true;
}

void HandleAllocator::Free(Handle pHandleInfo) {
    if (!pHandleInfo || !mpGeneralAllocator) return;
    // Someone still works with the block: freeing it now would leave them a
    // dangling pointer, so the handle stays as it is.
    const bool unlocked = pHandleInfo->LockCount() == 0;
    HANDLE_CHECK(unlocked, "pHandleInfo->mBitfield.mnLockCount == 0");
    if (!unlocked) return;
    HANDLE_CHECK(pHandleInfo->mpData != nullptr, "pHandleInfo->mpData");
    mpGeneralAllocator->Free(pHandleInfo->mpData);
    ScopedMutexLock lock(mpMutex);
    mHandlePool.Free(pHandleInfo);
}

void* HandleAllocator::Lock(Handle pHandleInfo) {
    HANDLE_CHECK((unsigned)pHandleInfo->LockCount() < (unsigned)kMaxLockCount,
                 "(unsigned)pHandleInfo->mBitfield.mnLockCount < (unsigned)kMaxLockCount");
    if (pHandleInfo->LockCount() == 0) CompactHandle(pHandleInfo, kCompactAll);
    pHandleInfo->SetLockCount(pHandleInfo->LockCount() + 1);
    return pHandleInfo->mpData;
}

void HandleAllocator::Unlock(Handle pHandleInfo) {
    HANDLE_CHECK(pHandleInfo->LockCount() > 0, "pHandleInfo->mBitfield.mnLockCount > 0");
    if (pHandleInfo->LockCount() == 0) return;
    pHandleInfo->SetLockCount(pHandleInfo->LockCount() - 1);
    if (pHandleInfo->LockCount() == 0) CompactHandle(pHandleInfo, kCompactAll);
}

bool HandleAllocator::CompactHandle(Handle handle, int) { return handle->LockCount() == 0; }

template <typename Visitor>
HandleInfo* HandleAllocator::FindSlot(Visitor&& visit) const {
    HandleInfo* found = nullptr;
    mHandlePool.ForEachCore([&](const char* first, const char* end) {
        if (found) return;
        for (const char* slot = first; slot + sizeof(HandleInfo) <= end; slot += sizeof(HandleInfo)) {
            auto* record = reinterpret_cast<HandleInfo*>(const_cast<char*>(slot));
            if (visit(record)) {
                found = record;
                return;
            }
        }
    });
    return found;
}

void HandleAllocator::Compact() {
    FindSlot([this](HandleInfo* record) {
        CompactHandle(record, kCompactAll);
        return false;
    });
}

bool HandleAllocator::ValidateHandle(const void* pointer) {
    ScopedMutexLock lock(mpMutex);
    const char* p = static_cast<const char*>(pointer);
    bool valid = false;
    mHandlePool.ForEachCore([&](const char* first, const char* end) {
        if (first <= p && p + sizeof(HandleInfo) <= end) valid = true;
    });
    return valid;
}

HandleAllocator::Handle HandleAllocator::GetHandleFromData(const void* data) {
    if (!data) return nullptr;  // free slots hold null links
    ScopedMutexLock lock(mpMutex);
    return FindSlot([data](HandleInfo* record) { return record->mpData == data; });
}

int32_t HandleAllocator::GetLockCount(Handle handle) { return handle->LockCount(); }

void HandleAllocator::SetOption(int32_t option, int32_t value) {
    if (option != kOptionEnableThreadSafety) return;
    if (!value) {
        DestroyMutex();
        return;
    }
    if (!mpMutex) mpMutex = GVMMutexCreate(mMutexStorage);
    HANDLE_CHECK(mpMutex != NULL, "mpMutex != NULL");
}

}  // namespace Vy::Allocator
