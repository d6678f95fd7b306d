/*
 * Runs a table of byte strings through the UTF-8 to UCS-2 conversion and compares the unit count,
 * the units, the terminator and the reported message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivaux/core/render_interfaces.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Vy::kivaux::runtime::IString;

struct Case {
    const char* name;
    std::string utf8;
    std::vector<uint16_t> units;
    const char* report;  // expected report, or null
};

TEST(Utf8ToUcs2Test, DecodesOneToThreeByteSequencesAndStopsOrSkipsOnBadInput) {
    ZQ_NEEDS_ASSERTIONS();
    // 0xC3 0xA9 decodes as (0x03 << 6) | 0x29 = 0xE9; the bad continuation 0x29 yields the same
    // unit, but with a report. The four-byte literal is split before "b" because a hex escape
    // would otherwise swallow that letter as another digit.
    const Case cases[] = {
        {"ascii", "abc", {'a', 'b', 'c'}, nullptr},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}, nullptr},
        {"stray continuation stops with a question mark", "A\x80Z", {'A', '?'}, "Invalid Unicode Sequence Encountered"},
        {"four-byte sequences are skipped", "a\xF0\x9F\x98\x80" "b", {'a', 'b'},
         "The string is probably corrupted! (UCS-4 Character encountered, this is not supported)"},
        {"a bad continuation keeps its low bits", "\xC3\x29", {static_cast<uint16_t>(0xC0 | 0x29)},
         "Not a valid UTF-8 character!!"},
        {"a sequence cut by the end decodes no further", "x\xE2\x82", {'x'}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqtest::DispatchCapture capture;
        // No case yields more units than bytes, so one slot per byte plus the terminator is
        // enough. The 0xFFFF fill makes a missing terminator visible.
        std::vector<uint16_t> out(c.utf8.size() + 1, 0xFFFF);
        const int32_t n = IString::UTF8ToUCS2(c.utf8.data(), static_cast<int32_t>(c.utf8.size()), out.data());
        ASSERT_EQ(n, static_cast<int32_t>(c.units.size()));
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + n), c.units);
        EXPECT_EQ(out[n], 0);
        if (c.report != nullptr) {
            EXPECT_TRUE(capture.ReportedMessage(c.report));
        } else {
            EXPECT_TRUE(capture.asserts.empty());
        }
    }
}

}  // namespace
