// The process-wide registry: one keyed table of reference-counted entries
// that every module of the process shares, although the modules share no
// symbol of their own (each carries its own copy of the engine core).
//
// The first module to open it creates the table on the process heap and
// publishes its address in the environment variable "QvGlobalMgr<pid>";
// later modules find it there. A process-wide named mutex of the same name
// serialises creation and the last close. Each module opens the registry
// when it is loaded and closes it when it is unloaded.
#pragma once

#include <cstdint>

// The prefix every registry entry starts with; the factory that makes an
// entry may put more data behind it.
struct QvGlobalMgrEntry {
    QvGlobalMgrEntry* mpNext;
    QvGlobalMgrEntry* mpPrev;
    int32_t mnKey;
    int32_t mnRefCount;  // changed atomically
};

using QvGlobalMgrFactory = QvGlobalMgrEntry* (*)();

// Opens the registry for this module (creating it if no module has); false
// when it cannot be had.
bool QvGlobalMgrOpen();
// Closes one open of this module; the registry goes when no module holds
// it. Returns this module's remaining opens, or once they reach 0 the
// registry's remaining users.
int32_t QvGlobalMgrClose();
// The entry of `key`, made by `factory` when absent and a factory is given;
// null otherwise. A returned entry carries one reference (and keeps the
// registry open for this module) until QvGlobalMgrRelease.
QvGlobalMgrEntry* QvGlobalMgrFindOrCreate(int32_t key, QvGlobalMgrFactory factory);
// Drops one reference; true when it was the last, in which case the entry
// has left the registry and its maker destroys it.
bool QvGlobalMgrRelease(QvGlobalMgrEntry* entry);

namespace qv::core::registry {
// Diagnostics of this module's view: the registry's address (null when not
// open), its count of modules and this module's count of opens.
const void* GetModuleRegistry();
int32_t GetRegistryReferenceCount();
int32_t GetModuleOpenCount();
// The name of the mutex and the environment variable for this process.
void FormatRegistryName(char (&name)[32]);
}  // namespace qv::core::registry
