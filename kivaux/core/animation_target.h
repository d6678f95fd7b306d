// The host's handle on one runtime target: a stage with its root movie, its
// input, timers and display lists. The host queues input from any thread,
// runs the update on the simulation thread and the render on the render
// thread; movie data that finished loading is handed to the runtime at the
// start of the next update. A target makes itself the calling thread's
// current target when made and at each update and render, which is how the
// core's callbacks find it.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "engine/thread/sync/mutex.h"
#include "kivaux/core/animation_policy.h"
#include "kivaux/core/kivaux_object.h"
#include "kivaux/core/name_registry.h"

class KivTarget;
class KivValue;

namespace Vy::kivaux::runtime {

class AnimationPolicy;
class AnimationPackage;
class IExternValue;
class IFsCommand;
class ICustomControlFactory;

class IAnimationTarget : public IObject {
  public:
    const char* GetTypeName() const override { return "IAnimationTarget"; }
    virtual void Update(int32_t value) = 0;
    virtual void Render(int32_t value) = 0;
    virtual void LoadMainAnimation(const char* name) = 0;
    virtual void LoadInternalAnimation(const char* name, const char* destination) = 0;
    virtual void CallFunctionWithStrings(const char* function, char* result, int32_t resultSize, const char* path,
                                         int32_t count, ...) = 0;
    virtual void CallFunctionWithValues(const char* function, char* result, int32_t resultSize, const char* path,
                                        int32_t count, ...) = 0;
    virtual void CallFunctionWithStringsV(const char* function, char* result, int32_t resultSize, const char* path,
                                          int32_t count, va_list arguments) = 0;
    virtual void CallFunctionWithValuesV(const char* function, char* result, int32_t resultSize, const char* path,
                                         int32_t count, va_list arguments) = 0;
    virtual void UnloadMainAnimation() = 0;
    virtual void UnloadAnimation(const char* destination) = 0;
    virtual void SetBackgroundColour(uint32_t colour) = 0;
    virtual uint32_t GetBackgroundColour() const = 0;
    virtual void GetStageSize(float* width, float* height) = 0;
    virtual void RequestGarbageCollect() = 0;
    virtual bool HasStage() = 0;
    virtual void AddAnimationSearchPath(const char* path) = 0;
    virtual void ClearAnimationSearchPath() = 0;
    virtual void QueueKeyboardInput(int32_t keyCode, bool pressed) = 0;
    virtual void QueueMousePosition(int32_t x, int32_t y) = 0;
    virtual void QueueMouseInput(int32_t code, int32_t flag) = 0;
    virtual void QueueMouseButtonInput(bool pressed) = 0;
    virtual void QueueControllerInput(int32_t controller, int32_t keyCode, bool pressed) = 0;
    virtual void QueueAnalogStickInput(int32_t controller, int32_t side, float x, float y) = 0;
    virtual void QueueAnalogTriggerInput(int32_t controller, int32_t triggerCode, float value) = 0;
    virtual void AddExternVariable(IExternValue* value) = 0;
    virtual IExternValue* RemoveExternVariable(const char* name) = 0;
    virtual void AddCommand(IFsCommand* command) = 0;
    virtual IFsCommand* RemoveCommand(const char* name) = 0;
    virtual void AddControlFactory(const char* type, ICustomControlFactory* factory) = 0;
    virtual ICustomControlFactory* RemoveControlFactory(const char* type) = 0;
};

// One queued input event: kind 0 button (key, state, controller), 1 pointer
// position (x, y), 2 analog (x, y as floats, controller, code); 4 is none.
struct KivAuxInputStore {
    int32_t kind = 4;
    int32_t values[4] = {0, 0, 0, 0};
};

class AnimationTargetImpl final : public IAnimationTarget {
  public:
    explicit AnimationTargetImpl(const AnimationPolicy* policy);
    ~AnimationTargetImpl() override;
    AnimationTargetImpl(const AnimationTargetImpl&) = delete;
    AnimationTargetImpl& operator=(const AnimationTargetImpl&) = delete;

    // The calling thread's current target (null when none).
    static AnimationTargetImpl* GetCurrent();
    static void SetCurrent(AnimationTargetImpl* target);

    void Update(int32_t value) override;
    void Render(int32_t value) override;
    // Renders the movie's current state rather than the next step after the
    // last render: for the first picture after a spell without drawing.
    void RenderCurrent(int32_t value);
    void LoadMainAnimation(const char* name) override;
    void LoadInternalAnimation(const char* name, const char* destination) override;
    void CallFunctionWithStrings(const char* function, char* result, int32_t resultSize, const char* path,
                                 int32_t count, ...) override;
    void CallFunctionWithValues(const char* function, char* result, int32_t resultSize, const char* path,
                                int32_t count, ...) override;
    void CallFunctionWithStringsV(const char* function, char* result, int32_t resultSize, const char* path,
                                  int32_t count, va_list arguments) override;
    void CallFunctionWithValuesV(const char* function, char* result, int32_t resultSize, const char* path,
                                 int32_t count, va_list arguments) override;
    void UnloadMainAnimation() override;
    void UnloadAnimation(const char* destination) override;
    void SetBackgroundColour(uint32_t colour) override { mBackgroundColour = colour; }
    uint32_t GetBackgroundColour() const override { return mBackgroundColour; }
    void GetStageSize(float* width, float* height) override;
    void RequestGarbageCollect() override;
    bool HasStage() override;
    void AddAnimationSearchPath(const char* path) override;
    void ClearAnimationSearchPath() override;
    void QueueKeyboardInput(int32_t keyCode, bool pressed) override;
    void QueueMousePosition(int32_t x, int32_t y) override;
    void QueueMouseInput(int32_t code, int32_t flag) override;
    void QueueMouseButtonInput(bool pressed) override;
    void QueueControllerInput(int32_t controller, int32_t keyCode, bool pressed) override;
    void QueueAnalogStickInput(int32_t controller, int32_t side, float x, float y) override;
    void QueueAnalogTriggerInput(int32_t controller, int32_t triggerCode, float value) override;
    void AddExternVariable(IExternValue* value) override;
    IExternValue* RemoveExternVariable(const char* name) override;
    void AddCommand(IFsCommand* command) override;
    IFsCommand* RemoveCommand(const char* name) override;
    void AddControlFactory(const char* type, ICustomControlFactory* factory) override;
    ICustomControlFactory* RemoveControlFactory(const char* type) override;

    const AnimationPolicy* GetPolicy() const { return mpPolicy; }
    KivTarget* GetRuntimeTarget() const { return mpRuntimeTarget; }
    IExternValue* FindExternVariable(const char* name) { return mExternValues.Find(name); }
    IFsCommand* FindCommand(const char* name) { return mCommands.Find(name); }
    ICustomControlFactory* FindControlFactory(const char* name) { return mControlFactories.Find(name); }

    // A package whose two assets arrived; handed over at the next update.
    void PushPendingPackage(AnimationPackage* package);
    bool HasPendingPackages();
    // The step lengths of the next update and render (milliseconds).
    int32_t NextSimulationStep() { return NextStep(mpPolicy->mSimulationStepMs, mSimulationMark); }
    int32_t NextRenderStep() { return NextStep(mpPolicy->mRenderStepMs, mRenderMark); }
    // Queued input records (tests and diagnostics).
    int32_t GetQueuedInputCount();
    bool GetQueuedInput(int32_t index, KivAuxInputStore* out);

  private:
    struct PendingNode {
        AnimationPackage* package;
        PendingNode* next;
    };
    int32_t NextStep(int32_t fixedStep, uint64_t& mark);
    void RenderStep(int32_t elapsedMs, int32_t value);
    void QueueInput(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d);
    void DeliverPackages();
    void DeliverInput();

    const AnimationPolicy* mpPolicy;
    uint64_t mRenderMark = 0;
    uint64_t mSimulationMark = 0;
    uint32_t mBackgroundColour = 0;
    NameRegistry<IExternValue> mExternValues;
    NameRegistry<IFsCommand> mCommands;
    NameRegistry<ICustomControlFactory> mControlFactories;
    PendingNode* mpPending = nullptr;
    KivAuxInputStore** mpInput = nullptr;
    int32_t mInputCount = 0;
    int32_t mInputCapacity = 0;
    Vy::Thread::Mutex mInputMutex;
    Vy::Thread::Mutex mPendingMutex;
    KivTarget* mpRuntimeTarget = nullptr;
};

}  // namespace Vy::kivaux::runtime
