// Allocation failures swept over the UI runtime's start-up, binding a
// movie's scripts, fixing up their streams, running them (functions,
// objects, arrays, texts joined at run time) and shutting down. A refused
// host request must end in a refused start, bind or fix-up, or in a run that
// stops or carries on with what it has; never a crash, and every host block
// comes back at shut-down.
#include <gtest/gtest.h>

#include <vector>

#include "kiv/script/interp/kiv_action_stream.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/value/kiv_object.h"
#include "tests/kiv/script/runtime/runtime_fixture.h"
#include "tests/support/allocation_sweep.h"
#include "tools/kivasm/kiv_assembler.h"

namespace {

const char* const kSweepScript = R"(
    definefunction2 "Point", 0x1, 2:"x"
        pushregister 1
        push "x"
        pushregister 2
        setmember
    endfunction
    push "p", 7, 1, "Point"
    newobject
    setvariable
    push "o", "name", "pitch", "size", 105, 2
    initobject
    setvariable
    push "a", "left", "right", 3.5, 3
    initarray
    setvariable
    push "t", "kick", " off"
    add2
    setvariable
)";

// The text of a scope's variable, or "" when it is missing or no text.
std::string TextOf(KivObject* scope, const char* name) {
    KivValue* value = scope->Lookup(VyStringC(name));
    if (value == nullptr || !value->isString()) return "";
    VyStringC text;
    value->toString(text);
    return text.c_str() != nullptr ? text.c_str() : "";
}

// Binds, fixes up and runs the scripts on a fresh scope; true when all of
// it worked and the run reached its end.
bool BindFixAndRun(const KivAssembly& scripts) {
    KivMovieActions actions;
    bool ok = KivBindMovieActions(actions, scripts.data.data(), static_cast<uint32_t>(scripts.data.size()),
                                  scripts.constantFile.data(), static_cast<uint32_t>(scripts.constantFile.size()),
                                  scripts.constantTableOffset, scripts.constantCount);
    const bool bound = ok;
    std::vector<KivActionStream> fixed(bound ? scripts.streams.size() : 0);
    for (size_t i = 0; i < fixed.size(); ++i) ok = FixUpActions(actions, scripts.streams[i], fixed[i]) && ok;
    auto* scope = new KivObject(KivVFT_Object, 8);  // null when the value pool refuses
    ok = ok && scope != nullptr;
    if (scope != nullptr) scope->AddRef();
    if (ok) gKivActionInterpreter.Execute(fixed[0], fixed[0].start, scope, -1, nullptr);
    ok = ok && TextOf(scope, "t") == "kick off";
    if (scope != nullptr) scope->Release();
    for (size_t i = fixed.size(); i-- > 0;) UnfixActions(actions, fixed[i]);
    if (bound) KivUnbindMovieActions(actions);
    return ok;
}

class RuntimeAllocationSweep : public RuntimeTest {};

TEST_F(RuntimeAllocationSweep, StartUpScriptsAndShutDownEndInRefusalsOrWholeRuns) {
    expectNoReports = false;  // refused requests are reported by the runtime
    KivAssembly scripts;
    ASSERT_TRUE(KivAssemble(kSweepScript, scripts)) << scripts.error;
    zqtest::FailurePlan plan;
    const auto counts = zqtest::SweepAllocationFailures("UI runtime and scripts", plan, [&](zqtest::FailurePlan& p) {
        zqtest::KivHost::plan = &p;
        bool ok = false;
        // Small pools, so the scripts make them grow.
        if (KivInitializeAllocator(2048, 2048, 2048, 2048) != nullptr) {
            KivInitialize(nullptr, true);
            ok = BindFixAndRun(scripts);
            KivShutdown();
            KivShutdownAllocator();
        }
        KivClearRuntimeThreads();
        zqtest::KivHost::plan = nullptr;
        EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), 0) << "runtime memory left behind";
        return ok;
    });
    EXPECT_GT(counts.failed, 0);
}

}  // namespace
