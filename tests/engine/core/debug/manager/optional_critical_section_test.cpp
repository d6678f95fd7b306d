// The optional lock: a no-op until initialised, and a scope that entered it
// always leaves it, even when it was deleted in between.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/core/debug/manager/optional_critical_section.h"

namespace {

using qv::core::OptionalCriticalSection;
using qv::core::ScopedCriticalSection;

// True when another thread can take `section` within a generous time; a
// thread that stays blocked is left behind so the test fails instead of hanging.
bool AnotherThreadCanEnter(OptionalCriticalSection& section) {
    std::promise<bool> entered;
    std::future<bool> result = entered.get_future();
    std::thread other([&section, promise = std::move(entered)]() mutable {
        ScopedCriticalSection lock(section);
        promise.set_value(lock.Entered());
    });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        other.detach();
        return false;
    }
    other.join();
    return result.get();
}

TEST(OptionalCriticalSectionTest, UninitialisedSectionIsNotEntered) {
    OptionalCriticalSection section;
    ScopedCriticalSection lock(section);
    EXPECT_FALSE(lock.Entered());
}

TEST(OptionalCriticalSectionTest, DeletedWhileHeldIsStillReleased) {
    static OptionalCriticalSection section;  // outlives a thread left blocked
    section.Initialize();
    {
        ScopedCriticalSection held(section);
        EXPECT_TRUE(held.Entered());
        section.Delete();
    }
    section.Initialize();
    EXPECT_TRUE(AnotherThreadCanEnter(section));
}

TEST(OptionalCriticalSectionTest, InitialisedWhileHeldIsNotReleasedByAScopeThatNeverEntered) {
    static OptionalCriticalSection section;
    {
        ScopedCriticalSection notHeld(section);
        section.Initialize();
        EXPECT_FALSE(notHeld.Entered());
    }
    EXPECT_TRUE(AnotherThreadCanEnter(section));
}

}  // namespace
