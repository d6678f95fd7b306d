// A module loaded by the registry tests: what it sees of the process-wide
// registry through its own copy of the registry code.
#include <cstdlib>

#include "engine/core/registry/global_registry.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct SharedThing : QvGlobalMgrEntry {
    int payload;
};

QvGlobalMgrEntry* MakeSharedThing() {
    auto* thing = static_cast<SharedThing*>(calloc(1, sizeof(SharedThing)));
    if (thing != nullptr) thing->payload = 42;
    return thing;
}

}  // namespace

MODULE_EXPORT const void* ModuleRegistry() { return qv::core::registry::GetModuleRegistry(); }
MODULE_EXPORT int ModuleRegistryReferenceCount() { return qv::core::registry::GetRegistryReferenceCount(); }
MODULE_EXPORT QvGlobalMgrEntry* ModuleFindOrCreate(int key, int create) {
    return QvGlobalMgrFindOrCreate(key, create != 0 ? MakeSharedThing : nullptr);
}
MODULE_EXPORT int ModuleRelease(QvGlobalMgrEntry* entry) { return QvGlobalMgrRelease(entry) ? 1 : 0; }
MODULE_EXPORT void ModuleDestroy(QvGlobalMgrEntry* entry) { free(entry); }
