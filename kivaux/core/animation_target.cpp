#include "kivaux/core/animation_target.h"

#include <chrono>
#include <cstdarg>
#include <new>

#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/movie/stage/kiv_stage_calls.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/input/kiv_input.h"
#include "kiv/script/runtime/kiv_movie_layer.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_saved_input.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kivaux/core/animation_package.h"
#include "kivaux/core/animation_policy.h"
#include "kivaux/core/asset_interfaces.h"
#include "kivaux/core/core_impl.h"
#include "kivaux/core/core_report.h"
#include "kivaux/core/host_interfaces.h"

namespace Vy::kivaux::runtime {

namespace {

constexpr int32_t kMaxKeyCode = 502;
constexpr int32_t kMaxController = 7;
constexpr int32_t kTriggerLeft = 308;
constexpr int32_t kTriggerRight = 309;

// The processor clock of the step lengths: nanoseconds stand in for cycles.
uint64_t CycleCount() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
constexpr uint64_t kCyclesPerMs = 1000000;

int32_t FloatBits(float value) {
    int32_t bits;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

AnimationTargetImpl* AnimationTargetImpl::GetCurrent() {
    CoreImpl* core = GetCoreImpl();
    return core != nullptr ? static_cast<AnimationTargetImpl*>(core->GetTargetSlot().GetValue()) : nullptr;
}

void AnimationTargetImpl::SetCurrent(AnimationTargetImpl* target) {
    if (CoreImpl* core = GetCoreImpl()) core->GetTargetSlot().SetValue(target);
}

AnimationTargetImpl::AnimationTargetImpl(const AnimationPolicy* policy) : mpPolicy(policy) {
    SetCurrent(this);
    KivAnimationTargetSizes sizes;
    sizes.iMaxIntervalTimers = policy->mTargetSizes[0];
    sizes.iMaxQueuedInputs = policy->mTargetSizes[1];
    sizes.iListenerSetSize = policy->mTargetSizes[2];
    sizes.iInputSetSize = policy->mTargetSizes[3];
    sizes.iButtonSetSize = policy->mTargetSizes[4];
    sizes.iActionQueueSize = policy->mTargetSizes[5];
    mpRuntimeTarget = KivCreateTarget(sizes);
    // The host's saved input: a recording, or a stream to play back.
    if (SavedInputHandler* saved = policy->mpSavedInputHandler) {
        if (saved->IsRecording()) {
            KivSetSavedInputRecording(true);
        } else if (saved->IsPlayingBack()) {
            KivStartSavedInputPlayback(saved->GetPlaybackData(), saved->GetPlaybackSize());
        }
    }
    mInputCapacity = 16;
    mpInput = static_cast<KivAuxInputStore**>(CoreAlloc(sizeof(KivAuxInputStore*) * mInputCapacity, "InputQueue"));
    if (mpInput == nullptr) mInputCapacity = 0;
}

AnimationTargetImpl::~AnimationTargetImpl() {
    if (mpRuntimeTarget != nullptr) KivDestroyTarget(mpRuntimeTarget);
    for (int32_t i = 0; i < mInputCount; ++i) CoreDelete(mpInput[i]);
    CoreFree(mpInput);
    // Packages that never reached the runtime still own their assets.
    while (mpPending != nullptr) {
        PendingNode* node = mpPending;
        mpPending = node->next;
        CoreDelete(node->package);
        CoreFree(node);
    }
    if (GetCurrent() == this) SetCurrent(nullptr);
}

int32_t AnimationTargetImpl::NextStep(int32_t fixedStep, uint64_t& mark) {
    if (mpPolicy->mbRealTime == 0) return fixedStep;
    const uint64_t now = CycleCount();
    if (mark == 0) {
        mark = now;
        return 1;
    }
    const uint64_t elapsed = (now - mark) / kCyclesPerMs;
    if (elapsed == 0) return 0;  // short intervals add up
    mark = now;
    return static_cast<int32_t>(elapsed);
}

void AnimationTargetImpl::PushPendingPackage(AnimationPackage* package) {
    auto* node = static_cast<PendingNode*>(CoreAlloc(sizeof(PendingNode), "PendingPackage"));
    if (node == nullptr) {
        HandOverEmpty(package->GetFile());
        CoreDelete(package);
        return;
    }
    Vy::Thread::ScopedLock lock(mPendingMutex);
    node->package = package;
    node->next = mpPending;
    mpPending = node;
}

bool AnimationTargetImpl::HasPendingPackages() {
    Vy::Thread::ScopedLock lock(mPendingMutex);
    return mpPending != nullptr;
}

void AnimationTargetImpl::DeliverPackages() {
    for (;;) {
        AnimationPackage* package = nullptr;
        {
            Vy::Thread::ScopedLock lock(mPendingMutex);
            if (mpPending == nullptr) return;
            PendingNode* node = mpPending;
            mpPending = node->next;
            package = node->package;
            CoreFree(node);
        }
        if (package->GetFile()) {
            IAsset* movie = package->GetMovieAsset();
            IAsset* constants = package->GetConstantAsset();
            KivSetAnimationData(package->GetFile(), movie->GetData(), movie->GetSize(), constants->GetData(),
                                constants->GetSize(), package);
        }
        package->DropConstantsAndFile();
    }
}

void AnimationTargetImpl::DeliverInput() {
    // The batch is taken off the queue and handed to the runtime with the
    // mutex free: input queued meanwhile waits for the next update.
    KivAuxInputStore** batch = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    {
        Vy::Thread::ScopedLock lock(mInputMutex);
        if (mInputCount == 0) return;
        batch = mpInput;
        count = mInputCount;
        capacity = mInputCapacity;
        mpInput = nullptr;
        mInputCount = mInputCapacity = 0;
    }
    {
        KivTargetScope scope(mpRuntimeTarget, false);
        for (int32_t i = 0; i < count; ++i) {
            const KivAuxInputStore& r = *batch[i];
            switch (r.kind) {
                case 0:
                    KivAddInput(r.values[0], r.values[1], r.values[2]);
                    break;
                case 1:
                    KivSetMousePosition(r.values[0], r.values[1]);
                    KivClipOps::SetMousePosition(r.values[0], r.values[1]);
                    break;
                case 2:
                    KivAddInput(r.values[0], r.values[1], r.values[2], r.values[3]);
                    break;
                default:
                    break;
            }
            CoreDelete(batch[i]);
        }
    }
    // The array goes back to the queue unless input queued meanwhile made
    // a new one.
    Vy::Thread::ScopedLock lock(mInputMutex);
    if (mpInput == nullptr) {
        mpInput = batch;
        mInputCapacity = capacity;
        batch = nullptr;
    }
    CoreFree(batch);
}

void AnimationTargetImpl::Update(int32_t value) {
    SetCurrent(this);
    KivSetSimulationTarget(mpRuntimeTarget);
    DeliverPackages();
    DeliverInput();
    KivTargetUpdate(mpRuntimeTarget, NextSimulationStep(), static_cast<uint32_t>(value), mpPolicy->mUpdateMode);
}

void AnimationTargetImpl::Render(int32_t value) {
    SetCurrent(this);
    RenderStep(NextRenderStep(), value);
}

void AnimationTargetImpl::RenderStep(int32_t elapsedMs, int32_t value) {
    KivTargetRender(mpRuntimeTarget, elapsedMs, static_cast<uint32_t>(value));
    if (CoreImpl* core = GetCoreImpl()) core->ProcessCustomControlQueues();
}

void AnimationTargetImpl::RenderCurrent(int32_t value) {
    SetCurrent(this);
    KivTargetPublishNow(mpRuntimeTarget, static_cast<uint32_t>(value));
    // The step that reaches the newest published time (the render side
    // draws one millisecond before it, where the writes up to now stand).
    NextRenderStep();  // a real-time clock counts the next step from here
    const int32_t behind = KivGetPublishedSimulationTime() - KivGetConsumedRenderTime();
    RenderStep(behind > 0 ? behind : 0, value);
}

void AnimationTargetImpl::LoadMainAnimation(const char* name) { LoadInternalAnimation(name, "_level0"); }

void AnimationTargetImpl::LoadInternalAnimation(const char* name, const char* destination) {
    if (name == nullptr || name[0] == '\0') CoreReport("AnimationTargetImpl::LoadInternalAnimation: Filename not specified");
    if (destination == nullptr || destination[0] == '\0')
        CoreReport("AnimationTargetImpl::LoadInternalAnimation: destination not specified");
    if (name == nullptr || destination == nullptr) return;
    KivTargetScope scope(mpRuntimeTarget, false);
    KivClipOps::LoadMovie(name, destination);
}

void AnimationTargetImpl::CallFunctionWithStrings(const char* function, char* result, int32_t resultSize,
                                                  const char* path, int32_t count, ...) {
    va_list args;
    va_start(args, count);
    CallFunctionWithStringsV(function, result, resultSize, path, count, args);
    va_end(args);
}

void AnimationTargetImpl::CallFunctionWithValues(const char* function, char* result, int32_t resultSize,
                                                 const char* path, int32_t count, ...) {
    va_list args;
    va_start(args, count);
    CallFunctionWithValuesV(function, result, resultSize, path, count, args);
    va_end(args);
}

void AnimationTargetImpl::CallFunctionWithStringsV(const char* function, char* result, int32_t resultSize,
                                                   const char* path, int32_t count, va_list arguments) {
    KivTargetScope scope(mpRuntimeTarget, false);
    KivCallFunctionWithStringsV(function, result, resultSize, path, count, arguments);
}

void AnimationTargetImpl::CallFunctionWithValuesV(const char* function, char* result, int32_t resultSize,
                                                  const char* path, int32_t count, va_list arguments) {
    KivTargetScope scope(mpRuntimeTarget, false);
    KivCallFunctionWithValuesV(function, result, resultSize, path, count, arguments);
}

void AnimationTargetImpl::UnloadMainAnimation() { LoadInternalAnimation("", "_level0"); }
void AnimationTargetImpl::UnloadAnimation(const char* destination) { LoadInternalAnimation("", destination); }

void AnimationTargetImpl::GetStageSize(float* width, float* height) {
    // The stage is the main movie's: the one in the lowest level.
    int32_t w = 0;
    int32_t h = 0;
    if (mpRuntimeTarget != nullptr) KivTargetGetMovieDimensions(mpRuntimeTarget, &w, &h);
    if (width != nullptr) *width = static_cast<float>(w);
    if (height != nullptr) *height = static_cast<float>(h);
}

void AnimationTargetImpl::RequestGarbageCollect() { KivRequestGarbageCollect(); }

bool AnimationTargetImpl::HasStage() {
    float w = 0.0f;
    float h = 0.0f;
    GetStageSize(&w, &h);
    return w >= 1.0f && h >= 1.0f;
}

void AnimationTargetImpl::AddAnimationSearchPath(const char* path) {
    if (path == nullptr) return;
    if (mpPolicy->mpPackageFactory == nullptr) {
        CoreReport("AnimationTargetImpl::AddAnimationSearchPath: NULL IAssetPackageFactory");
        return;
    }
    mpPolicy->mpPackageFactory->AddSearchPath(path);
}

void AnimationTargetImpl::ClearAnimationSearchPath() {
    if (mpPolicy->mpPackageFactory == nullptr) {
        CoreReport("AnimationTargetImpl::ClearAnimationSearchPath: NULL IAssetPackageFactory");
        return;
    }
    mpPolicy->mpPackageFactory->ClearSearchPath();
}

void AnimationTargetImpl::QueueInput(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) {
    KivAuxInputStore* record = CoreNew<KivAuxInputStore>("KivAuxInputStore");
    if (record == nullptr) return;
    record->kind = kind;
    record->values[0] = a;
    record->values[1] = b;
    record->values[2] = c;
    record->values[3] = d;
    Vy::Thread::ScopedLock lock(mInputMutex);
    if (mInputCount == mInputCapacity) {
        const int32_t capacity = mInputCapacity > 0 ? mInputCapacity * 2 : 16;
        auto* grown = static_cast<KivAuxInputStore**>(CoreAlloc(sizeof(KivAuxInputStore*) * capacity, "InputQueue"));
        if (grown == nullptr) {
            CoreDelete(record);
            return;
        }
        for (int32_t i = 0; i < mInputCount; ++i) grown[i] = mpInput[i];
        CoreFree(mpInput);
        mpInput = grown;
        mInputCapacity = capacity;
    }
    mpInput[mInputCount++] = record;
}

void AnimationTargetImpl::QueueKeyboardInput(int32_t keyCode, bool pressed) {
    if (keyCode < 0 || keyCode > kMaxKeyCode) CoreReport("AnimationTargetImpl::QueueKeyboardInput: key code out of range");
    QueueInput(0, keyCode, pressed ? 0 : 1, 0, 0);
}

void AnimationTargetImpl::QueueMousePosition(int32_t x, int32_t y) { QueueInput(1, x, y, 0, 0); }

void AnimationTargetImpl::QueueMouseInput(int32_t code, int32_t flag) { QueueInput(0, code, flag == 1 ? 3 : 4, 1, 0); }

void AnimationTargetImpl::QueueMouseButtonInput(bool pressed) { QueueInput(0, 0, pressed ? 0 : 1, 1, 0); }

void AnimationTargetImpl::QueueControllerInput(int32_t controller, int32_t keyCode, bool pressed) {
    if (controller < 0 || controller > kMaxController)
        CoreReport("AnimationTargetImpl::QueueControllerInput: controller index out of range");
    if (keyCode < 0 || keyCode > kMaxKeyCode) CoreReport("AnimationTargetImpl::QueueControllerInput: key code out of range");
    QueueInput(0, keyCode, pressed ? 0 : 1, controller + 2, 0);
}

void AnimationTargetImpl::QueueAnalogStickInput(int32_t controller, int32_t side, float x, float y) {
    if (controller < 0 || controller > kMaxController)
        CoreReport("AnimationTargetImpl::QueueAnalogStickInput: controller index out of range");
    if (side < 0 || side > 1) CoreReport("AnimationTargetImpl::QueueAnalogStickInput: side out of range");
    QueueInput(2, FloatBits(x), FloatBits(y), controller + 2, side == 0 ? 501 : 502);
}

void AnimationTargetImpl::QueueAnalogTriggerInput(int32_t controller, int32_t triggerCode, float value) {
    if (controller < 0 || controller > kMaxController)
        CoreReport("AnimationTargetImpl::QueueAnalogTriggerInput: controller index out of range");
    if (triggerCode != kTriggerLeft && triggerCode != kTriggerRight)
        CoreReport("AnimationTargetImpl::QueueAnalogTriggerInput: not a trigger code");
    QueueInput(2, FloatBits(triggerCode == kTriggerLeft ? value : 0.0f),
               FloatBits(triggerCode == kTriggerRight ? value : 0.0f), controller + 2, triggerCode);
}

int32_t AnimationTargetImpl::GetQueuedInputCount() {
    Vy::Thread::ScopedLock lock(mInputMutex);
    return mInputCount;
}

bool AnimationTargetImpl::GetQueuedInput(int32_t index, KivAuxInputStore* out) {
    Vy::Thread::ScopedLock lock(mInputMutex);
    if (index < 0 || index >= mInputCount) return false;
    *out = *mpInput[index];
    return true;
}

void AnimationTargetImpl::AddExternVariable(IExternValue* value) {
    const char* name = value != nullptr ? value->GetName() : nullptr;
    if (name == nullptr) {
        CoreReport("AnimationTargetImpl::AddExternVariable: Bad variable name");
        return;
    }
    mExternValues.Add(name, value);
}

IExternValue* AnimationTargetImpl::RemoveExternVariable(const char* name) {
    return name != nullptr ? mExternValues.Remove(name) : nullptr;
}

void AnimationTargetImpl::AddCommand(IFsCommand* command) {
    const char* name = command != nullptr ? command->GetName() : nullptr;
    if (name == nullptr) {
        CoreReport("AnimationTargetImpl::AddCommand: Bad command name");
        return;
    }
    mCommands.Add(name, command);
}

IFsCommand* AnimationTargetImpl::RemoveCommand(const char* name) {
    return name != nullptr ? mCommands.Remove(name) : nullptr;
}

void AnimationTargetImpl::AddControlFactory(const char* type, ICustomControlFactory* factory) {
    if (type == nullptr) {
        CoreReport("AnimationTargetImpl::AddControlFactory: Bad custom control type name");
        return;
    }
    mControlFactories.Add(type, factory);
}

ICustomControlFactory* AnimationTargetImpl::RemoveControlFactory(const char* type) {
    return type != nullptr ? mControlFactories.Remove(type) : nullptr;
}

}  // namespace Vy::kivaux::runtime
