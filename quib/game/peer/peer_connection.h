// PeerConnection: the link to one other player of the current game, made
// when the connection API reports the player connected. It leads to the
// player's GameUser and carries the private chat texts of the game.
#pragma once

#include <cstdint>

#include "pellnet/connapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observable.h"
#include "quib/game/session/game_user.h"

namespace Quib {

class PeerConnection;

class PeerConnectionObserver {
  public:
    virtual void PeerDisconnected(PeerConnection* connection) = 0;
    virtual void ChatMessageReceived(PeerConnection* connection, const char* text) = 0;
    virtual ~PeerConnectionObserver() = default;
};

class PeerConnection : public Module {
  public:
    static constexpr uint32_t OBSERVER_CAPACITY = 4;
    explicit PeerConnection(MemoryStrategy* memory) : m_Observers(OBSERVER_CAPACITY, memory) {}

    virtual GameUser* GetGameUser() = 0;
    virtual NetGameUtilRefT* GetNetGameUtil() = 0;
    virtual NetGameLinkRefT* GetNetGameLink() = 0;
    virtual NetGameDistRefT* GetNetGameDist() = 0;
    virtual void DestroyNetGameDist() = 0;
    virtual void SendChatMessage(const char* text) = 0;
    virtual const char* GetChatMessage() = 0;

    void AddObserver(PeerConnectionObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveObserver(PeerConnectionObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    ObserverList<PeerConnectionObserver> m_Observers;
};

class PeerConnectionConcrete final : public PeerConnection {
  public:
    static constexpr uint32_t CHAT_SIZE = 256;

    PeerConnectionConcrete(ConnApiRefT* connApi, GameUser* user, MemoryStrategy* memory);
    ~PeerConnectionConcrete() override;

    GameUser* GetGameUser() override { return m_pGameUser; }
    NetGameUtilRefT* GetNetGameUtil() override;
    NetGameLinkRefT* GetNetGameLink() override;
    NetGameDistRefT* GetNetGameDist() override;
    void DestroyNetGameDist() override;
    void SendChatMessage(const char* text) override;
    const char* GetChatMessage() override { return m_strChat; }

    void NotifyDisconnect();
    void Cleanup();
    // Each streamed connection over this one gets a number as it is made.
    uint32_t NumberNextStreamed() { return ++m_uStreamedMade; }
    // A message that a stream of `identifier` took but was not for: the
    // streamed connection `keptBy` hands it over for a stream of the same
    // identifier made later (the set-up's stream and the match's share one;
    // the peer's side may play, and leave, before this side's match made
    // its own). The oldest give way when they fill the store.
    void KeepEarlyMessage(uint32_t keptBy, uint32_t identifier, int32_t subChannel, int32_t kind, const void* data,
                          uint32_t size);
    // The oldest kept message of `identifier` that a streamed connection
    // made after `madeAt` may read, taken from the store (its data is
    // copied to `data`, EARLY_MESSAGE_BYTES at most); false when none.
    bool TakeEarlyMessage(uint32_t madeAt, uint32_t identifier, int32_t* subChannel, int32_t* kind, uint8_t* data,
                          uint32_t* size);
    bool HasEarlyMessages() const { return m_uEarlyUsed > 0; }
    static constexpr uint32_t EARLY_MESSAGE_BYTES = 1024;
    // The client's index, or the list's maximum when the client is gone; in
    // rebroadcaster mode the code 'gsrv' of the server client.
    uint32_t GetConnApiClientId();
    const ConnApiClientT* GetConnApiClient();
    void ReceiveChatMessage(const char* text);
    void SetGameUser(GameUser* user) { m_pGameUser = user; }

  private:
    ConnApiRefT* m_pConnApi;
    RefPtr<GameUser> m_pGameUser;
    NetGameDistRefT* m_pDist = nullptr;
    uint32_t m_uStreamedMade = 0;
    // Records of KeepEarlyMessage, oldest first: a head of five words
    // (size, kept by, identifier, sub-channel, kind), then the data.
    uint8_t m_EarlyMessages[EARLY_MESSAGE_BYTES] = {};
    uint32_t m_uEarlyUsed = 0;
    char m_strChat[CHAT_SIZE + 1] = {};
    ConnApiClientT m_ServerClient{};  // rebroadcaster mode: a copy of the server client's record
};

}  // namespace Quib
