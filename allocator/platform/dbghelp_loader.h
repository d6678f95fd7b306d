// The process-wide loader of the symbol library behind call stacks and symbol
// names. Here the stack walker and the symbol lookup are glibc's `backtrace`
// and `dladdr`, looked up by name in a library opened at run time, so a
// process without them (or a test that names a missing library) gets no
// frames and no names instead of failing.
#pragma once

#include <cstddef>

#include <dlfcn.h>

namespace Vy::Allocator {

// Longest symbol name kept, terminator included; longer names are cut.
inline constexpr size_t kSymbolNameCapacity = 1024;

struct DbgHelpLoader {
    using BacktraceFunction = int (*)(void** addresses, int capacity);
    using SymbolLookupFunction = int (*)(const void* address, Dl_info* info);

    void* mpModule = nullptr;           // null: not loaded
    bool mbSymbolsInitialized = false;  // the symbol handler was set up since the last load
    BacktraceFunction mpBacktrace = nullptr;
    SymbolLookupFunction mpSymbolLookup = nullptr;
    // No source-line lookup exists on this platform: always null.
    void* mpLineLookup = nullptr;

    // Opens the library (once) and looks up its entry points; whether it is loaded.
    bool Load();
    // Closes the library and forgets everything, so a later Load starts afresh.
    void Unload();
    // Sets up the symbol handler once per load when symbol lookup exists.
    void InitializeSymbols();
    // Writes the (demangled) name of the symbol that holds `address` into
    // `buffer`, cut at kSymbolNameCapacity - 1 characters and always terminated
    // within `bufferSize`; `symbolStart`, when given, receives the symbol's
    // address. False, and the buffer untouched, when no symbol is found.
    bool GetSymbolName(const void* address, char* buffer, size_t bufferSize, const void** symbolStart = nullptr);
};

// The one loader of the process; it takes no lock (set up before other threads use it).
DbgHelpLoader& GetDbgHelpLoader();

// Names the library that Load opens (null: the C library). For tests and for
// platforms whose C library lacks the entry points; takes effect at the next Load.
void SetDbgHelpLibraryName(const char* name);

}  // namespace Vy::Allocator
