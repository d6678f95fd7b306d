// The facade's file collections; see news_file_collection.h.
#include "quib/core/facade/news_file_collection.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {
// The pointer is read anew at each creation, so installing a factory changes only the collections
// made afterwards; existing ones keep their type.
NewsFileCollectionFactory gFactory = nullptr;
}  // namespace

void SetNewsFileCollectionFactory(NewsFileCollectionFactory factory) { gFactory = factory; }

NewsFileCollection* CreateNewsFileCollection(uint32_t capacity, MemoryStrategy* strategy) {
    if (gFactory != nullptr) return gFactory(capacity, strategy);
    return new (__FILE__, __LINE__, 0, strategy) NewsFileRecord(capacity, strategy);
}

NewsFileRecord::NewsFileRecord(uint32_t capacity, MemoryStrategy* strategy)
    : m_pEntries(nullptr), m_uCapacity(0), m_pMemoryStrategy(strategy) {
    // A record without strategy or storage stays at capacity 0: Register then reports it as full,
    // FindFile finds nothing and the destructor has nothing to free.
    if (strategy == nullptr || capacity == 0) return;
    m_pEntries = static_cast<Entry*>(AllocateFrom(strategy, sizeof(Entry) * capacity, __FILE__, __LINE__, 0));
    // The capacity is set only once the storage exists, so a failed allocation never leads
    // Register to write through a null array.
    if (m_pEntries != nullptr) m_uCapacity = capacity;
}

NewsFileRecord::~NewsFileRecord() {
    if (m_pEntries != nullptr) m_pMemoryStrategy->MemoryDeallocate(m_pEntries);
}

void NewsFileRecord::Register(uint32_t tag, const char* fileName) {
    if (!QUIB_CHECK(fileName != NULL, kNullObjectMessage)) return;
    for (uint32_t i = 0; i < m_uCount; ++i) {
        if (m_pEntries[i].tag == tag) {
            // A known tag is overwritten in place before the capacity is looked at. With capacity
            // 2 and both entries used, a third tag is reported and dropped, but either of the
            // first two can still be given a new name.
            StringnCopyTerminated(m_pEntries[i].name, fileName, kFileNameSize);
            return;
        }
    }
    if (!QUIB_CHECK(m_uCount < m_uCapacity, "The file collection is full.")) return;
    m_pEntries[m_uCount].tag = tag;
    StringnCopyTerminated(m_pEntries[m_uCount].name, fileName, kFileNameSize);
    ++m_uCount;
}

// The result points into the record's own entry: a later Register of the same tag changes the text
// behind it, and it dies with the record.
const char* NewsFileRecord::FindFile(uint32_t tag) const {
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_pEntries[i].tag == tag) return m_pEntries[i].name;
    return nullptr;
}

}  // namespace Quib
