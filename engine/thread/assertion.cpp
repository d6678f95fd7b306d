// The handler pair is published together behind one atomic pointer, so a
// report on one thread never sees a handler with another one's context.
#include "engine/thread/assertion.h"

#include <atomic>
#include <cstring>

#include "platform/debug/debug_output.h"

namespace Vy::Thread {
namespace {

struct HandlerSlot {
    AssertionHandler handler;
    void* context;
};

HandlerSlot gSlots[2];
std::atomic<int> gCurrentSlot{-1};  // index into gSlots, -1 for none

}  // namespace

void SetAssertionHandler(AssertionHandler handler, void* context) {
    if (handler == nullptr) {
        gCurrentSlot.store(-1);
        return;
    }
    // Alternate slots so that the one being replaced is not the one in use.
    const int next = gCurrentSlot.load() == 0 ? 1 : 0;
    gSlots[next] = {handler, context};
    gCurrentSlot.store(next);
}

bool AssertionFailure(const char* expression) {
    const int slot = gCurrentSlot.load();
    if (slot >= 0) return gSlots[slot].handler(expression, gSlots[slot].context);
    static const char kPrefix[] = "Vy::Thread::AssertionFailure: ";
    char text[512];
    size_t length = 0;
    memcpy(text, kPrefix, sizeof kPrefix - 1);
    length = sizeof kPrefix - 1;
    const size_t expressionLength = expression != nullptr ? strnlen(expression, sizeof text - length - 2) : 0;
    if (expressionLength != 0) memcpy(text + length, expression, expressionLength);
    length += expressionLength;
    text[length++] = '\n';
    platform::DebugOutput(text, length);
    platform::DebugBreakIfAttached();
    return false;
}

}  // namespace Vy::Thread
