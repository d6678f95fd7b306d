// The factory table of the later modules of the state groups.
#include "quib/core/facade/group_modules.h"

namespace Quib {
namespace {

GroupModuleFactory gFactories[kGroupModuleCount];

constexpr const char* kMemberNames[kGroupModuleCount] = {
    "m_pLoginSlots",         "m_pHud",           "m_pSilentSigninManager", "m_pVoip",
    "m_pPeerConnectionManager", "m_pProductUpdateManager", "m_pLobbyPersistent", "m_pUserLocal",
    "m_pLobby",              "m_pUserManager",   "m_pMessenger",           "m_pTicker",
    "m_pGameSessionManager", "m_pChatStreamManager", "m_pGameSetup",       "m_pInvitationManager",
    "m_pLobbySetup",         "m_pLobbySettingStorage", "m_pStatsManager",  "m_pResourceManager",
    "m_pRoomListApi",
};

}  // namespace

void SetGroupModuleFactory(GroupModuleId id, const GroupModuleFactory& factory) {
    gFactories[static_cast<uint32_t>(id)] = factory;
}

const GroupModuleFactory& GetGroupModuleFactory(GroupModuleId id) { return gFactories[static_cast<uint32_t>(id)]; }

void ClearGroupModuleFactories() {
    for (GroupModuleFactory& factory : gFactories) factory = GroupModuleFactory{};
}

const char* GetGroupModuleMemberName(GroupModuleId id) { return kMemberNames[static_cast<uint32_t>(id)]; }

}  // namespace Quib
