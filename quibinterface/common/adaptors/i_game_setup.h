// IGameSetup: the screens' view of the match about to be played: its users
// and guests, game settings, start, lock and leave, peer messages, the guest
// queue and the peers' voice status.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetDataCollection;
class ISetDataCollectionVector;

// One user of the game as GetUser fills it.
struct GameSetupUserRecord {
    static constexpr uint32_t kNameSize = 20;
    char username[kNameSize];
    bool bIsHost;
    bool bIsLocalUser;
    int32_t iHeadset;
};

class IGameSetup : public QuibServiceBase {
  public:
    ~IGameSetup() override = default;
    // True only on the call that initialises and finds a game in progress.
    virtual bool Initialize() = 0;
    virtual void SendToPeers(const char* text) = 0;
    virtual void SendToPeer(const char* peer, const char* text) = 0;
    virtual void SendChatToPeers(const char* text) = 0;
    virtual void SendPrivateMessageToPeers(const char* text) = 0;
    virtual void LeaveGame() = 0;
    virtual void GetGameInfo(ISetDataCollection* out) = 0;
    virtual bool StartGame() = 0;
    virtual int32_t GetNumUsers() = 0;
    virtual void GetUser(int32_t index, GameSetupUserRecord* record) = 0;
    virtual void GetAlert(ISetDataCollection* out) = 0;
    virtual bool IsInGameSession() = 0;
    virtual bool AreAllPeersConnected() = 0;
    virtual void LockGame() = 0;
    virtual void UnlockGame() = 0;
    virtual void GetPlayerList(ISetDataCollectionVector* out) = 0;
    virtual bool IsInChallengeGame() = 0;
    virtual bool IsInPrivateGame() = 0;
    virtual void LoginController(int32_t controller) = 0;
    virtual void AddGuest(const char* name) = 0;
    virtual void RemoveGuest(const char* name) = 0;
    // 0 not in the game, 1 not joined, 2 in the game.
    virtual int32_t GetControllerState(int32_t controller) = 0;
    // Leaves the buffer as the caller prepared it.
    virtual void GetControllerLogin(int32_t controller, char* buffer, int32_t size) = 0;
    virtual void StoreUserRecord(const char* record) = 0;
    virtual void ClearParam(int32_t index) = 0;
    virtual void SetHostController(int32_t controller) = 0;
    virtual void RefreshVoiceStatus(bool force) = 0;
    // 2 good, 1 fair, 0 poor or unknown.
    virtual int32_t GetServerPing() = 0;
    virtual bool IsReadyToGoInGame() = 0;
    // The last operation of the interface: one argument, no effect.
    virtual void Reserved(int32_t value) = 0;
};
