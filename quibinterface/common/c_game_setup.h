// CGameSetup: the screens' view of the match about to be played. It drives
// the SDK's game setup module, the current game session, the game setup
// chat stream "GSETUP", the HUD and the peers' voice users, and turns their
// callbacks into script events: the users and guests of the game, its
// settings "GS0", "GS1", ..., start, lock and leave, chat and control
// messages between the peers, guests joining and leaving one at a time
// through a queue of twelve requests, and the peers' voice status.
//
// Between Initialize and Terminate the service observes the module, the
// stream, the HUD and the facade's frames; every held operation reports to
// this service, so Terminate cancels them all. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/activity/alert.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/game/session/game_session.h"
#include "quib/game/setup/game_setup.h"
#include "quib/social/chat_stream.h"
#include "quibinterface/common/adaptors/i_game_setup.h"

class CGameSetup final : public IGameSetup,
                         public Quib::GameSetupObserver,
                         public Quib::ChatStreamObserver,
                         public Quib::ChatStreamSendCallback,
                         public Quib::HudObserver,
                         public Quib::ProcessObserver {
  public:
    static constexpr uint32_t kGuestSlotCount = 12;
    static constexpr uint32_t kGuestNameSize = 13;
    static constexpr uint32_t kMessageParameterSize = 256;
    static constexpr uint32_t kVoiceParameterSize = 32;
    static constexpr uint32_t kMaxGameSettings = 50;
    static constexpr uint32_t kRecordTextSize = 512;
    static constexpr int32_t kChatStreamType = 1;
    static constexpr int32_t kControlMessage = Quib::MakeFourCharId('c', 't', 'r', 'l');
    static constexpr const char* kChatStreamName = "GSETUP";

    CGameSetup();
    ~CGameSetup() override;

    // The latency grade of a ping in milliseconds: 2 up to 100, 1 up to 200,
    // else (and for -1, no measurement) 0.
    static int32_t PingGrade(int32_t latency);
    // The name a controller's guest goes by: the first nine characters of the
    // login name, then the controller's number from 1 in parentheses.
    static void GuestName(const char* loginName, int32_t controller, char (&out)[kGuestNameSize]);
    static bool IsGuestName(const char* name);

    // IGameSetup
    bool Initialize() override;
    void SendToPeers(const char* text) override;
    void SendToPeer(const char* peer, const char* text) override;
    void SendChatToPeers(const char* text) override;
    void SendPrivateMessageToPeers(const char* text) override;
    void LeaveGame() override;
    void GetGameInfo(ISetDataCollection* out) override;
    bool StartGame() override;
    int32_t GetNumUsers() override;
    void GetUser(int32_t index, GameSetupUserRecord* record) override;
    void GetAlert(ISetDataCollection* out) override;
    bool IsInGameSession() override;
    bool AreAllPeersConnected() override;
    void LockGame() override;
    void UnlockGame() override;
    void GetPlayerList(ISetDataCollectionVector* out) override;
    bool IsInChallengeGame() override;
    bool IsInPrivateGame() override;
    void LoginController(int32_t) override {}
    void AddGuest(const char* name) override;
    void RemoveGuest(const char* name) override;
    int32_t GetControllerState(int32_t controller) override;
    void GetControllerLogin(int32_t, char*, int32_t) override {}
    void StoreUserRecord(const char* record) override;
    void ClearParam(int32_t index) override;
    void SetHostController(int32_t controller) override { m_iHostController = controller; }
    void RefreshVoiceStatus(bool force) override;
    int32_t GetServerPing() override;
    bool IsReadyToGoInGame() override { return m_bReadyToGoInGame; }
    void Reserved(int32_t) override {}
    void Terminate() override;

    // GameSetupObserver
    void GameSetupPeerListChanged() override;
    void GameSetupPeerConnected(const char* name) override;
    void GameSetupAllPeersConnected() override;
    void GameSetupCanStartGameStateChanged() override {}
    void GameSetupGoToGame() override;
    void GameSetupExit() override;
    void GameSetupAlertOccurred(Quib::Alert* alert) override;
    void GameSetupSetRTPState(bool) override {}
    void GameSetupAlertAcknowledged() override {}
    void GameSetupMessageReceived(const char* sender, int32_t type, const void* data, uint32_t size) override;
    // ChatStreamObserver
    void ChatStreamMessageReceived(const char* streamName, Quib::MessageChat* message) override;
    void ChatStreamCleared(const char*) override {}
    // ChatStreamSendCallback
    void ChatStreamSent() override;
    void ChatStreamSendFailed(int32_t code) override;
    // HudObserver: guests sign in through the HUD on no platform of ours.
    void HudOpened() override {}
    void HudClosed() override {}
    // ProcessObserver
    void ProcessComplete() override;

    bool IsInitialized() const { return m_bInitialized; }
    bool IsLeaving() const { return m_bLeaving; }
    int32_t GetHostController() const { return m_iHostController; }
    // Test access: whether guest slot `index` waits or runs.
    bool IsGuestSlotPending(uint32_t index) const { return m_aGuestSlots[index].pending; }
    bool IsGuestSlotRunning(uint32_t index) const { return m_aGuestSlots[index].operation != nullptr; }
    bool IsParameterUpdateRunning() const { return m_pParameterOperation != nullptr; }

  private:
    // The result of one kind of session request, handed to this service.
    class RequestResult final : public Quib::GameSessionRequestCallback {
      public:
        using Handler = void (CGameSetup::*)(bool success, int32_t code);
        RequestResult(CGameSetup* owner, Handler handler) : m_pOwner(owner), m_Handler(handler) {}
        void GameSessionRequestSucceeded() override { (m_pOwner->*m_Handler)(true, 0); }
        void GameSessionRequestFailed(int32_t code) override { (m_pOwner->*m_Handler)(false, code); }

      private:
        CGameSetup* m_pOwner;
        Handler m_Handler;
    };

    // One queued guest join or leave.
    struct GuestSlot final : public Quib::GameSessionJoinCallback, public Quib::GameSessionRequestCallback {
        void GameSessionJoinSucceeded() override { Finished(true, 0); }
        void GameSessionJoinFailed(int32_t code) override { Finished(false, code); }
        void GameSessionRequestSucceeded() override { Finished(true, 0); }
        void GameSessionRequestFailed(int32_t code) override { Finished(false, code); }
        void Finished(bool success, int32_t code);

        Quib::RefPtr<Quib::Operation> operation;
        CGameSetup* owner = nullptr;
        bool leave = false;
        bool pending = false;
        char name[kGuestNameSize] = {};
    };

    void LeaveResult(bool success, int32_t code);
    void StartResult(bool success, int32_t code);
    void LockResult(bool success, int32_t code);
    void UnlockResult(bool success, int32_t code);
    void UpdateResult(bool success, int32_t code);
    void GuestResult(GuestSlot* slot, bool success, int32_t code);

    void QueueGuest(const char* name, bool leave);
    void ServeGuestQueue();
    void StartGuestSlot(uint32_t index);
    void HandleMessage(const char* sender, const char* text, uint32_t length, bool control);
    Quib::GameSetupUserList* BuildUserList();
    void DropUserList() { m_pUserList = nullptr; }
    bool IsLocalGameUser(Quib::GameUser* user);
    int32_t HeadsetOf(Quib::GameUser* user);
    void CancelHeldOperations();

    Quib::RefPtr<Quib::Operation> m_pLeaveGameOperation;
    Quib::RefPtr<Quib::Operation> m_pStartGameOperation;
    Quib::RefPtr<Quib::Operation> m_pChatSendOperation;
    Quib::RefPtr<Quib::Operation> m_pLockOperation;
    GuestSlot m_aGuestSlots[kGuestSlotCount];
    Quib::RefPtr<Quib::Operation> m_pParameterOperation;
    Quib::RefPtr<Quib::GameSetupUserList> m_pUserList;
    Quib::RefPtr<Quib::Alert> m_pAlert;
    bool m_bInitialized = false;
    bool m_bHudObserverAdded = false;
    bool m_bLeaving = false;
    int32_t m_iHostController = 0;
    bool m_bReadyToGoInGame = false;
    RequestResult m_LeaveResult{this, &CGameSetup::LeaveResult};
    RequestResult m_StartResult{this, &CGameSetup::StartResult};
    RequestResult m_LockResult{this, &CGameSetup::LockResult};
    RequestResult m_UnlockResult{this, &CGameSetup::UnlockResult};
    RequestResult m_UpdateResult{this, &CGameSetup::UpdateResult};
};
