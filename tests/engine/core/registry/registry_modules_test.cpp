// Two loaded modules share one registry through the environment, and a
// published address is trusted only when it names a live registry of this
// process. This program links no registry code of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/registry/global_registry.h"
#include "platform/process/process.h"

namespace {

// Loads two shared modules at run time and checks that they meet in one registry, whose address is
// published as hex text in an environment variable named after the process id. LoadedModule opens
// a module, looks up its exported functions and closes it again, so the lifetime of these objects
// drives the registry's reference count. The tests follow that count up and down, then look at the
// variable after the last close and at what happens when it holds a useless address beforehand.
class LoadedModule {
  public:
    // RTLD_LOCAL keeps each module's symbols to itself; both export the same names, and dlsym on
    // the handle picks the right one.
    explicit LoadedModule(const char* path) : mHandle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        // The function pointers stay null after a failed load, and Loaded reports false.
        if (mHandle == nullptr) return;
        registry = reinterpret_cast<const void* (*)()>(dlsym(mHandle, "ModuleRegistry"));
        referenceCount = reinterpret_cast<int (*)()>(dlsym(mHandle, "ModuleRegistryReferenceCount"));
        findOrCreate = reinterpret_cast<QvGlobalMgrEntry* (*)(int, int)>(dlsym(mHandle, "ModuleFindOrCreate"));
        release = reinterpret_cast<int (*)(QvGlobalMgrEntry*)>(dlsym(mHandle, "ModuleRelease"));
        destroy = reinterpret_cast<void (*)(QvGlobalMgrEntry*)>(dlsym(mHandle, "ModuleDestroy"));
    }
    ~LoadedModule() { Unload(); }
    // Clearing the handle lets a test unload early without the destructor closing it a second
    // time. The function pointers keep their old values, so they must not be called afterwards.
    void Unload() {
        if (mHandle != nullptr) dlclose(mHandle);
        mHandle = nullptr;
    }
    bool Loaded() const { return mHandle != nullptr && registry && referenceCount && findOrCreate && release && destroy; }

    const void* (*registry)() = nullptr;
    int (*referenceCount)() = nullptr;
    QvGlobalMgrEntry* (*findOrCreate)(int, int) = nullptr;
    int (*release)(QvGlobalMgrEntry*) = nullptr;
    void (*destroy)(QvGlobalMgrEntry*) = nullptr;

  private:
    void* mHandle;
};

std::string VariableName() {
    char name[32];
    // The id is padded to eight hex digits: process 0x1a2b gives QvGlobalMgr00001a2b.
    snprintf(name, sizeof name, "QvGlobalMgr%08x", platform::GetCurrentProcessId());
    return name;
}

// An unset variable and an empty one both read as "" here, so tests that need it to be gone ask
// getenv directly.
std::string Published() {
    const char* value = getenv(VariableName().c_str());
    return value != nullptr ? value : "";
}

// Lower-case hex without a prefix, the form in which the address is compared with the published
// text.
std::string Hex(const void* address) {
    char text[32];
    snprintf(text, sizeof text, "%" PRIxPTR, reinterpret_cast<uintptr_t>(address));
    return text;
}

TEST(RegistryModulesTest, TwoModulesShareOneRegistry) {
    LoadedModule a(REGISTRY_MODULE_A);
    LoadedModule b(REGISTRY_MODULE_B);
    ASSERT_TRUE(a.Loaded());
    ASSERT_TRUE(b.Loaded());
    ASSERT_NE(a.registry(), nullptr);
    EXPECT_EQ(a.registry(), b.registry());
    EXPECT_EQ(a.referenceCount(), 2);
    EXPECT_EQ(Published(), Hex(a.registry()));

    QvGlobalMgrEntry* made = a.findOrCreate(7, 1);
    ASSERT_NE(made, nullptr);
    // The second argument is 0, so this module can only find the entry that the other one made,
    // and doing so takes a second reference.
    QvGlobalMgrEntry* found = b.findOrCreate(7, 0);
    EXPECT_EQ(found, made);
    EXPECT_EQ(made->mnRefCount, 2);
    EXPECT_EQ(b.findOrCreate(8, 0), nullptr);  // absent and no factory

    EXPECT_EQ(b.release(found), 0);
    EXPECT_EQ(a.release(made), 1);  // the last reference: unlinked, its maker frees it
    EXPECT_EQ(b.findOrCreate(7, 0), nullptr);
    // Must come before a is unloaded, because the function that frees the entry lives in that
    // module.
    a.destroy(made);

    // The registry outlives the module that was loaded first: the count drops from 2 to 1 and the
    // published address stays valid for b.
    a.Unload();
    EXPECT_EQ(b.referenceCount(), 1);
    EXPECT_EQ(Published(), Hex(b.registry()));
    b.Unload();
    EXPECT_EQ(getenv(VariableName().c_str()), nullptr);  // cleared with the registry
}

TEST(RegistryModulesTest, AfterTheLastCloseTheNextOpenMakesAFreshRegistry) {
    {
        LoadedModule a(REGISTRY_MODULE_A);
        ASSERT_TRUE(a.Loaded());
        QvGlobalMgrEntry* entry = a.findOrCreate(3, 1);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(a.release(entry), 1);
        a.destroy(entry);
    }
    // The block above closed the only module, so the registry and its variable are gone before b
    // opens.
    EXPECT_EQ(getenv(VariableName().c_str()), nullptr);
    LoadedModule b(REGISTRY_MODULE_B);
    ASSERT_TRUE(b.Loaded());
    EXPECT_EQ(b.referenceCount(), 1);
    EXPECT_EQ(b.findOrCreate(3, 0), nullptr);  // nothing of the old table survives
}

TEST(RegistryModulesTest, PublishedAddressesThatNameNoRegistryAreIgnored) {
    // Readable, aligned memory with the wrong contents, so being able to read the address is not
    // enough to accept it.
    alignas(16) static unsigned char notARegistry[256] = {1, 2, 3};
    const std::string values[] = {"", "not hex", "10", "7fffffffe000", Hex(notARegistry)};
    for (const std::string& value : values) {
        // Set before the module loads, since the module then meets the value while opening its
        // registry.
        ASSERT_EQ(setenv(VariableName().c_str(), value.c_str(), 1), 0);
        LoadedModule a(REGISTRY_MODULE_A);
        ASSERT_TRUE(a.Loaded()) << value;
        ASSERT_NE(a.registry(), nullptr) << value;
        EXPECT_NE(Hex(a.registry()), value);
        EXPECT_EQ(Published(), Hex(a.registry())) << value;
        // A count of 1 shows a newly made registry; the module closes at the end of each round, so
        // the next value starts without one.
        EXPECT_EQ(a.referenceCount(), 1) << value;
    }
}

}  // namespace
