// The observer array's add/remove rules and the event trace.
#include "quib/core/observer/observable.h"

#include <cstdio>
#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib {
namespace {

constexpr size_t kTraceNameSize = 64;

}  // namespace

Observable::Observable(uint32_t capacity, MemoryStrategy* strategy)
    : m_pItems(nullptr), m_uCapacity(0), m_pMemoryStrategy(strategy) {
    if (!QUIB_CHECK(strategy != NULL, kNullObjectMessage) || capacity == 0) return;
    void* block = AllocateFrom(strategy, capacity * sizeof(void*), __FILE__, __LINE__, 0);
    if (!QUIB_CHECK(block != NULL, "Observer list could not be allocated.")) return;
    memset(block, 0, capacity * sizeof(void*));
    m_pItems = static_cast<void**>(block);
    m_uCapacity = capacity;
}

Observable::~Observable() {
    if (m_pItems != nullptr) m_pMemoryStrategy->MemoryDeallocate(m_pItems);
}

bool Observable::AddObserver(void* observer) {
    uint32_t freeIndex = m_uCapacity;
    for (uint32_t i = m_uCapacity; i-- > 0;) {
        if (m_pItems[i] == observer) {
            QUIB_WARN("m_pItems[i] != pObserver", "Observer already present");
            return true;
        }
        if (m_pItems[i] == nullptr) freeIndex = i;
    }
    if (!QUIB_CHECK_AS(freeIndex < m_uCapacity, "bAdded", "Observer list is full")) return false;
    m_pItems[freeIndex] = observer;
    return true;
}

void Observable::RemoveObserver(void* observer) {
    for (uint32_t i = m_uCapacity; i-- > 0;) {
        if (m_pItems[i] == observer) {
            m_pItems[i] = nullptr;
            return;
        }
    }
}

void Observable::TraceEvent(const char* interfaceName, const char* eventName) {
    // Raised every frame: tracing it would drown every other line.
    if (eventName != nullptr && strcmp(eventName, kProcessCompleteEvent) == 0) return;
    char interfaceText[kTraceNameSize] = {};
    char eventText[kTraceNameSize] = {};
    if (interfaceName != nullptr) strncpy(interfaceText, interfaceName, kTraceNameSize - 1);
    if (eventName != nullptr) strncpy(eventText, eventName, kTraceNameSize - 1);

    if (ModuleLogFunction log = GetDebugManagerLog()) {
        char text[2 * kTraceNameSize + 48];
        snprintf(text, sizeof text, "Observer: QUIB_ObservableEvent --> [%s][%s]", interfaceText, eventText);
        log("Observable", text);
        return;
    }
    PrintText("[Observer] QUIB_ObservableEvent --> [%s][%s]", interfaceText, eventText);
}

}  // namespace Quib
