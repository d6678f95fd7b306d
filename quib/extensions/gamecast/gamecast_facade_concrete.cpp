// The gamecast's SDK facade; see gamecast_facade_concrete.h.
#include "quib/extensions/gamecast/gamecast_facade_concrete.h"

#include "pellnet/lobbyapi.h"
#include "pellnet/memgroup.h"
#include "pellnet/pellnet_api.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/game_param.h"
#include "quib/extensions/gamecast/gamecast_manager_concrete.h"
#include "quib/game/peer/peer_connection_manager.h"

namespace Quib {

void GamecastFacadeConcrete::CreateFacade() {
    PrintText("[Gamecast][QUIB Facade] CreateFacade");
    QUIB_CHECK_AS(s_pInstance == nullptr, "GamecastFacadeConcrete::GetInstance() == NULL",
                  "Can't create an instance when one exists.");
    new (__FILE__, __LINE__, 0, GetPersistentMemoryStrategy()) GamecastFacadeConcrete();
}

void GamecastFacadeConcrete::DestroyFacade() {
    PrintText("[Gamecast][QUIB Facade] DestroyFacade");
    if (!QUIB_CHECK_AS(s_pInstance != nullptr, "GamecastFacadeConcrete::GetInstance() != NULL",
                       "Can't destroy an instance that doesn't exist."))
        return;
    delete s_pInstance;
}

GamecastFacadeConcrete* GamecastFacadeConcrete::GetInstance() {
    QUIB_CHECK_AS(s_pInstance != nullptr, "GamecastFacadeConcrete::GetInstance() != NULL",
                  "Instance of GamecastFacade has not been created.");
    return s_pInstance;
}

GamecastFacadeConcrete::GamecastFacadeConcrete() {
    PrintText("[Gamecast][QUIB Facade] Constructor");
    QUIB_CHECK_AS(s_pInstance == nullptr, "s_pInstance == NULL", "Singleton being constructed when it already exists.");
    s_pInstance = this;
    if (GamecastGameFacade* game = GamecastGameFacade::GetInstance()) game->FillGamecastGameParameters(m_GameParameters);
    PrintText("\nPrinting GamecastGameParameters:");
    if (GameParam::Valid(m_GameParameters.m_uNumBroadcastValues))
        PrintText("\t %-50s = [%u]", "m_uNumBroadcastValues", m_GameParameters.m_uNumBroadcastValues);
    else
        PrintText("\t %-50s = [%s]", "m_uNumBroadcastValues", "<not set>");
    QUIB_CHECK_AS(GameParam::Valid(m_GameParameters.m_uNumBroadcastValues), "GameParam::Valid(m_uNumBroadcastValues)",
                  "%s: [%s] not set", "GamecastGameParameters", "m_uNumBroadcastValues");
    Facade::GetInstance()->AddStateObserver(this);
}

GamecastFacadeConcrete::~GamecastFacadeConcrete() {
    PrintText("[Gamecast][QUIB Facade] Destructor");
    QUIB_CHECK_AS(s_pInstance == this, "(s_pInstance == this)",
                  "Singleton being destructed when it isn't the singleton instance.");
    if (Facade::IsQuibAvailable()) Facade::GetInstance()->RemoveStateObserver(this);
    m_pManager = nullptr;
    if (s_pInstance == this) s_pInstance = nullptr;
}

void GamecastFacadeConcrete::StateChanging(int32_t oldState, int32_t newState) {
    if (oldState >= QUIB_STATE_CONNECTED_TO_ISP && newState < QUIB_STATE_CONNECTED_TO_ISP) {
        PrintText("[Gamecast][QUIB Facade] Destroying manager");
        m_pManager = nullptr;
    }
}

void GamecastFacadeConcrete::StateChanged(int32_t oldState, int32_t newState) {
    if (oldState < QUIB_STATE_SUSPENDED && newState >= QUIB_STATE_SUSPENDED) {
        PrintText("[Gamecast][QUIB Facade] Creating manager");
        PellMemGroupEnter(PELL_FOURCC('m', 'd', 'e', 'f'));
        m_pManager = AutoRelease(new (__FILE__, __LINE__, 0, GetPersistentMemoryStrategy())
                                     GamecastManagerConcrete(m_GameParameters.m_uNumBroadcastValues));
        PellMemGroupLeave();
    } else if (oldState > QUIB_STATE_SUSPENDED && newState == QUIB_STATE_SUSPENDED) {
        Facade* facade = Facade::GetInstance();
        auto* peers = static_cast<PeerConnectionManager*>(facade->GetPeerConnectionManager());
        if (peers != nullptr && peers->GetCurrentGameSession() != nullptr) {
            PrintText("[Gamecast][Facade] Turning ASYNC back on for SUSPENDED state.");
            if (LobbyApiRefT* lobby = GetLobbyHandle())
                LobbyApiRequestCB(lobby, PELL_FOURCC('s', 'e', 'l', 'e'), "ASYNC=1 INGAME=1", nullptr, nullptr);
        }
    }
}

}  // namespace Quib
