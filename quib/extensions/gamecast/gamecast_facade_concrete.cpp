// The gamecast's SDK facade; see gamecast_facade_concrete.h.
#include "quib/extensions/gamecast/gamecast_facade_concrete.h"

#include "pellnet/lobbyapi.h"
#include "pellnet/memgroup.h"
#include "pellnet/pellnet_api.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/netlib/network_library.h"
#include "quib/extensions/common/extension_facade_singleton.h"
#include "quib/extensions/common/extension_game_params.h"
#include "quib/extensions/common/extension_network.h"
#include "quib/extensions/gamecast/gamecast_manager_concrete.h"
#include "quib/game/peer/peer_connection_manager.h"

namespace Quib {

// Ties the gamecast to the SDK's life: the facade takes its game parameters from the host once,
// then follows the SDK's state changes to make and drop the manager. The constructor registers it
// as a state observer and the destructor takes it off again. In between, StateChanged makes the
// manager with the parameters read earlier, and StateChanging drops it before the lower state is
// reached.
void GamecastFacadeConcrete::CreateFacade() {
    PrintText("[Gamecast][QUIB Facade] CreateFacade");
    CreateExtensionFacade<GamecastFacadeConcrete>(s_pInstance, "GamecastFacadeConcrete", __FILE__, __LINE__);
}

void GamecastFacadeConcrete::DestroyFacade() {
    PrintText("[Gamecast][QUIB Facade] DestroyFacade");
    DestroyExtensionFacade(s_pInstance, "GamecastFacadeConcrete");
}

GamecastFacadeConcrete* GamecastFacadeConcrete::GetInstance() {
    return GetExtensionFacade(s_pInstance, "GamecastFacadeConcrete", "GamecastFacade");
}

GamecastFacadeConcrete::GamecastFacadeConcrete() {
    PrintText("[Gamecast][QUIB Facade] Constructor");
    CheckSingletonConstruct(s_pInstance);
    s_pInstance = this;
    // Without a host facade the defaults stay, so a row has 30 values.
    if (GamecastGameFacade* game = GamecastGameFacade::GetInstance()) game->FillGamecastGameParameters(m_GameParameters);
    const uint32_t m_uNumBroadcastValues = m_GameParameters.m_uNumBroadcastValues;
    PrintGameParamHeading("GamecastGameParameters");
    QUIB_PRINT_GAME_PARAM(m_uNumBroadcastValues);
    QUIB_VALIDATE_GAME_PARAM("GamecastGameParameters", m_uNumBroadcastValues);
    // Comes last, since StateChanged reads the parameters filled above.
    Facade::GetInstance()->AddStateObserver(this);
}

GamecastFacadeConcrete::~GamecastFacadeConcrete() {
    PrintText("[Gamecast][QUIB Facade] Destructor");
    CheckSingletonDestruct(s_pInstance, this, "(s_pInstance == this)");
    // The SDK facade may already be gone here, so it is asked for only while available.
    if (Facade::IsQuibAvailable()) Facade::GetInstance()->RemoveStateObserver(this);
    m_pManager = nullptr;
    if (s_pInstance == this) s_pInstance = nullptr;
}

// Acts before the change, so the manager's destructor can still find a lobby handle to cancel a
// pending reply with.
void GamecastFacadeConcrete::StateChanging(int32_t oldState, int32_t newState) {
    if (oldState >= QUIB_STATE_CONNECTED_TO_ISP && newState < QUIB_STATE_CONNECTED_TO_ISP) {
        PrintText("[Gamecast][QUIB Facade] Destroying manager");
        m_pManager = nullptr;
    }
}

void GamecastFacadeConcrete::StateChanged(int32_t oldState, int32_t newState) {
    if (oldState < QUIB_STATE_SUSPENDED && newState >= QUIB_STATE_SUSPENDED) {
        PrintText("[Gamecast][QUIB Facade] Creating manager");
        // In force until the end of this branch, so it also covers what the manager's constructor
        // allocates through the network library.
        NetworkMemoryGroup group(PELL_FOURCC('m', 'd', 'e', 'f'));
        m_pManager = AutoRelease(new (__FILE__, __LINE__, 0, GetPersistentMemoryStrategy())
                                     GamecastManagerConcrete(m_GameParameters.m_uNumBroadcastValues));
    } else if (oldState > QUIB_STATE_SUSPENDED && newState == QUIB_STATE_SUSPENDED) {
        // Reached only by a fall to exactly Suspended: Passive to Suspended comes here, Suspended
        // to Passive takes neither branch. The request has no callback, so its result is not
        // looked at.
        Facade* facade = Facade::GetInstance();
        auto* peers = static_cast<PeerConnectionManager*>(facade->GetPeerConnectionManager());
        if (peers != nullptr && peers->GetCurrentGameSession() != nullptr) {
            PrintText("[Gamecast][Facade] Turning ASYNC back on for SUSPENDED state.");
            if (LobbyApiRefT* lobby = GetExtensionLobbyApi())
                LobbyApiRequestCB(lobby, PELL_FOURCC('s', 'e', 'l', 'e'), "ASYNC=1 INGAME=1", nullptr, nullptr);
        }
    }
}

}  // namespace Quib
