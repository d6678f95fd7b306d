// The default assert handler: prints the failed check on the default channel.
#include "engine/core/debug/manager/assert_handler.h"

#include "engine/core/debug/assert.h"
#include "engine/core/debug/manager/channel.h"
#include "engine/core/debug/manager/manager.h"

namespace qv::core::debug {

bool DefaultAssertHandler::HandleAssert(const char* expression, const char* file, const char* function, int line,
                                        const char* format, va_list args, int breakFlags) {
    Manager* manager = Manager::GetInstance();
    Channel* channel = manager != nullptr ? manager->GetDefaultChannel() : nullptr;
    if (channel != nullptr) {
        channel->Printf("%s(%d): Assert %s in function %s:", file, line, expression, function);
        if (format != nullptr) {
            channel->Printf("\t");
            channel->VPrint(format, args);
        }
        channel->Printf("\n");
    }
    return (breakFlags & kBreakOnFailure) != 0;
}

}  // namespace qv::core::debug
