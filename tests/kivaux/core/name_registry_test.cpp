#include "kivaux/core/name_registry.h"

#include "tests/kivaux/support/kivaux_fixture.h"

namespace {

using Vy::kivaux::runtime::NameRegistry;
using NameRegistryTest = zqtest::KivAuxTest;

struct Counted {
    int calls = 0;
};

// A walk calls its objects with the registry's mutex free, so an object may
// remove itself or others and register more from inside its call: one
// removed before its turn is not called, and removing the object being
// called does not wait for that call (it is this thread's own).
TEST_F(NameRegistryTest, AnObjectMayChangeTheRegistryFromInsideAWalk) {
    NameRegistry<Counted> registry;
    Counted a, b, c;
    ASSERT_TRUE(registry.Add("a", &a));
    ASSERT_TRUE(registry.Add("b", &b));
    ASSERT_TRUE(registry.Add("c", &c));
    registry.ForEach([&](Counted* object) {  // newest first: c, b, a
        ++object->calls;
        if (object != &c) return;
        EXPECT_EQ(registry.Remove("c"), &c);
        EXPECT_EQ(registry.Remove("b"), &b);
        EXPECT_TRUE(registry.Add("d", &a));
    });
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(b.calls, 0) << "removed before its turn";
    EXPECT_EQ(a.calls, 1) << "called once, though registered again meanwhile";
    EXPECT_EQ(registry.Find("d"), &a);
    EXPECT_EQ(registry.Find("c"), nullptr);
}

}  // namespace
