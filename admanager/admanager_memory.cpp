// The ad manager's allocator and its hand-over to the kit.
#include "admanager/admanager_memory.h"

#include "admanager/admanager_debug.h"
#include "platform/adkit/adkit.h"

namespace AdManager {

namespace {
// For messages only: on a 64-bit platform the upper half of the address is lost.
unsigned Low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

AdManagerMemoryManager::AdManagerMemoryManager() { AdPrint("AdManagerMemoryManager: Constructor."); }
AdManagerMemoryManager::~AdManagerMemoryManager() { AdPrint("AdManagerMemoryManager: Destructor."); }

// Only a null strategy stops the initialisation. The other checks report and go on, so a manager
// with an illegal strategy still counts as initialised, and its allocations then fail in AdMalloc
// with their own report.
void AdManagerMemoryManager::Initialize(const AdMemoryStrategy* strategy) {
    AD_ASSERT_AS(!m_bInitialized, "!m_bInitialized",
                 "AdManagerMemoryManager::Initialize: AdManagerMemoryManager already initialized.");
    if (!AD_ASSERT(strategy != NULL, "%s", kNullObjectMessage)) return;
    AdPrint("AdManagerMemoryManager: Initialize.");
    // The structure is copied but not the memory it points to, so the host must keep the buffer
    // alive while blocks from it are in use. From here on the copy's Buffer fields are the
    // allocation cursor: next unused byte and bytes left.
    m_MemoryStrategy = *strategy;
    if (m_MemoryStrategy.uType == ADMEMORY_BUFFER) {
        AD_ASSERT(m_MemoryStrategy.Buffer.pBuffer != NULL, "%s", kNullObjectMessage);
        if (m_MemoryStrategy.Buffer.uSize == 0)
            AD_FAIL("m_MemoryStrategy.Buffer.uSize >= ADMANAGER_MINIMUM_BUFFER",
                    "AdManagerMemoryManager::Initialize: buffer size of [%u bytes] less than the minimum size of [%u "
                    "bytes]",
                    0u, kAdMinimumBufferSize);
        AdPrint("AdManagerMemoryManager::Initialize: Buffer : [0x%08X][%u Bytes (%u kBytes)]",
                Low32(m_MemoryStrategy.Buffer.pBuffer), static_cast<unsigned>(m_MemoryStrategy.Buffer.uSize),
                static_cast<unsigned>(m_MemoryStrategy.Buffer.uSize / 1024));
    } else if (m_MemoryStrategy.uType == ADMEMORY_FUNCTIONS) {
        AD_ASSERT(m_MemoryStrategy.Functions.pMalloc != NULL, "%s", kNullObjectMessage);
        AD_ASSERT(m_MemoryStrategy.Functions.pFree != NULL, "%s", kNullObjectMessage);
        AdPrint("AdManagerMemoryManager::Initialize: Functions : [Malloc = 0x%08X][Free = 0x%08X]",
                Low32(reinterpret_cast<const void*>(m_MemoryStrategy.Functions.pMalloc)),
                Low32(reinterpret_cast<const void*>(m_MemoryStrategy.Functions.pFree)));
    } else {
        AdPrint("AdManagerMemoryManager::Initialize: Memory Strategy Not Provided!");
        AD_FAIL("false", "AdManagerMemoryManager::Initialize: Illegal memory strategy provided to AdManager.");
    }
    AdPrint("AdManagerMemoryManager::Initialize, using memory strategy type [%s]",
            m_MemoryStrategy.uType == ADMEMORY_BUFFER ? "buffer" : "functions");
    m_bInitialized = true;
}

// Returns null on failure, after a report. In buffer mode it moves the cursor past the padding and
// the block; in function mode it passes the request on to the host together with the caller's file
// and line.
void* AdManagerMemoryManager::AdMalloc(size_t size, const char* file, int line) {
    if (!m_bInitialized) {
        AD_FAIL("m_bInitialized", "AdManagerMemoryManager::AdMalloc: Call Initilize on AdManagerMemoryManager first.");
        return nullptr;
    }
    if (m_MemoryStrategy.uType == ADMEMORY_BUFFER) {
        auto* position = static_cast<uint8_t*>(m_MemoryStrategy.Buffer.pBuffer);
        // Bytes needed to reach the next aligned address. With an alignment of 16 and a position
        // ending in 0x4 this is 12; for an aligned position the inner result is 16, which the
        // outer modulo turns into 0.
        const size_t pad = position == nullptr ? 0
                                               : (kAdAllocationAlignment -
                                                  reinterpret_cast<uintptr_t>(position) % kAdAllocationAlignment) %
                                                     kAdAllocationAlignment;
        const size_t left = m_MemoryStrategy.Buffer.uSize;
        // The pad is compared first, because left - pad would wrap if the pad were larger. The
        // size test is strict, so at least one byte stays over: with 64 bytes left and no pad, a
        // request for 63 succeeds and one for 64 fails.
        if (position == nullptr || pad > left || size >= left - pad) {
            AD_FAIL("uSize < m_MemoryStrategy.Buffer.uSize",
                    "AdManagerMemoryManager::AdMalloc:Not enough room left in buffer [%u bytes] to allocate [%u "
                    "bytes].  Fatal.",
                    static_cast<unsigned>(left), static_cast<unsigned>(size));
            return nullptr;
        }
        uint8_t* block = position + pad;
        m_MemoryStrategy.Buffer.pBuffer = block + size;
        // With 100 bytes left, a pad of 12 and a size of 32, 56 bytes remain.
        m_MemoryStrategy.Buffer.uSize = left - pad - size;
        AdPrint("AdManagerMemoryManager::AdMalloc: Allocated from buffer [%04u bytes at 0x%08X] leaving [%04u bytes "
                "at 0x%08X]",
                static_cast<unsigned>(size), Low32(block), static_cast<unsigned>(m_MemoryStrategy.Buffer.uSize),
                Low32(m_MemoryStrategy.Buffer.pBuffer));
        return block;
    }
    if (m_MemoryStrategy.uType == ADMEMORY_FUNCTIONS) {
        void* block = m_MemoryStrategy.Functions.pMalloc != nullptr ? m_MemoryStrategy.Functions.pMalloc(size, file, line)
                                                                    : nullptr;
        // A failed host allocation is reported but still returned as null, so callers must check
        // the result.
        AD_ASSERT(block != NULL, "%s", kNullObjectMessage);
        AdPrint("AdManagerMemoryManager::AdMalloc: Allocated from functions [%04u bytes at 0x%08X] from file [%s:%d]",
                static_cast<unsigned>(size), Low32(block), file != nullptr ? file : "", line);
        return block;
    }
    AD_FAIL("false", "AdManagerMemoryManager::AdMalloc:Unknown memory strategy.  Cannot allocate [%u bytes] for "
                     "AdManager.  Fatal.",
            static_cast<unsigned>(size));
    return nullptr;
}

// In buffer mode this only prints: the cursor never moves back, so repeated allocating and freeing
// uses the buffer up.
void AdManagerMemoryManager::AdFree(void* block) {
    if (!m_bInitialized) {
        AD_FAIL("m_bInitialized", "AdManagerMemoryManager::AdFree: Call Initilize on AdManagerMemoryManager first.");
        return;
    }
    if (m_MemoryStrategy.uType == ADMEMORY_BUFFER) {
        AdPrint("AdManagerMemoryManager::AdFree: Freeing from buffer [0x%08X]", Low32(block));
    } else if (m_MemoryStrategy.uType == ADMEMORY_FUNCTIONS) {
        AdPrint("AdManagerMemoryManager::AdFree: Freeing from functions [0x%08X]", Low32(block));
        // The block goes to the host's function as it is, null included.
        if (m_MemoryStrategy.Functions.pFree != nullptr) m_MemoryStrategy.Functions.pFree(block);
    } else {
        AD_FAIL("false", "AdManagerMemoryManager::AdFree: Unknown memory strategy.  Cannot free [0x%08X] for AdManager.",
                Low32(block));
    }
}

AdManagerMemoryManagerConcrete& AdManagerMemoryManagerConcrete::GetInstance() {
    static AdManagerMemoryManagerConcrete instance;
    return instance;
}

namespace {
void* KitAllocate(size_t size) { return AdManagerMemoryManagerConcrete::GetInstance().AdMalloc(size, "MASSIVE", 0); }
void KitFree(void* block) { AdManagerMemoryManagerConcrete::GetInstance().AdFree(block); }
}  // namespace

// In buffer mode the kit gets the space behind the blocks already handed out, but this manager's
// cursor does not move. Allocations through AdMalloc therefore have to be finished before this
// call, or they would come from the same bytes the kit was given. With no valid strategy nothing
// is set.
void AdManagerMemoryManagerConcrete::ApplyToKit() {
    if (m_MemoryStrategy.uType == ADMEMORY_BUFFER)
        adkit::SetAllocationBuffer(m_MemoryStrategy.Buffer.pBuffer, m_MemoryStrategy.Buffer.uSize);
    else if (m_MemoryStrategy.uType == ADMEMORY_FUNCTIONS)
        adkit::SetAllocationHooks(&KitAllocate, &KitFree);
}

// Undoes ApplyToKit by the same strategy type. The strategy and m_bInitialized are left as they
// are, so AdMalloc and AdFree keep working for blocks still held outside the kit.
void AdManagerMemoryManagerConcrete::Shutdown() {
    if (m_MemoryStrategy.uType == ADMEMORY_BUFFER) {
        AdPrint("AdManagerMemoryManagerConcrete: Shutdown - Telling Massive to stop using a buffer for all "
                "allocations.");
        adkit::ClearAllocationBuffer();
    } else if (m_MemoryStrategy.uType == ADMEMORY_FUNCTIONS) {
        AdPrint("AdManagerMemoryManagerConcrete: Shutdown.");
        adkit::SetAllocationHooks(nullptr, nullptr);
    } else {
        AdPrint("AdManagerMemoryManagerConcrete::Shutdown: Memory Strategy Not Provided!");
        AD_FAIL("false", "AdManagerMemoryManagerConcrete::Shutdown: Illegal memory strategy provided to AdManager.");
    }
}

}  // namespace AdManager
