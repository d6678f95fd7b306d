// Test fixture for the native objects: the value layer and the interpreter's
// stacks (interp_fixture.h), the native classes' sizes set before the pools
// are made, and helpers that call a native method the way the interpreter
// does (arguments on the operand stack, argument 0 on top).
#pragma once

#include <initializer_list>
#include <string>

#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "tests/kiv/script/interp/interp_fixture.h"

class NativesTest : public InterpreterTest {
  protected:
    void SetUp() override {
        KivSetValueTypeSize(KivVFT_Array, sizeof(KivArray));
        SetSizes();
        InterpreterTest::SetUp();
        KivSetTypeTextFunction(KivVFT_Array, KivArrayNatives::TypeText);
    }
    void TearDown() override {
        DropHeld();
        KivNativeMethodTable::ReleaseAll();
        KivSetTypeTextFunction(KivVFT_Array, nullptr);
        InterpreterTest::TearDown();
    }
    // Further class sizes for a suite.
    virtual void SetSizes() {}

    // Calls `function` (a native function value) on `self` with `args`, as
    // the interpreter's call procedure does; the result is held by the test.
    KivValue* CallFunction(KivValue* function, KivValue* self, std::initializer_list<KivValue*> args) {
        EXPECT_NE(function, nullptr);
        if (function == nullptr || !function->isNativeFunction()) return KivValueStatics::Undefined();
        KivActionInterpreter& in = gKivActionInterpreter;
        const int32_t count = static_cast<int32_t>(args.size());
        for (auto it = args.end(); it != args.begin();) in.stackPush(*--it);
        KivValue* result = static_cast<KivNativeFunction*>(function)->Call(self, count);
        in.stackPopAndPush(count, result);
        KivValue* top = in.stackAt(0);
        Hold(top);
        in.stackPop();
        return top;
    }
    // Looks `method` up on `self` (its GetMember) and calls it.
    KivValue* Call(KivValue* self, const char* method, std::initializer_list<KivValue*> args = {}) {
        return CallFunction(self->GetMember(VyStringC(method)), self, args);
    }

    KivValue* I(int32_t v) { return Hold(KivInteger::Create(v)); }
    KivValue* F(float v) { return Hold(KivFloat::Create(v)); }
    KivValue* S(const char* text) { return Hold(KivString::Create(text)); }
    KivValue* U() { return KivValueStatics::Undefined(); }
    KivArray* A(std::initializer_list<KivValue*> values) {
        KivArray* array = Hold(KivArray::Create());
        int32_t i = 0;
        for (KivValue* v : values) array->SetAt(i++, v);
        return array;
    }
    static std::string Text(const KivValue* value) {
        VyStringC text;
        value->toString(text);
        return text.c_str();
    }
};
