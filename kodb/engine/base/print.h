// The engine's diagnostic output: one printf-style function installed at
// set-up (none until then), and the warning line that soft checks print.
#pragma once

namespace Vy::Kodb {

using PrintFunction = int (*)(const char* format, ...);

void SetPrintFunction(PrintFunction print);
PrintFunction GetPrintFunction();
// Prints through the installed function; nothing when none is installed.
void KDbPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "WARNING: file \"%s\", line %d << %s >> %s\n"
void KDbWarning(const char* file, int line, const char* condition, const char* message);

// Writes to standard output; what callers install as the print function.
int ExtPrintf(const char* format, ...);

}  // namespace Vy::Kodb
