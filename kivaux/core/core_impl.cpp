/*
 * Creates, holds and destroys the process's single core, and starts and stops the UI runtime with
 * it. A game is registered first, because Create hands the current game to the core. The
 * constructor then fills the callback table, after which Create starts the runtime, which can call
 * back at once. Host objects are filed by name in the core's tables, and the Lookup functions,
 * which the callbacks use, search the current target before those tables. Destroy undoes the
 * start-up while the core can still be reached.
 */
#include "kivaux/core/core_impl.h"

#include "kiv/movie/stage/kiv_stage.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/natives/xml/kiv_xml_dom.h"
#include "kiv/script/natives/xml/kiv_xml_impl.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/core_report.h"

namespace Vy::kivaux::runtime {

namespace {
// Kept apart from the core so that GetAllocator can answer before a core exists. It is a borrowed
// pointer, and nothing here deletes it.
IGame* sGame = nullptr;
CoreImpl* sCore = nullptr;
}  // namespace

CoreImpl* GetCoreImpl() { return sCore; }

// A null policy leaves the default policy as constructed; otherwise it is copied, so the caller's
// object need not outlive the call.
CoreImpl::CoreImpl(const AnimationPolicy* policy, IGame* game) : mpGame(game) {
    if (policy != nullptr) mDefaultPolicy = *policy;
    FillKivFunctions();
    mTargetSlot.SetValue(nullptr);
}

CoreImpl::~CoreImpl() = default;

IAnimationTarget* CoreImpl::CreateAnimationTarget(const AnimationPolicy* policy) {
    // The fallback is the address of the core's own member, not a copy made for the target.
    return CoreNew<AnimationTargetImpl>("AnimationTargetImpl", policy != nullptr ? policy : &mDefaultPolicy);
}

void CoreImpl::AddExternVariable(IExternValue* value) {
    // A null object and an object without a name take the same path: both are reported and nothing
    // is added.
    const char* name = value != nullptr ? value->GetName() : nullptr;
    if (name == nullptr) {
        CoreReport("Core::AddExternVariable: Bad variable name");
        return;
    }
    mExternValues.Add(name, value);
}

void CoreImpl::AddCommand(IFsCommand* command) {
    const char* name = command != nullptr ? command->GetName() : nullptr;
    if (name == nullptr) {
        CoreReport("Core::AddCommand: Bad command name");
        return;
    }
    mCommands.Add(name, command);
}

void CoreImpl::SetSimulationThread() { KivSetSimulationThread(); }
void CoreImpl::SetRenderThread() { KivSetRenderThread(); }

// Only the type is checked, so a null factory can be stored. The two ForEach walks below test each
// entry for that reason.
void CoreImpl::AddCustomControlFactory(const char* type, ICustomControlFactory* factory) {
    if (type == nullptr) {
        CoreReport("Core::AddCustomControlFactory: Bad custom control type");
        return;
    }
    mControlFactories.Add(type, factory);
}

ICustomControlFactory* CoreImpl::RemoveCustomControlFactory(const char* type) {
    if (type == nullptr) {
        CoreReport("Core::AddCustomControlFactory: Bad custom control type");
        return nullptr;
    }
    return mControlFactories.Remove(type);
}

void CoreImpl::ProcessCustomControlQueues() {
    mControlFactories.ForEach([](ICustomControlFactory* f) {
        if (f != nullptr) f->ProcessQueues();
    });
}

// Tells every factory registered with the core, whichever of them made a control for the value;
// each has to recognise its own.
void CoreImpl::NotifyCustomControlValueDestroyed(KivValue* value) {
    mControlFactories.ForEach([value](ICustomControlFactory* f) {
        if (f != nullptr) f->OnValueDestroyed(value);
    });
}

namespace Core {

// Takes sizes and flags from a default-constructed runtime record, so a host that changes nothing
// starts with the runtime's own defaults. The debug flag, allocator sizes and reserved flag are
// set here instead.
InitParms::InitParms() {
    const KivInitParmsT d;
    // The runtime's sizes at positions 6, 7 and 9 to 15 of its record.
    const int32_t sizes[9] = {d.iButtonInstanceListSize, d.iMaxNewMovieClips, d.iValueStackSize,
                              d.iObjectStackSize,        d.iDelayedReleaseSize, d.iStringPoolSize,
                              d.iRegArraySize,           d.iLookupArraySize,  d.iMaxZombies};
    for (int i = 0; i < 9; ++i) mSizes[i] = sizes[i];
    mFlags[0] = d.bInteractiveTextFields;
    mFlags[1] = d.bDumpExternalReferences;
    mFlags[2] = d.bCustomControls;
    mbDebugPrint = 0;
    mAllocatorSizes[0] = 0x10000;
    mAllocatorSizes[1] = 0x10000;
    mAllocatorSizes[2] = 0x4000;
    mAllocatorSizes[3] = 0x4000;
    mReservedFlag = 0;
}

// Replacing the game later affects GetAllocator at once, but an existing core was constructed with
// the earlier pointer.
void RegisterGame(IGame* game) { sGame = game; }
void UnregisterGame() { sGame = nullptr; }

Vy::Allocator::ICoreAllocator* GetAllocator(int index) {
    return sGame != nullptr ? sGame->GetAllocator(index) : nullptr;
}

ICore* Create(const InitParms& parms, const AnimationPolicy* policy) {
    if (sCore != nullptr) return sCore;
    // sCore is set before the runtime starts, so callbacks made during KivInitialize already find
    // the core.
    sCore = CoreNew<CoreImpl>("CoreImpl", policy, sGame);
    if (sCore == nullptr) return nullptr;

    KivInitParmsT runtime;
    runtime.iButtonInstanceListSize = parms.mSizes[0];
    runtime.iMaxNewMovieClips = parms.mSizes[1];
    runtime.iValueStackSize = parms.mSizes[2];
    runtime.iObjectStackSize = parms.mSizes[3];
    runtime.iDelayedReleaseSize = parms.mSizes[4];
    runtime.iStringPoolSize = parms.mSizes[5];
    runtime.iRegArraySize = parms.mSizes[6];
    runtime.iLookupArraySize = parms.mSizes[7];
    runtime.iMaxZombies = parms.mSizes[8];
    runtime.bInteractiveTextFields = parms.mFlags[0];
    runtime.bDumpExternalReferences = parms.mFlags[1];
    runtime.bCustomControls = parms.mFlags[2];
    runtime.bReserved = static_cast<uint8_t>(parms.mReservedFlag != 0);
    // The flag is the inverse of debug print: mbDebugPrint 1 gives 0, and 0 gives 1.
    runtime.bInterpreterSkipFlag = parms.mbDebugPrint != 0 ? 0 : 1;

    KivStage::Install();  // the movie layer seats itself before the pools exist
    // The runtime takes each pool followed by its overflow, while the array lists both pools
    // first, hence the index order 0, 2, 1, 3.
    KivInitializeAllocator(parms.mAllocatorSizes[0], parms.mAllocatorSizes[2], parms.mAllocatorSizes[1],
                           parms.mAllocatorSizes[3]);
    KivInitialize(&runtime, true);
    KivSetXmlImpl(KivGetDomXmlImpl());  // scripts' XML objects parse with the runtime's own parser
    sCore->SetDebugPrint(parms.mbDebugPrint != 0);
    return sCore;
}

void Destroy() {
    if (sCore == nullptr) return;
    // The runtime goes down while sCore is still set, so callbacks such as CIHDestroyed can reach
    // the core. The stage, installed first, is removed last.
    KivShutdown();
    KivShutdownAllocator();
    KivStage::Uninstall();
    CoreImpl* core = sCore;
    // Cleared before the delete, so nothing can obtain the core through GetInstance while it is
    // being destroyed.
    sCore = nullptr;
    CoreDelete(core);
}

ICore* GetInstance() { return sCore; }

// A target's variable hides one of the same name in the core, and the core's is used only when the
// target has none. LookupCommand and LookupCustomControlFactory follow the same rule.
IExternValue* LookupExternVariable(const char* name) {
    if (name == nullptr) return nullptr;
    if (AnimationTargetImpl* target = AnimationTargetImpl::GetCurrent()) {
        if (IExternValue* found = target->FindExternVariable(name)) return found;
    }
    return sCore != nullptr ? sCore->FindExternVariable(name) : nullptr;
}

IFsCommand* LookupCommand(const char* name) {
    if (name == nullptr) return nullptr;
    if (AnimationTargetImpl* target = AnimationTargetImpl::GetCurrent()) {
        if (IFsCommand* found = target->FindCommand(name)) return found;
    }
    return sCore != nullptr ? sCore->FindCommand(name) : nullptr;
}

ICustomControlFactory* LookupCustomControlFactory(const char* name) {
    if (name == nullptr) return nullptr;
    if (AnimationTargetImpl* target = AnimationTargetImpl::GetCurrent()) {
        if (ICustomControlFactory* found = target->FindControlFactory(name)) return found;
    }
    return sCore != nullptr ? sCore->FindControlFactory(name) : nullptr;
}

}  // namespace Core

}  // namespace Vy::kivaux::runtime
