// Stand-ins of the object model and debug strategy used by dictionaries; see
// object_model_seam.h.
#include "quib/core/dictionary/object_model_seam.h"

#include <cstdarg>
#include <cstdio>

#include "platform/debug/debug_output.h"

namespace Quib::seam {

namespace {

// Allocates reference-counted objects through a host strategy and passes failed checks and prints
// to replaceable hooks. The strategy is kept in the word ahead of the object, so the delete that
// follows the last DecrementReferenceCount finds the owner of the block without being told. The
// hooks and the two strategies are plain globals without locking, null until their setters run;
// with no hook set, the text goes to the platform's debug output.
ReportHook g_report = nullptr;
PrintHook g_print = nullptr;
MemoryStrategy* g_stateStrategy = nullptr;
MemoryStrategy* g_defaultStrategy = nullptr;

}  // namespace

// The object starts one word into the block: with 8-byte pointers a 40-byte object asks for 48
// bytes and gets block + 8. A null strategy is reported just like a refused allocation.
void* Base::operator new(size_t size, const char* file, int line, uint32_t flags, MemoryStrategy* strategy) noexcept {
    void* block = strategy ? strategy->MemoryAllocate(uint32_t(size + kStrategyWordSize), file, line, flags) : nullptr;
    if (!block) {
        ReportAssertion("false", file, line, "Base::operator new OUT OF MEMORY trying to allocate %d bytes in %s at %d",
                        int(size), file, line);
        return nullptr;
    }
    *static_cast<MemoryStrategy**>(block) = strategy;
    return static_cast<char*>(block) + kStrategyWordSize;
}

void Base::operator delete(void* object) {
    if (!object) return;
    void* block = static_cast<char*>(object) - kStrategyWordSize;
    (*static_cast<MemoryStrategy**>(block))->MemoryDeallocate(block);
}

// A count already at 0 is reported and left alone, because decrementing it would wrap the unsigned
// count to its maximum.
void Base::DecrementReferenceCount() {
    if (m_uReferenceCount == 0) {
        ReportAssertion("false", __FILE__, __LINE__, "Base::DecrementReferenceCount underflow.");
        return;
    }
    if (--m_uReferenceCount == 0) delete this;
}

void ReportAssertion(const char* expression, const char* file, int line, const char* format, ...) {
    // Longer messages are cut to 511 characters plus the terminator.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (g_report) {
        g_report(expression, file, line, message);
        return;
    }
    char text[1024];
    std::snprintf(text, sizeof(text), "%s(%d): assertion (%s) failed: %s\n", file, line, expression, message);
    platform::DebugOutput(text);
}

void DebugPrint(const char* format, ...) {
    char text[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (g_print)
        g_print(text);
    else
        platform::DebugOutput(text);
}

void SetDebugHooks(ReportHook report, PrintHook print) {
    g_report = report;
    g_print = print;
}

MemoryStrategy* GetStateMemoryStrategy() { return g_stateStrategy; }
MemoryStrategy* GetDefaultMemoryStrategy() { return g_defaultStrategy; }
void SetMemoryStrategies(MemoryStrategy* state, MemoryStrategy* defaultStrategy) {
    g_stateStrategy = state;
    g_defaultStrategy = defaultStrategy;
}

}  // namespace Quib::seam
