// Movie-clip and text-field member names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kiv/script/natives/names/kiv_member_names.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Checks the two name tables, movie-clip members and text-field properties, which turn a name and
// a length into an entry with a numeric code. ClipCode and FieldCode reduce a lookup to that code,
// with 0 for a name that isn't found. The event test then carries the clip codes into
// KivEventBitOfCode and compares the bits with those KivNativeHash gives for the same names, so
// the two sources have to change together.
int32_t ClipCode(const char* name) {
    const KivMemberName* entry = LookupMovieClipMember(name, static_cast<int32_t>(std::strlen(name)));
    return entry != nullptr ? entry->code : 0;
}

int32_t FieldCode(const char* name) {
    const KivMemberName* entry = LookupTextFieldProperty(name, static_cast<int32_t>(std::strlen(name)));
    return entry != nullptr ? entry->code : 0;
}

TEST(MemberNames, MovieClipNamesAreExactAndCaseSensitive) {
    struct Case {
        const char* name;
        int32_t code;
    };
    // Near misses sit beside the real names: a change of case, a missing underscore, a doubled
    // letter and a longer tail all have to give 0.
    const Case cases[] = {{"_x", 1},           {"_X", 0},         {"_ymouse", 22},  {"extern", 23},
                          {"Boolean", 29},     {"boolean", 0},    {"attachMovie", 100},
                          {"createEmptyMovieClip", 116},          {"_renderflags", 131},
                          {"onKillFocus", 206}, {"onMouseWheel", 218}, {"x", 0},    {"_xx", 0},
                          {"onReleaseOutsideX", 0}};
    for (const Case& c : cases) EXPECT_EQ(ClipCode(c.name), c.code) << c.name;
    // The length given is the one looked at.
    EXPECT_EQ(LookupMovieClipMember("_xscale", 2)->code, 1);
    // The literal is three bytes long with its terminator, so comparing 21 characters would run
    // past its end. The length has to rule the name out first.
    EXPECT_EQ(LookupMovieClipMember("_x", 21), nullptr);
}

TEST(MemberNames, TextFieldPropertiesIncludeSizesButNotPosition) {
    // The tables number their members separately: 20 and 19 are text-field codes and mean nothing
    // in the clip table's numbering.
    EXPECT_EQ(FieldCode("_width"), 20);
    EXPECT_EQ(FieldCode("_height"), 19);
    EXPECT_EQ(FieldCode("_x"), 0);
    EXPECT_EQ(FieldCode("text"), 12);
    EXPECT_EQ(FieldCode("mouseWheelEnabled"), 21);
    EXPECT_EQ(FieldCode("Text"), 0);
}

// The member tables' own event bits, with the runtime strings they need.
class EventBits : public ValueTest {};

TEST_F(EventBits, EventCodesGiveTheMemberTablesBits) {
    expectNoReports = false;
    const char* names[] = {"onData",     "onDragOut",  "onDragOver", "onEnterFrame",     "onKeyDown",
                           "onKeyUp",    "onKillFocus", "onLoad",    "onMouseDown",      "onMouseMove",
                           "onMouseUp",  "onPress",    "onRelease",  "onReleaseOutside", "onRollOut",
                           "onRollOver", "onSetFocus", "onUnload",   "onMouseWheel"};
    for (const char* name : names) {
        const int32_t code = ClipCode(name);
        const uint32_t bit = KivNativeHash::EventHandlerBit(VyStringC(name));
        // The hash says "no bit" with 0 and the code lookup says it with -1, so the two are
        // translated before they are compared.
        EXPECT_EQ(KivEventBitOfCode(code), bit == 0 ? -1 : static_cast<int32_t>(bit)) << name;
    }
    EXPECT_EQ(KivEventBitOfCode(206), -1);
    // 219 is one past onMouseWheel's 218. It gives 0, not the -1 of a known event without a bit.
    EXPECT_EQ(KivEventBitOfCode(219), 0);
    EXPECT_EQ(zqtest::KivHost::Reported("nTableIndex >= 0"), zqtest::kDebugChecksCompiled);
}

}  // namespace
