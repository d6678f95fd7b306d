// The guarded memory operations: every violated condition reported with its
// expression, null areas left untouched, the work itself done right.
#include "quib/core/util/safe_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/quib/core/support/test_game_facade.h"

namespace {

// Calls the guarded memory functions once with bad arguments and once with good ones. The bad
// calls sit in a table with the exact reports they must cause, read back through the facade's
// debug strategy; the good calls must do their work and report nothing.
class SafeMemoryTest : public ::testing::Test {
  protected:
    // Joins expression and message, so one comparison covers both, along with the order and number
    // of the reports.
    std::vector<std::string> Expressions() const {
        std::vector<std::string> out;
        for (const auto& r : facade.debug.reports) out.push_back(r.expression + " | " + r.message);
        return out;
    }
    QuibTest::TestGameFacade facade;
};

TEST_F(SafeMemoryTest, EachViolatedConditionIsReportedInOrderAndNullAreasAreNotTouched) {
    char buffer[4] = {};
    // A call does not stop at its first violated condition: copying null to null with size 0 gives
    // three reports. Filling with 0 is reported as well, although its arguments are usable.
    // Comparisons that cannot be made return 0, the same as for equal areas.
    struct Case {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> reports;
    } cases[] = {
        {"copy nulls", [] { Quib::MemCopy(nullptr, nullptr, 0); },
         {"pDest != NULL | pObject should not be NULL", "pSource != NULL | pObject should not be NULL",
          "uSize > 0 | Attempt to MemCopy 0 bytes."}},
        {"move null source", [&] { Quib::MemMove(buffer, nullptr, 4); },
         {"pSource != NULL | pObject should not be NULL"}},
        {"fill zero", [&] { Quib::MemFill8(buffer, 0, 4); },
         {"uData > 0 | MemFill8 may be less efficient than MemClear.  Please use MemClear when setting memory to 0."}},
        {"fill null, size 0", [] { Quib::MemFill8(nullptr, 1, 0); },
         {"pDest != NULL | pObject should not be NULL", "uSize > 0 | Attempt to MemFill8 a buffer of size 0."}},
        {"clear size 0", [&] { Quib::MemClear(buffer, 0); }, {"uSize > 0 | Attempt to MemClear a buffer of size 0."}},
        {"compare null", [&] { EXPECT_EQ(Quib::MemCompare(buffer, nullptr, 4), 0); },
         {"pSource2 != NULL | pObject should not be NULL"}},
        {"compare 0 bytes", [&] { EXPECT_EQ(Quib::MemCompare(buffer, buffer, 0), 0); },
         {"uSize > 0 | Attempt to compare 0 bytes."}},
    };
    for (const Case& c : cases) {
        // Without this a case would also see the reports of those before it.
        facade.debug.Clear();
        c.call();
        EXPECT_EQ(Expressions(), c.reports) << c.name;
    }
}

TEST_F(SafeMemoryTest, OperationsDoTheirWork) {
    char text[] = "abcdef";
    // The areas overlap. A plain forward copy would read bytes it had already overwritten and give
    // "ababab".
    Quib::MemMove(text + 2, text, 4);
    EXPECT_STREQ(text, "ababcd");
    // The low byte of 0x141 is 0x41, the letter A.
    Quib::MemFill8(text, 0x141, 2);  // the low byte only
    EXPECT_STREQ(text, "AAabcd");
    // Zeroes the last two letters, so the text now ends after the fourth.
    Quib::MemClear(text + 4, 2);
    EXPECT_STREQ(text, "AAab");
    char copy[3];
    // The third byte is the terminator of the literal.
    Quib::MemCopy(copy, "xy", 3);
    EXPECT_STREQ(copy, "xy");
    EXPECT_LT(Quib::MemCompare("ab", "ac", 2), 0);
    // Bytes compare as unsigned: 0xFF is above 0x01, whereas as a signed char it would be -1 and
    // below it.
    EXPECT_GT(Quib::MemCompare("\xff", "\x01", 1), 0);
    EXPECT_EQ(Quib::MemCompare("ab", "ab", 2), 0);
    EXPECT_TRUE(facade.debug.reports.empty());
}

}  // namespace
