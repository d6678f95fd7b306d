// The registry as one module sees it: this program's own copy opened it at
// load, as every module's does.
#include "engine/core/registry/global_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using qv::core::registry::GetModuleOpenCount;
using qv::core::registry::GetModuleRegistry;
using qv::core::registry::GetRegistryReferenceCount;

struct Thing : QvGlobalMgrEntry {
    int payload;
};

int gMade = 0;

QvGlobalMgrEntry* MakeThing() {
    ++gMade;
    return static_cast<Thing*>(calloc(1, sizeof(Thing)));
}

QvGlobalMgrEntry* FailToMake() { return nullptr; }

TEST(RegistryTest, OpenedAtLoadAndPublished) {
    ASSERT_NE(GetModuleRegistry(), nullptr);
    EXPECT_EQ(GetRegistryReferenceCount(), 1);
    EXPECT_EQ(GetModuleOpenCount(), 1);
    char name[32];
    qv::core::registry::FormatRegistryName(name);
    ASSERT_NE(getenv(name), nullptr);
    EXPECT_EQ(strtoull(getenv(name), nullptr, 16), reinterpret_cast<uintptr_t>(GetModuleRegistry()));
}

TEST(RegistryTest, OneKeyOneEntryUntilTheLastRelease) {
    gMade = 0;
    QvGlobalMgrEntry* first = QvGlobalMgrFindOrCreate(5, MakeThing);
    QvGlobalMgrEntry* second = QvGlobalMgrFindOrCreate(5, MakeThing);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(gMade, 1);
    EXPECT_EQ(first->mnKey, 5);
    EXPECT_EQ(first->mnRefCount, 2);
    EXPECT_EQ(GetModuleOpenCount(), 3);  // the load's open and one per entry held

    QvGlobalMgrEntry* other = QvGlobalMgrFindOrCreate(6, MakeThing);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);

    EXPECT_FALSE(QvGlobalMgrRelease(second));
    EXPECT_TRUE(QvGlobalMgrRelease(first));
    EXPECT_EQ(QvGlobalMgrFindOrCreate(5, nullptr), nullptr);  // unlinked
    EXPECT_EQ(QvGlobalMgrFindOrCreate(6, nullptr), other);    // the other stays
    EXPECT_FALSE(QvGlobalMgrRelease(other));
    EXPECT_TRUE(QvGlobalMgrRelease(other));
    free(first);
    free(other);
    EXPECT_EQ(GetModuleOpenCount(), 1);
    EXPECT_EQ(GetRegistryReferenceCount(), 1);
}

TEST(RegistryTest, LookupsThatFindNothingCreateNothing) {
    EXPECT_EQ(QvGlobalMgrFindOrCreate(99, nullptr), nullptr);
    EXPECT_EQ(QvGlobalMgrFindOrCreate(99, FailToMake), nullptr);
    EXPECT_EQ(QvGlobalMgrFindOrCreate(99, nullptr), nullptr);
    EXPECT_EQ(GetModuleOpenCount(), 1);  // no open is left behind
}

TEST(RegistryTest, OpensAndClosesPairAndExtraClosesUndoNothing) {
    EXPECT_TRUE(QvGlobalMgrOpen());
    EXPECT_EQ(GetModuleOpenCount(), 2);
    EXPECT_EQ(QvGlobalMgrClose(), 1);
    EXPECT_EQ(GetRegistryReferenceCount(), 1);

    // Close the load's open: the registry goes and the variable with it.
    EXPECT_EQ(QvGlobalMgrClose(), 0);
    EXPECT_EQ(GetModuleRegistry(), nullptr);
    char name[32];
    qv::core::registry::FormatRegistryName(name);
    EXPECT_EQ(getenv(name), nullptr);
    EXPECT_EQ(QvGlobalMgrClose(), 0);  // nothing open: nothing to undo
    EXPECT_EQ(GetModuleOpenCount(), 0);

    // Opening again makes a new registry (the unload's close pairs with it).
    EXPECT_TRUE(QvGlobalMgrOpen());
    EXPECT_NE(GetModuleRegistry(), nullptr);
    EXPECT_EQ(GetRegistryReferenceCount(), 1);
}

}  // namespace
