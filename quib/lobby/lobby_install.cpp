// The lobby modules' group factories; see lobby_install.h.
#include "quib/lobby/lobby_install.h"

#include <cstdint>

#include "quib/core/base/facade_link.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/text/timestamp.h"
#include "quib/core/util/safe_string.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_persistent.h"
#include "quib/lobby/lobby_room_list_module.h"
#include "quib/lobby/lobby_setting_storage_concrete.h"
#include "quib/lobby/lobby_setup.h"
#include "quib/lobby/lobby_user_requests.h"

namespace Quib {
namespace {

// Supplies the functions that build the lobby modules and registers them by group module id, along
// with the timestamp renderer. Each factory goes through Make, which allocates from the given
// strategy and returns the module already handed to AutoRelease, or null when allocation fails.
// InstallLobbyModules only passes function pointers on, so it needs no lobby to exist yet.
template <class T, class... Args>
Module* Make(MemoryStrategy* strategy, Args... args) {
    auto* module = new (__FILE__, __LINE__, 0, strategy) T(args...);
    return module != nullptr ? AutoRelease(module) : nullptr;
}

Module* CreatePersistent(MemoryStrategy* strategy, uint32_t) { return Make<LobbyPersistentConcrete>(strategy); }
// The strategy is passed twice: the first allocates the object, the second becomes its constructor
// argument.
Module* CreateLobbyModule(MemoryStrategy* strategy, uint32_t) { return Make<LobbyConcrete>(strategy, strategy); }
Module* CreateSetup(MemoryStrategy* strategy, uint32_t) { return Make<LobbySetupConcrete>(strategy, strategy); }
Module* CreateSettingStorage(MemoryStrategy* strategy, uint32_t) { return Make<LobbySettingStorageConcrete>(strategy); }
Module* CreateRoomList(MemoryStrategy* strategy, uint32_t) { return Make<RoomListModule>(strategy); }

// Timestamps render through the lobby's data localisation while there is a
// lobby; without one they show their number.
void RenderTimestamp(uint32_t kind, const char* text, char* buffer, size_t size) {
    // The lobby is looked up at each call, so the renderer can be installed before a lobby exists
    // and outlive one.
    LobbyConcrete* lobby = GetLobby();
    // Localize takes a signed 32-bit size; a buffer larger than that gets the plain text instead
    // of a wrapped, negative length.
    if (lobby != nullptr && size <= size_t(INT32_MAX))
        lobby->Localize(kind, text, buffer, int32_t(size));
    else
        StringnCopyTerminated(buffer, text, size);
}

// The Front End group installs the room-list filter.
void LobbyFrontEnd(Module* module) { static_cast<LobbyConcrete*>(module)->ApplyRoomListFilter(); }

}  // namespace

// Without a lobby handle there is no finder and m_pFinder stays null, so users of the finder must
// test for it.
RoomListModule::RoomListModule()
    : m_pHandle(CreateRoomListApi()), m_pFinder(GetLobbyHandle() != nullptr ? LobbyFindUserCreate(GetLobbyHandle()) : nullptr) {}

RoomListModule::~RoomListModule() {
    // Either pointer may be null, and the finder goes before the room-list handle.
    if (m_pFinder != nullptr) LobbyFindUserDestroy(m_pFinder);
    if (m_pHandle != nullptr) DestroyRoomListApi(m_pHandle);
}

void InstallLobbyModules() {
    SetGroupModuleFactory(GroupModuleId::LobbyPersistent, GroupModuleFactory{&CreatePersistent});
    // Built by field because this factory alone also needs a front-end hook; the others give just
    // a create function.
    GroupModuleFactory lobby;
    lobby.create = &CreateLobbyModule;
    lobby.frontEnd = &LobbyFrontEnd;
    SetGroupModuleFactory(GroupModuleId::Lobby, lobby);
    SetGroupModuleFactory(GroupModuleId::LobbySetup, GroupModuleFactory{&CreateSetup});
    SetGroupModuleFactory(GroupModuleId::LobbySettingStorage, GroupModuleFactory{&CreateSettingStorage});
    SetGroupModuleFactory(GroupModuleId::RoomList, GroupModuleFactory{&CreateRoomList});
    InstallUserLobbyLink();
    SetTimestampRenderer(&RenderTimestamp);
}

}  // namespace Quib
