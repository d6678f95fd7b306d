// Reference moves and the hand-over to the collector.
#include "quib/core/base/ref_ptr.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/garbage_collector.h"

namespace Quib {

void ReassignReference(Base* oldObject, Base* newObject) {
    if (oldObject == newObject) return;
    // The order matters when the old object holds the last reference to the new one: dropping the
    // old first could delete both, and the increment would then touch freed memory.
    if (newObject != nullptr) newObject->IncrementReferenceCount();
    if (oldObject != nullptr) oldObject->DecrementReferenceCount();
}

Base* AutoReleaseBase(Base* object) {
    if (!QUIB_CHECK_AS(object != nullptr, "pObject != NULL", "pObject should not be NULL")) return object;
    GarbageCollector* collector = GarbageCollector::GetInstance();
    // Without a collector the object still comes back, but nothing will delete it unless a
    // reference is taken and later dropped.
    if (!QUIB_CHECK_AS(collector != nullptr, "GarbageCollector::GetInstance() != NULL",
                       "The Garbage collector has not been created."))
        return object;
    return collector->AddObject(object);
}

}  // namespace Quib
