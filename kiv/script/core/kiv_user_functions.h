// The host callback table of the UI runtime, as far as the runtime's memory,
// strings and checks use it. The host fills it before start-up and keeps it
// valid until shut-down; the runtime reads it, never writes it.
//
// The members keep the order of the full table: start-up code that adds the
// remaining host services appends them after these four.
#pragma once

#include <cstddef>

struct KivUserFunctions {
    void* (*pfnMemAlloc)(size_t size);
    void (*pfnMemFree)(void* block);
    // Optional: when null, sized frees go to pfnMemFree.
    void (*pfnMemFreeSize)(void* block, size_t size);
    // Every broken precondition of the runtime is reported here; the runtime
    // then goes on. When null, reports go to the engine's assertion dispatch.
    void (*pfnAssertFailed)(const char* expression, const char* file, int line);
};

// The one table of the process.
extern KivUserFunctions gKivFuncs;

// Sized free through the table: pfnMemFreeSize when set, else pfnMemFree.
void KivHostFreeSize(const KivUserFunctions& functions, void* block, size_t size);
