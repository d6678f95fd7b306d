// The runtime as the auxiliary core starts it: Math.random draws from the
// runtime's one generator, the XML objects parse with the runtime's own
// parser, and the profiler's switches reach the interpreter.
#include <vector>

#include "kiv/script/debug/kiv_random.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/natives/math/kiv_math_object.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/string/vy_string.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tools/kivasm/kiv_assembler.h"

namespace {

class RuntimeWiringTest : public zqtest::KivAuxTest {
  protected:
    // Runs `source` with a fresh object as its context; the object's
    // variables afterwards, as texts.
    std::string Run(const std::string& source, const char* variable) {
        KivAssembly assembly;
        EXPECT_TRUE(KivAssemble(source, assembly)) << assembly.error;
        KivMovieActions movie;
        KivBindMovieActions(movie, assembly.data.data(), static_cast<uint32_t>(assembly.data.size()),
                            assembly.constantFile.data(), static_cast<uint32_t>(assembly.constantFile.size()),
                            assembly.constantTableOffset, assembly.constantCount);
        KivActionStream stream;
        FixUpActions(movie, assembly.streams[0], stream);
        auto* context = new KivObject(KivVFT_Object, 8);
        context->AddRef();
        {
            KivExecuteScope run("test", nullptr, 0);
            gKivActionInterpreter.Execute(stream, stream.start, context, -1, nullptr);
        }
        VyStringC text("");
        if (KivValue* value = context->Lookup(VyStringC(variable))) value->toString(text);
        context->DestroyGCPointers();
        context->Release();
        UnfixActions(movie, stream);
        KivUnbindMovieActions(movie);
        return text.c_str();
    }
};

TEST_F(RuntimeWiringTest, MathRandomDrawsFromTheRuntimesGenerator) {
    KivRandom expected = KivGetProcessRandom();
    const std::string drawn = Run(R"(
        push "r", 0, "Math"
        getvariable
        push "random"
        callmethod
        setvariable
    )", "r");
    VyStringC want;
    KivValue* number = KivFloat::Create(KivMathNatives::RandomFloat(expected.GetRandom32()));
    number->AddRef();
    number->toString(want);
    number->Release();
    EXPECT_EQ(drawn, want.c_str());
    // RandomNumber and Math.random go on with the same sequence.
    EXPECT_EQ(GetRandom32(), expected.GetRandom32());
}

TEST_F(RuntimeWiringTest, XmlObjectsParseWithTheRuntimesParser) {
    EXPECT_EQ(Run(R"(
        push "doc", "<menu item='play'/>", 1, "XML"
        newobject
        setvariable
        push "n", "doc"
        getvariable
        push "firstChild"
        getmember
        push "nodeName"
        getmember
        setvariable
    )", "n"),
              "menu");
}

TEST_F(RuntimeWiringTest, TheProfilerIsSwitchedThroughTheRuntime) {
    EXPECT_FALSE(KivIsProfilingEnabled());
    KivEnableProfiling(true);  // the core's host table has a clock
    EXPECT_TRUE(gKivActionInterpreter.profiler.IsEnabled());
    KivUpdate(16, ~0u, 4);
    KivEnableProfiling(false);
    EXPECT_FALSE(gKivActionInterpreter.profiler.IsEnabled());
}

}  // namespace
