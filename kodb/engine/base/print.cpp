// The installed print function and the warning format of soft checks.
#include "kodb/engine/base/print.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace Vy::Kodb {
namespace {
std::atomic<PrintFunction> sPrint{nullptr};
}

void SetPrintFunction(PrintFunction print) { sPrint.store(print); }
PrintFunction GetPrintFunction() { return sPrint.load(); }

void KDbPrintf(const char* format, ...) {
    // The pointer is loaded once, so the null test and the call use the same function even if
    // another thread installs a new one in between.
    const PrintFunction print = sPrint.load();
    if (print == nullptr) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Output longer than 1023 characters is cut, and the text is still terminated.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s" because it may itself contain percent signs.
    print("%s", text);
}

void KDbWarning(const char* file, int line, const char* condition, const char* message) {
    KDbPrintf("WARNING: file \"%s\", line %d << %s >> %s\n", file, line, condition, message);
}

int ExtPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vprintf(format, args);
    va_end(args);
    return result;
}

}  // namespace Vy::Kodb
