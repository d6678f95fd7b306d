// A stand-in for the main movie's animation target: script calls go to the
// started runtime (the level-0 root's scope), everything else does nothing.
#pragma once

#include <cstdarg>

#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kivaux/core/animation_target.h"

namespace zqtest {

// Lets the binding call script functions without a real movie: calls with string arguments are
// counted and passed on to the script runtime. The remaining methods ignore their input and, where
// a result is needed, return fixed answers, so input, rendering and registrations leave no trace
// here.
class ScriptTarget final : public Vy::kivaux::runtime::IAnimationTarget {
  public:
    // Packs the variable arguments into a va_list and goes through the V form, so a call is
    // counted once whichever of the two was used. The list stays valid until va_end, after the
    // runtime has returned.
    void CallFunctionWithStrings(const char* function, char* result, int32_t resultSize, const char* path,
                                 int32_t count, ...) override {
        va_list args;
        va_start(args, count);
        CallFunctionWithStringsV(function, result, resultSize, path, count, args);
        va_end(args);
    }
    void CallFunctionWithStringsV(const char* function, char* result, int32_t resultSize, const char* path,
                                  int32_t count, va_list arguments) override {
        // Counted before forwarding, so the call is already included while the script function
        // runs.
        ++calls;
        KivCallFunctionWithStringsV(function, result, resultSize, path, count, arguments);
    }
    // Neither value form writes to the result buffer, so a caller finds there whatever it held
    // before.
    void CallFunctionWithValues(const char*, char*, int32_t, const char*, int32_t, ...) override {}
    void CallFunctionWithValuesV(const char*, char*, int32_t, const char*, int32_t, va_list) override {}
    void Update(int32_t) override {}
    void Render(int32_t) override {}
    void LoadMainAnimation(const char*) override {}
    void LoadInternalAnimation(const char*, const char*) override {}
    void UnloadMainAnimation() override {}
    void UnloadAnimation(const char*) override {}
    void SetBackgroundColour(uint32_t) override {}
    uint32_t GetBackgroundColour() const override { return 0; }
    // Writes through both pointers unconditionally, so neither may be null.
    void GetStageSize(float* width, float* height) override { *width = 640.0f, *height = 480.0f; }
    void RequestGarbageCollect() override {}
    bool HasStage() override { return true; }
    void AddAnimationSearchPath(const char*) override {}
    void ClearAnimationSearchPath() override {}
    void QueueKeyboardInput(int32_t, bool) override {}
    void QueueMousePosition(int32_t, int32_t) override {}
    void QueueMouseInput(int32_t, int32_t) override {}
    void QueueMouseButtonInput(bool) override {}
    void QueueControllerInput(int32_t, int32_t, bool) override {}
    void QueueAnalogStickInput(int32_t, int32_t, float, float) override {}
    void QueueAnalogTriggerInput(int32_t, int32_t, float) override {}
    void AddExternVariable(Vy::kivaux::runtime::IExternValue*) override {}
    // The Add methods keep nothing, so there is never an object to hand back.
    Vy::kivaux::runtime::IExternValue* RemoveExternVariable(const char*) override { return nullptr; }
    void AddCommand(Vy::kivaux::runtime::IFsCommand*) override {}
    Vy::kivaux::runtime::IFsCommand* RemoveCommand(const char*) override { return nullptr; }
    void AddControlFactory(const char*, Vy::kivaux::runtime::ICustomControlFactory*) override {}
    Vy::kivaux::runtime::ICustomControlFactory* RemoveControlFactory(const char*) override { return nullptr; }

    // Nothing here resets it; within one test, compare the values before and after a step.
    int calls = 0;
};

}  // namespace zqtest
