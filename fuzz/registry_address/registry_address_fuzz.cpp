// Fuzzes the registry's reading of its environment variable: whatever the
// variable holds, opening the registry must neither fault nor take the
// text for a registry unless it names the live one, and must publish the
// registry it ends up with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/registry/global_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Start from no registry at all: close every open of this module.
    while (QvGlobalMgrClose() > 0) {
    }
    char name[32];
    qv::core::registry::FormatRegistryName(name);
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    if (setenv(name, text.c_str(), 1) != 0) return 0;

    if (!QvGlobalMgrOpen()) abort();
    const void* registry = qv::core::registry::GetModuleRegistry();
    if (registry == nullptr || qv::core::registry::GetRegistryReferenceCount() != 1) abort();
    char expected[32];
    snprintf(expected, sizeof expected, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(registry)));
    const char* published = getenv(name);
    if (published == nullptr || strcmp(published, expected) != 0) abort();
    QvGlobalMgrClose();
    return 0;
}
