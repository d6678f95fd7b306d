// Registration at construction and prints through the shared buffer.
#include "quib/core/debug/debug_client.h"

#include <cstdarg>
#include <cstring>

#include "quib/core/base/facade_link.h"
#include "quib/core/debug/debug_manager.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// One per thread: worker threads (the product update's patch thread) print too.
thread_local char gPrintBuffer[DebugClient::kPrintBufferSize];

}  // namespace

DebugClient::DebugClient(const char* moduleName) {
    StringnCopyTerminated(m_strModuleName, moduleName != nullptr ? moduleName : "", kNameSize);
    if (DebugManager* manager = GetDebugManager()) m_uModuleId = manager->Register(this);
}

void DebugClient::Print(uint32_t level, const char* format, ...) {
    if (m_uModuleId == kUnregistered) return;
    DebugManager* manager = GetDebugManager();
    if (manager == nullptr) return;
    memset(gPrintBuffer, 0, sizeof gPrintBuffer);
    va_list args;
    va_start(args, format);
    Vsnprintf(gPrintBuffer, sizeof gPrintBuffer, format, args);
    va_end(args);
    manager->Log(m_uModuleId, level, gPrintBuffer);
}

}  // namespace Quib
