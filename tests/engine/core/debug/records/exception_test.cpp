// Exception records own copies of their texts (taken through the memory
// hooks), copy them afresh, and build their description on demand.
#include "engine/core/debug/records/exception.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/counting_hooks.h"

namespace {

using qv::core::debug::CodedException;
using qv::core::debug::Exception;

// Three texts are passed, so three allocations are live while the record exists. The hooks are set
// up outside the inner scope, so the destructor of the record still runs under them and the last
// count sees its frees.
TEST(Exception, CopiesItsTextsAndFreesThemAll) {
    zqtest::CountingHooks hooks;
    {
        std::string source = "disk full";
        Exception e(source.c_str(), "io.cpp", 42, "while saving");
        // Changing the source afterwards shows that the record does not point into the caller's
        // string.
        source[0] = 'X';
        EXPECT_STREQ(e.GetText(), "disk full");
        EXPECT_EQ(e.GetNumber(), 42);
        EXPECT_EQ(zqtest::CountingHooks::Live(), 3);
    }
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
}

TEST(Exception, DescriptionIsFreshEachCallAndNullTextsReadAsEmpty) {
    zqtest::CountingHooks hooks;
    {
        Exception e("bad header", nullptr, -7, "in arena");
        EXPECT_STREQ(e.GetDescription(), "bad header (-7) in arena");
        const int live = zqtest::CountingHooks::Live();
        // The text is copied into a string because the returned pointer lasts only until the next
        // call, which frees the old description and builds a new one.
        const std::string first = e.GetDescription();
        EXPECT_EQ(first, "bad header (-7) in arena");
        EXPECT_EQ(zqtest::CountingHooks::Live(), live) << "the previous description was freed";

        // The smallest int is written as a subtraction because 2147483648 does not fit an int.
        // GetText replaces a null text with a fallback, whereas the description uses empty strings
        // and keeps both spaces.
        Exception empty(nullptr, nullptr, -2147483647 - 1, nullptr);
        EXPECT_STREQ(empty.GetText(), "Exception: Unknown Error.");
        EXPECT_STREQ(empty.GetDescription(), " (-2147483648) ");
    }
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
}

TEST(Exception, CopiesAndAssignmentsOwnTheirTexts) {
    zqtest::CountingHooks hooks;
    {
        CodedException original("a", "b", 1, "c", 99);
        // Building descriptions first means that copying and assigning also have to deal with one
        // that already exists.
        original.GetDescription();
        CodedException copy(original);
        EXPECT_STREQ(copy.GetText(), "a");
        EXPECT_NE(copy.GetText(), original.GetText());
        EXPECT_EQ(copy.GetCode(), 99);

        CodedException other("x", nullptr, 2, "y", 5);
        other.GetDescription();
        other = original;
        // Self-assignment must leave the texts intact; freeing them before copying would lose
        // them.
        other = other;
        EXPECT_STREQ(other.GetText(), "a");
        EXPECT_EQ(other.GetCode(), 99);
        // The description follows the assigned texts, not the "x (2) y" built earlier.
        EXPECT_STREQ(other.GetDescription(), "a (1) c");
    }
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
}

}  // namespace
