// Test fixture of the binding layer: a started script runtime whose level-0
// root is a plain object, a game facade that records the SDK's reports and
// prints, helpers that assemble and run a script on the root, and a script
// global gKelo whose processEventCallback appends every event it receives
// to _global.log as "adaptor|event|parameter|identifier;".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kiv/script/interp/kiv_action_stream.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "tests/kiv/script/runtime/runtime_fixture.h"
#include "tests/quib/core/facade/facade_fixture.h"
#include "tests/quibinterface/support/script_target.h"
#include "tools/kivasm/kiv_assembler.h"

namespace zqtest {

// Defines _global.log = "" and _global.gKelo.processEventCallback.
inline constexpr const char kEventCallbackScript[] = R"(
    push "_global"
    getvariable
    push "log", ""
    setmember
    push "_global"
    getvariable
    push "gKelo", 0
    initobject
    setmember
    push "_global"
    getvariable
    push "gKelo"
    getmember
    push "processEventCallback"
    definefunction "", "a", "b", "c", "d"
        push "_global"
        getvariable
        push "log", "_global"
        getvariable
        push "log"
        getmember
        push "a"
        getvariable
        add2
        push "|"
        add2
        push "b"
        getvariable
        add2
        push "|"
        add2
        push "c"
        getvariable
        add2
        push "|"
        add2
        push "d"
        getvariable
        add2
        push ";"
        add2
        setmember
    endfunction
    setmember
)";

// Gives each test a fresh script runtime with one root object, on which assembled scripts run and
// leave their results as variables. SetUp starts the allocator and runtime, creates the root,
// hooks it in as level zero and installs the event callback by running a script. Events then pile
// up in _global.log until TakeEvents reads and empties it. Scripts that were run stay loaded until
// TearDown, because functions they defined, such as that callback, are called later.
class BindingTest : public RuntimeTest {
  protected:
    // Static so that the level-zero hook, a lambda without captures, and the static helpers below
    // can reach it.
    static inline KivObject* sRoot = nullptr;

    void SetUp() override {
        RuntimeTest::SetUp();
        expectNoReports = false;
        StartAllocator();
        KivInitialize(nullptr, true);
        sRoot = new KivObject(KivVFT_Object, 8);
        // This reference and the collector root mark keep the object alive between scripts;
        // TearDown takes both back.
        sRoot->AddRef();
        sRoot->setGCRoot(1);
        KivMovieHooks movie = {};
        movie.levelZeroClip = [] { return static_cast<KivValue*>(sRoot); };
        KivSetMovieHooks(movie);
        Run(kEventCallbackScript);
    }
    // The order matters: scripts are unloaded while the runtime is still up, the hook is removed
    // before the root it returns is released, and delayed releases are flushed before the base
    // fixture's teardown.
    void TearDown() override {
        UnloadAll();
        KivSetMovieHooks({});
        sRoot->setGCRoot(0);
        sRoot->Release();
        sRoot = nullptr;
        KivDelayedRelease::Flush();
        RuntimeTest::TearDown();
    }

    // Assembles `source` and runs its first stream on the root.
    void Run(const std::string& source) {
        // Allocated on its own because the movie is bound to pointers into this assembly's
        // buffers, which must stay put while `scripts` grows. A failed assertion below returns
        // from Run alone, before the script joins the list, so UnloadAll sees only scripts that
        // were fully set up.
        auto script = std::make_unique<Script>();
        ASSERT_TRUE(KivAssemble(source, script->assembly)) << script->assembly.error;
        KivAssembly& a = script->assembly;
        ASSERT_TRUE(KivBindMovieActions(script->movie, a.data.data(), static_cast<uint32_t>(a.data.size()),
                                        a.constantFile.data(), static_cast<uint32_t>(a.constantFile.size()),
                                        a.constantTableOffset, a.constantCount));
        // Sized once before the loop, so that no stream moves after it has been fixed up.
        script->streams.assign(a.streams.size(), KivActionStream{});
        for (size_t i = 0; i < script->streams.size(); ++i) FixUpActions(script->movie, a.streams[i], script->streams[i]);
        scripts.push_back(std::move(script));
        const KivActionStream& first = scripts.back()->streams[0];
        gKivActionInterpreter.Execute(first, first.start, sRoot, -1, nullptr);
    }

    // A root variable as "i:5", "s:text", "b:true", "f:1.5", "undefined" or "none".
    static std::string Root(const char* name) { return Describe(sRoot->Lookup(VyStringC(name))); }
    static KivValue* RootValue(const char* name) { return sRoot->Lookup(VyStringC(name)); }
    // Null and undefined are answered before any conversion. Floats print with %g, so 1.5 gives
    // "f:1.5" and 2.0 gives "f:2"; a kind not listed gets "?:" before its text.
    static std::string Describe(const KivValue* v) {
        if (v == nullptr) return "none";
        if (v->isUndefined()) return "undefined";
        VyStringC text;
        v->toString(text);
        if (v->isFloat()) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "f:%g", static_cast<double>(v->toFloat()));
            return buffer;
        }
        const char* kind = v->isInteger() ? "i:" : v->isBoolean() ? "b:" : v->isString() ? "s:" : "?:";
        return kind + std::string(text.c_str());
    }
    // Every event the scripts received since the last call, then cleared.
    std::string TakeEvents() {
        // The log is emptied whatever was read, so take events often enough that the pending text
        // fits in 4096 bytes with its terminator.
        char buffer[4096] = {};
        KivGetVariable("_global.log", buffer, sizeof buffer);
        KivSetVariable("_global.log", "");
        return buffer;
    }

    QuibTest::FilledGameFacade game;
    ScriptTarget target;

  private:
    // Members are destroyed last to first, so the movie goes before the assembly whose buffers it
    // was bound to.
    struct Script {
        KivAssembly assembly;
        KivMovieActions movie;
        std::vector<KivActionStream> streams;
    };
    // Undoes Run backwards, newest script first and last stream first; a movie is unbound only
    // after all its streams are unfixed, and clearing the list then frees the buffers.
    void UnloadAll() {
        for (size_t s = scripts.size(); s-- > 0;) {
            Script& script = *scripts[s];
            for (size_t i = script.streams.size(); i-- > 0;) UnfixActions(script.movie, script.streams[i]);
            KivUnbindMovieActions(script.movie);
        }
        scripts.clear();
    }
    std::vector<std::unique_ptr<Script>> scripts;
};

}  // namespace zqtest
