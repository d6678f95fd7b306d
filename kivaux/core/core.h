// The auxiliary core: binds the UI runtime to the engine. Creating it starts
// the runtime and fills every member of the host callback table gKivFuncs
// that it serves; from then on it answers the runtime's requests for memory,
// movie data, textures, geometry, text objects, custom controls, commands,
// extern variables and render flags. One core per process.
#pragma once

#include <cstdint>

#include "kivaux/core/kivaux_object.h"

class KivValue;

namespace Vy::Allocator {
class ICoreAllocator;
}

namespace Vy::kivaux::runtime {

class IGame;
class IExternValue;
class IFsCommand;
class ICustomControlFactory;
class AnimationPolicy;
class IAnimationTarget;

class ICore : public IObject {
  public:
    const char* GetTypeName() const override { return "ICore"; }
    virtual IGame* GetGame() = 0;
    // A target on `policy`, or on the core's default policy when null.
    virtual IAnimationTarget* CreateAnimationTarget(const AnimationPolicy* policy) = 0;
    virtual void AddExternVariable(IExternValue* value) = 0;
    virtual void AddCommand(IFsCommand* command) = 0;
    virtual void SetSimulationThread() = 0;
    virtual void SetRenderThread() = 0;
    virtual void AddCustomControlFactory(const char* type, ICustomControlFactory* factory) = 0;
    virtual ICustomControlFactory* RemoveCustomControlFactory(const char* type) = 0;
    virtual void ProcessCustomControlQueues() = 0;
    virtual void NotifyCustomControlValueDestroyed(KivValue* value) = 0;
    virtual void SetDebugPrint(bool on) = 0;
    virtual bool GetDebugPrint() const = 0;
};

namespace Core {

// The host-facing subset of the runtime's start-up parameters.
struct InitParms {
    InitParms();
    // Runtime sizes in the runtime's order: button instances, new clips,
    // value stack, object stack, delayed releases, string pool, register
    // array, lookup array, zombies.
    int32_t mSizes[9];
    uint8_t mFlags[3];
    uint8_t mbDebugPrint;
    // The runtime allocator's four sizes: GC pool, pool, GC overflow, overflow.
    uint32_t mAllocatorSizes[4];
    int32_t mReservedFlag;
};

void RegisterGame(IGame* game);
void UnregisterGame();
// The game's allocator for `index`, or null while no game is registered.
Vy::Allocator::ICoreAllocator* GetAllocator(int index);

// The existing core when there is one (the arguments are then ignored).
ICore* Create(const InitParms& parms, const AnimationPolicy* policy);
void Destroy();
ICore* GetInstance();

// Searched in the calling thread's current target first, then in the core.
IExternValue* LookupExternVariable(const char* name);
IFsCommand* LookupCommand(const char* name);
ICustomControlFactory* LookupCustomControlFactory(const char* name);

}  // namespace Core

}  // namespace Vy::kivaux::runtime
