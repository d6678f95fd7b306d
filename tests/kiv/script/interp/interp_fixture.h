// Test fixture: the value layer's runtime plus the interpreter, with helpers
// that assemble a script, bind and fix up its streams, and run them on a
// context object.
#pragma once

#include <cstdio>
#include <string>

#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "tests/kiv/script/value/value_fixture.h"
#include "tools/kivasm/kiv_assembler.h"

class InterpreterTest : public ValueTest {
  protected:
    virtual KivInterpreterSizes Sizes() const { return {}; }

    // _global and the extension registry are the interpreter's classes; the
    // other built-in objects stay plain objects here.
    static KivValue* CreateBuiltin(int32_t type) {
        KivValue* made = KivCreateInterpreterObject(type);
        return made != nullptr ? made : new KivObject(type, 8);
    }

    void SetUp() override {
        KivSetInterpreterValueSizes();
        KivBuiltinFactory factory = {};
        factory.createObject = CreateBuiltin;
        KivValueStatics::SetBuiltinFactory(factory);
        ValueTest::SetUp();
        ASSERT_TRUE(KivRuntimeBlocks::CreateRegisterBlock(8));
        ASSERT_TRUE(gKivActionInterpreter.Create(Sizes()));
        context = new KivObject(KivVFT_Object, 8);
        context->AddRef();
        context->setGCRoot(1);  // held by the test, so a collection keeps it
    }
    void TearDown() override {
        Unload();
        context->setGCRoot(0);
        context->Release();
        KivDelayedRelease::Flush();
        gKivActionInterpreter.Destroy();
        KivRuntimeBlocks::DestroyRegisterBlock();
        ValueTest::TearDown();
        KivValueStatics::SetBuiltinFactory({});
    }

    // Assembles and fixes up every stream; false when the text is refused.
    bool Load(const std::string& source) {
        Unload();
        if (!KivAssemble(source, assembly)) {
            ADD_FAILURE() << assembly.error;
            return false;
        }
        EXPECT_TRUE(KivBindMovieActions(movie, assembly.data.data(), static_cast<uint32_t>(assembly.data.size()),
                                        assembly.constantFile.data(),
                                        static_cast<uint32_t>(assembly.constantFile.size()),
                                        assembly.constantTableOffset, assembly.constantCount));
        streams.assign(assembly.streams.size(), KivActionStream{});
        for (size_t i = 0; i < streams.size(); ++i) FixUpActions(movie, assembly.streams[i], streams[i]);
        loaded = true;
        return true;
    }
    void Unload() {
        if (!loaded) return;
        for (size_t i = streams.size(); i-- > 0;) UnfixActions(movie, streams[i]);
        KivUnbindMovieActions(movie);
        loaded = false;
    }
    // Loads and runs stream 0 to its end.
    void Run(const std::string& source) {
        if (!Load(source)) return;
        gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
    }
    KivValue* Variable(const char* name) { return context->Lookup(VyStringC(name)); }
    // Runs `setup`, a bounded read of `name` (left on the stack), a store of
    // 1 into `name`, and a flush.
    void ReadThenReplace(const std::string& setup, const std::string& name) {
        ASSERT_TRUE(Load(setup + "\nstream\npush \"" + name + "\"\ngetvariable\nstream\npush \"" + name +
                         "\", 1\nsetvariable\n"));
        gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
        const int32_t length = static_cast<int32_t>(streams[1].validEnd - streams[1].start);
        gKivActionInterpreter.Execute(streams[1], streams[1].start, context, length, nullptr);
        gKivActionInterpreter.Execute(streams[2], streams[2].start, context, -1, nullptr);
        ASSERT_EQ(gKivActionInterpreter.stackSize(), 1);
        KivDelayedRelease::Flush();
    }

    // "i:5", "f:1.5", "b:true", "s:text", "undefined" or "none".
    static std::string Describe(const KivValue* v) {
        if (v == nullptr) return "none";
        if (v->isUndefined()) return "undefined";
        VyStringC text;
        v->toString(text);
        const char* kind = v->isInteger() ? "i:" : v->isFloat() ? "f:" : v->isBoolean() ? "b:" : v->isString() ? "s:" : "?:";
        if (v->isFloat()) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "f:%g", static_cast<double>(v->toFloat()));
            return buffer;
        }
        return kind + std::string(text.c_str());
    }

    KivObject* context = nullptr;
    KivAssembly assembly;
    KivMovieActions movie;
    std::vector<KivActionStream> streams;
    bool loaded = false;
};
