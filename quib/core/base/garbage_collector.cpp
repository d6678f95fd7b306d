// The collector's fixed slots, its overflow beyond them and the collection
// pass. A full collector keeps taking objects in an overflow array from the
// persistent strategy, so nothing handed to it is lost or deleted before the
// next collection; the overflow is freed when that collection ends.
#include "quib/core/base/garbage_collector.h"

#include <cstring>
#include <new>

#include "quib/core/base/base.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib {
namespace {

GarbageCollectorConcrete* gInstance = nullptr;
// The strategy the instance came from, which also serves its overflow.
MemoryStrategy* gStrategy = nullptr;

}  // namespace

void GarbageCollector::Create() {
    // A second collector would orphan the first one's objects: keep the first.
    if (!QUIB_CHECK_AS(gInstance == nullptr, "spInstance == NULL", "The Garbage collector has already been created."))
        return;
    MemoryStrategy* strategy = GetPersistentMemoryStrategy();
    if (!QUIB_CHECK(strategy != NULL, kNullObjectMessage)) return;
    void* block = AllocateFrom(strategy, sizeof(GarbageCollectorConcrete), __FILE__, __LINE__, 0);
    if (!QUIB_CHECK(block != NULL, "The Garbage collector could not be allocated.")) return;
    gStrategy = strategy;
    gInstance = new (block) GarbageCollectorConcrete();
}

GarbageCollector* GarbageCollector::GetInstance() { return gInstance; }

void GarbageCollector::Destroy() {
    if (!QUIB_CHECK_AS(gInstance != nullptr, "spInstance != NULL", "The Garbage collector has not been created."))
        return;
    GarbageCollectorConcrete* collector = gInstance;
    collector->~GarbageCollectorConcrete();
    gInstance = nullptr;
    gStrategy->MemoryDeallocate(collector);
    gStrategy = nullptr;
}

GarbageCollectorConcrete::GarbageCollectorConcrete() : m_uThreadId(std::this_thread::get_id()) {}

GarbageCollectorConcrete::~GarbageCollectorConcrete() {
    Collect();
    ReleaseOverflow();
}

Base*& GarbageCollectorConcrete::Slot(uint32_t index) {
    return index < MAXIMUM_NUMBER_OF_ITEMS ? m_aItems[index] : m_pOverflow[index - MAXIMUM_NUMBER_OF_ITEMS];
}

bool GarbageCollectorConcrete::GrowOverflow() {
    MemoryStrategy* strategy = gStrategy;
    if (strategy == nullptr) return false;
    const uint32_t capacity = m_uOverflowCapacity == 0 ? MAXIMUM_NUMBER_OF_ITEMS : m_uOverflowCapacity * 2;
    auto** items = static_cast<Base**>(AllocateFrom(strategy, capacity * sizeof(Base*), __FILE__, __LINE__, 0));
    if (items == nullptr) return false;
    memset(items, 0, capacity * sizeof(Base*));
    if (m_pOverflow != nullptr) {
        memcpy(items, m_pOverflow, m_uOverflowCapacity * sizeof(Base*));
        strategy->MemoryDeallocate(m_pOverflow);
    }
    m_pOverflow = items;
    m_uOverflowCapacity = capacity;
    return true;
}

void GarbageCollectorConcrete::ReleaseOverflow() {
    if (m_pOverflow == nullptr) return;
    gStrategy->MemoryDeallocate(m_pOverflow);
    m_pOverflow = nullptr;
    m_uOverflowCapacity = 0;
}

Base* GarbageCollectorConcrete::AddObject(Base* object) {
    if (!QUIB_CHECK(object != NULL, "Attempting to add a null object to GarbageCollector.")) return object;
    const uint32_t index = m_uIndexToInsertNextItemIn;
    if (index >= MAXIMUM_NUMBER_OF_ITEMS) {
        // During a collection the slots behind the cursor are free already.
        if (GetNumberOfItems() >= MAXIMUM_NUMBER_OF_ITEMS)
            QUIB_FAIL("m_uIndexToInsertNextItemIn < MAXIMUM_NUMBER_OF_ITEMS", "Attempt to add to a full GC.");
        if (object->GetReferenceCount() != 0) return object;
        if (index - MAXIMUM_NUMBER_OF_ITEMS >= m_uOverflowCapacity && !GrowOverflow()) {
            QUIB_FAIL("m_pOverflow != NULL", "The GC overflow could not grow; the object is not collected.");
            return object;
        }
    } else {
        QUIB_CHECK_AS(m_aItems[index] == nullptr, "m_aItems[m_uIndexToInsertNextItemIn] == NULL",
                      "The slot is full, this should not occur.");
    }
    if (object->GetReferenceCount() != 0) return object;

    Slot(index) = object;
    m_uIndexToInsertNextItemIn = index + 1;
    if (GetNumberOfItems() == MAXIMUM_NUMBER_OF_ITEMS)
        QUIB_WARN("m_uIndexToInsertNextItemIn < MAXIMUM_NUMBER_OF_ITEMS",
                  "The garbage can is full, we could call collect at this point.");
    object->SetOwnedByGarbageCollector(true);
    return object;
}

void GarbageCollectorConcrete::RemoveObject(Base* object) {
    if (!QUIB_CHECK(object != NULL, "Attempting to remove a null object to GarbageCollector.")) return;
    for (uint32_t i = m_uCollectCursor; i < m_uIndexToInsertNextItemIn; ++i) {
        Base*& slot = Slot(i);
        if (!QUIB_CHECK(slot != NULL, "GC item list has become corrupted.")) continue;
        if (slot != object) continue;
        const uint32_t last = m_uIndexToInsertNextItemIn - 1;
        slot = Slot(last);
        Slot(last) = nullptr;
        m_uIndexToInsertNextItemIn = last;
        object->SetOwnedByGarbageCollector(false);
        return;
    }
    QUIB_FAIL("false", "Attempting to remove an unknown object from GarbageCollector.");
}

void GarbageCollectorConcrete::Collect() {
    if (m_uCollectCursor != 0) return;  // A destructor asked for a collection during one: the pass covers it.
    if (m_uIndexToInsertNextItemIn > m_uHighwater) {
        m_uHighwater = m_uIndexToInsertNextItemIn;
        PrintText("New GC Highwater: %d", static_cast<int>(m_uHighwater));
    }
    QUIB_CHECK_AS(m_uThreadId == std::this_thread::get_id(), "m_uThreadId == GetThreadId()",
                  "GarbageCollector::Collect getting called from a different thread!!");

    // The count is read again at every step: objects that destructors hand
    // over, or take out, during the pass are seen by it.
    while (m_uCollectCursor < m_uIndexToInsertNextItemIn) {
        Base*& slot = Slot(m_uCollectCursor);
        Base* object = slot;
        slot = nullptr;
        ++m_uCollectCursor;
        if (!QUIB_CHECK(object != NULL, "GC item list has become corrupted.")) continue;
        object->SetOwnedByGarbageCollector(false);
        if (!QUIB_CHECK_AS(object->GetReferenceCount() == 0, "pObject->GetReferenceCount() == 0",
                           "Object owned by garbage collector, but reference count is not 0 during collect."))
            continue;  // Someone holds it: it is theirs now, not deleted under them.
        delete object;
    }
    m_uIndexToInsertNextItemIn = 0;
    m_uCollectCursor = 0;
    ReleaseOverflow();
}

}  // namespace Quib
