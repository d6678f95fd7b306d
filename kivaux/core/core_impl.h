// The core object behind ICore: the default policy, the game, the one draw
// record, the three process-wide registries and the thread-local slot of
// each thread's current animation target.
#pragma once

#include "engine/thread/tls_slot.h"
#include "kivaux/core/animation_policy.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core.h"
#include "kivaux/core/host_interfaces.h"
#include "kivaux/core/name_registry.h"

namespace Vy::kivaux::runtime {

class CoreImpl final : public ICore {
  public:
    CoreImpl(const AnimationPolicy* policy, IGame* game);
    ~CoreImpl() override;
    CoreImpl(const CoreImpl&) = delete;
    CoreImpl& operator=(const CoreImpl&) = delete;

    IGame* GetGame() override { return mpGame; }
    IAnimationTarget* CreateAnimationTarget(const AnimationPolicy* policy) override;
    void AddExternVariable(IExternValue* value) override;
    void AddCommand(IFsCommand* command) override;
    void SetSimulationThread() override;
    void SetRenderThread() override;
    void AddCustomControlFactory(const char* type, ICustomControlFactory* factory) override;
    ICustomControlFactory* RemoveCustomControlFactory(const char* type) override;
    void ProcessCustomControlQueues() override;
    void NotifyCustomControlValueDestroyed(KivValue* value) override;
    void SetDebugPrint(bool on) override { mbDebugPrint = on ? 1 : 0; }
    bool GetDebugPrint() const override { return mbDebugPrint != 0; }

    BaseRenderParams& GetRenderParams() { return mRenderParams; }
    Vy::Thread::TlsSlot& GetTargetSlot() { return mTargetSlot; }
    IExternValue* FindExternVariable(const char* name) { return mExternValues.Find(name); }
    IFsCommand* FindCommand(const char* name) { return mCommands.Find(name); }
    ICustomControlFactory* FindControlFactory(const char* name) { return mControlFactories.Find(name); }

  private:
    AnimationPolicy mDefaultPolicy;
    IGame* mpGame;
    BaseRenderParams mRenderParams;
    NameRegistry<IExternValue> mExternValues;
    NameRegistry<IFsCommand> mCommands;
    NameRegistry<ICustomControlFactory> mControlFactories;
    uint8_t mbDebugPrint = 0;
    Vy::Thread::TlsSlot mTargetSlot;
};

// Fills every member of gKivFuncs that the core serves.
void FillKivFunctions();
// The core object, or null.
CoreImpl* GetCoreImpl();

}  // namespace Vy::kivaux::runtime
