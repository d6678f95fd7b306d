// Events: the counter is shared by every event of one condition set (a
// run's barriers), so only the last of them acts.
#include "engine/jobs/event.h"

#include <atomic>

#include "engine/core/debug/assert.h"

namespace Vy::Jobs {

Event::Event(Type type, unsigned value, unsigned* address, unsigned* counter)
    : mType(type), mValue(value), mpTarget(address), mpCounter(counter) {
    VY_ASSERT(type == EVENT_TYPE_WRITE);
}

Event::Event(Type type, Callback callback, void* context, unsigned* counter)
    : mType(type), mpCallback(callback), mpTarget(context), mpCounter(counter) {
    VY_ASSERT(type == EVENT_TYPE_CALLBACK);
}

void Event::Run() const {
    if (mpCounter != nullptr && std::atomic_ref<unsigned>(*mpCounter).fetch_sub(1) - 1 != 0) return;
    switch (mType) {
        case EVENT_TYPE_CALLBACK:
            VY_ASSERT(mpCallback);
            if (mpCallback != nullptr) mpCallback(mpTarget);
            break;
        case EVENT_TYPE_WRITE:
            std::atomic_ref<unsigned>(*static_cast<unsigned*>(mpTarget)).store(mValue);
            break;
        default:
            break;
    }
}

}  // namespace Vy::Jobs
