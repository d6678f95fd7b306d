/*
 * Owns one native event from construction to destruction; Wait returns nothing, so a caller cannot
 * tell a pulse from a time-out and must look at the queue again.
 */
#include "engine/jobs/thread_event.h"

#include "engine/core/debug/assert.h"
#include "platform/thread/native_event.h"

namespace Vy::Jobs::Detail {

ThreadEvent::ThreadEvent() : mEvent(platform::CreateNativeEvent()) { VY_ASSERT(0 != mEvent); }

ThreadEvent::~ThreadEvent() { platform::CloseNativeEvent(mEvent); }

void ThreadEvent::WakeAll() {
    [[maybe_unused]] const bool ret = platform::PulseNativeEvent(mEvent);
    VY_ASSERT(ret);
}

void ThreadEvent::Wait(uint32_t ms) { platform::WaitNativeEvent(mEvent, ms); }

}  // namespace Vy::Jobs::Detail
