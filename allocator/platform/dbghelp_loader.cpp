// The symbol library loader: dlopen/dlsym of glibc's stack walker and symbol
// lookup, with C++ names demangled before they are handed out.
#include "allocator/platform/dbghelp_loader.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace Vy::Allocator {

namespace {
DbgHelpLoader gLoader;
const char* gLibraryName = nullptr;
constexpr const char* kDefaultLibraryName = "libc.so.6";
}  // namespace

DbgHelpLoader& GetDbgHelpLoader() { return gLoader; }

// The pointer is kept, not the text, so the string must stay valid for as long as Load may still
// run. A library that is already open stays in use until Unload.
void SetDbgHelpLibraryName(const char* name) { gLibraryName = name; }

bool DbgHelpLoader::Load() {
    if (mpModule) return true;
    void* module = dlopen(gLibraryName ? gLibraryName : kDefaultLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    mpModule = module;
    mpBacktrace = reinterpret_cast<BacktraceFunction>(dlsym(module, "backtrace"));
    // Either lookup can give null while Load still returns true, so users of an entry point test
    // its own pointer, as GetSymbolName does.
    mpSymbolLookup = reinterpret_cast<SymbolLookupFunction>(dlsym(module, "dladdr"));
    mpLineLookup = nullptr;
    return true;
}

void DbgHelpLoader::Unload() {
    if (!mpModule) return;
    // The entry points lie inside the library, so they are reset together with the handle.
    dlclose(mpModule);
    *this = DbgHelpLoader();
}

void DbgHelpLoader::InitializeSymbols() {
    // dladdr needs no set-up; the flag keeps the once-per-load contract visible.
    if (!mbSymbolsInitialized && mpSymbolLookup) mbSymbolsInitialized = true;
}

bool DbgHelpLoader::GetSymbolName(const void* address, char* buffer, size_t bufferSize, const void** symbolStart) {
    if (!mpModule) Load();
    InitializeSymbols();
    if (!mpSymbolLookup) return false;
    Dl_info info{};
    if (mpSymbolLookup(address, &info) == 0 || !info.dli_sname) return false;

    int status = -1;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    // Demangling fails for plain C names such as "main", which are then handed out as they are.
    const char* name = status == 0 && demangled ? demangled : info.dli_sname;
    if (bufferSize > 0) {
        // The smaller limit wins: a bufferSize of 8 keeps 7 characters, and a buffer of 4096 still
        // gets no more than 1023.
        size_t length = strnlen(name, kSymbolNameCapacity - 1);
        if (length > bufferSize - 1) length = bufferSize - 1;
        memcpy(buffer, name, length);
        buffer[length] = 0;
    }
    free(demangled);
    if (symbolStart) *symbolStart = info.dli_saddr;
    return true;
}

}  // namespace Vy::Allocator
