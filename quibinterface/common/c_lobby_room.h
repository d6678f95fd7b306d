// CLobbyRoom: the lobby room screen's service. It reads the room the user is
// in and its players, sorts them, chats and leaves, keeps the room's games
// from the game session manager's notifications, and tells the scripts of
// population changes at most once every third frame.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/game/session/game_session_summary.h"
#include "quib/lobby/lobby.h"
#include "quibinterface/common/adaptors/i_lobby_room.h"

class CLobbyRoom final : public ILobbyRoom,
                         public Quib::LobbyRoomSendMessageCallback,
                         public Quib::LobbyRoomLeaveCallback,
                         public Quib::LobbyRoomObserver,
                         public Quib::ProcessObserver,
                         public Quib::GameSessionObserver {
  public:
    static constexpr uint32_t kChangeEventFrames = 2;
    static constexpr uint32_t kChatParameterSize = 276;

    CLobbyRoom() = default;
    ~CLobbyRoom() override;

    // ILobbyRoom
    void Initialize() override;
    void GetCurrentRoomMeta(ISetDataCollection* out) override;
    const char* GetSortLabel() override;
    void CycleSortCriteria(bool forward) override;
    void GetPlayerList(ISetDataCollectionVector* out) override;
    void LeaveChatRoom() override;
    void SendChatMessage(const char* text) override;
    void GetCurrentRoomName(ISetDataValue* out) override;
    void Terminate() override;

    // LobbyRoomSendMessageCallback, LobbyRoomLeaveCallback
    void LobbyRoomSendMessageSuccess() override;
    void LobbyRoomSendMessageFailure() override;
    void LobbyRoomLeaveSuccess() override;
    void LobbyRoomLeaveFailure(int32_t code) override;
    // LobbyRoomObserver
    void LobbyRoomPopulationChanged(Quib::LobbyRoom* room) override;
    void LobbyRoomMessageReceived(Quib::LobbyRoom* room, Quib::MessageChat* message) override;
    void LobbyRoomLocalUserRemoved() override;
    // ProcessObserver
    void ProcessComplete() override;
    // GameSessionObserver
    void GameSessionAdded(Quib::GameSessionSummary* summary) override;
    void GameSessionChanged(Quib::GameSessionSummary* summary) override;
    void GameSessionDeleted(Quib::GameSessionSummary* summary) override;
    void GameSessionJoined(Quib::GameSession* session) override;
    void GameSessionLeft(Quib::GameSession* session, int32_t reason) override;
    void GameSessionStarted(Quib::GameSession* session) override;

    bool IsInitialized() const { return m_bInitialized; }
    Quib::List<Quib::GameSessionSummary>* GetRoomGames() const { return m_pRoomGames; }

  private:
    // 0, or for the first room game hosted by `user`: 2 private, 1 public.
    int32_t HostMark(Quib::User* user);
    static int32_t Challenge(Quib::User* user);

    Quib::RefPtr<Quib::Operation> m_pLeaveOperation;
    Quib::RefPtr<Quib::List<Quib::GameSessionSummary>> m_pRoomGames;
    uint32_t m_uFrameCounter = 0;
    bool m_bPopulationChanged = false;
    bool m_bInitialized = false;
    bool m_bGameSessionObserverAdded = false;
};
