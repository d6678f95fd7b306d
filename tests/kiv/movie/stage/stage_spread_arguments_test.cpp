// Function.apply spreads an array onto the value stack: all of it, or, when
// the stack has no room for it, none (reported), and the call then gives the
// undefined value. Either way the expression around the call keeps its
// pending values, outside a function and inside one.
#include <string>

#include "kiv/script/interp/kiv_interpreter.h"
#include "tests/kiv/movie/stage/stage_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// An array's length and what the two statements store.
struct SpreadCase {
    int32_t length;
    const char* outside;  // _root.r
    const char* inside;   // _root.s
    bool reported;
};

class StageSpreadArgumentsTest : public StageTest, public ::testing::WithParamInterface<SpreadCase> {
  protected:
    // a = an array of `length` 65s; then
    //   _root.r = ("pre" + String.fromCharCode.apply(null, a) + "post").length
    // and, through a function whose caller has pending values of its own,
    //   _root.s = "<" + f() + ">" where f returns the same expression.
    void RunApplyOf(int32_t length) {
        expectNoReports = false;
        const std::string expression = R"(
            push "pre", "a"
            getvariable
            push null, 2, "String"
            getvariable
            push "fromCharCode"
            getmember
            push "apply"
            callmethod
            add2
            push "post"
            add2
            push "length"
            getmember
        )";
        LoadScript(R"(
            push "a", 0, "Array"
            newobject
            setvariable
        )" + ScriptLoop("i", length, R"(
            push "a"
            getvariable
            push "i"
            getvariable
            push 65
            setmember
        )") + R"(
            definefunction "f"
        )" + expression + R"(
                return
            endfunction
            push "_root"
            getvariable
            push "r"
        )" + expression + R"(
            setmember
            push "_root"
            getvariable
            push "s", "<", 0, "f"
            callfunction
            add2
            push ">"
            add2
            setmember
            push "depth"
            pushbyte 0
            setvariable
        )");
    }
    void LoadScript(const std::string& source) {
        KivMovieBuilder movie(Actions(source));
        movie.SetFrameDuration(kStageFrameMs);
        movie.SetMainFrames({{movie.ActionControl(0)}, {}});
        Load("script", "_level0", movie);
    }
};

// The value stack holds 384 values. Below the call's arguments the frame
// script keeps three pending (_root, "r" and "pre"), so 381 elements fit
// there; inside the function its caller keeps three (_root, "s" and "<")
// and its own frame one ("pre"), so 380 fit. A refused call gives the
// undefined value: "pre" + undefined + "post" has 7 characters.
TEST_P(StageSpreadArgumentsTest, AnArrayTheStackHoldsIsSpreadWholeAndOneItCannotIsRefusedWhole) {
    ASSERT_EQ(gKivActionInterpreter.stack.GetCapacity(), 384);
    const SpreadCase& c = GetParam();
    RunApplyOf(c.length);
    EXPECT_EQ(Variable("_root.r"), c.outside);
    EXPECT_EQ(Variable("_root.s"), c.inside);
    EXPECT_EQ(Variable("_root.depth"), "0");  // the statement after the calls ran
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
    // One report per run, however many calls it refuses.
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(zqtest::KivHost::ReportCount(), c.reported ? 1u : 0u);
        EXPECT_EQ(zqtest::KivHost::Reported("m_nElements < m_nCapacity"), c.reported);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, StageSpreadArgumentsTest,
                         ::testing::Values(SpreadCase{0, "7", "<7>", false}, SpreadCase{300, "307", "<307>", false},
                                           SpreadCase{380, "387", "<387>", false},
                                           SpreadCase{381, "388", "<7>", true}, SpreadCase{382, "7", "<7>", true},
                                           SpreadCase{384, "7", "<7>", true}, SpreadCase{10000, "7", "<7>", true}));

}  // namespace
