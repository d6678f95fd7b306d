// One row of the watcher's table of found games: the game it shows, its
// subscription's state and the last values its updates carried. Every
// change the scripts should see goes out as "EVENT_GAMECAST_UPDATE" with the
// row's index. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/gamecast/gamecast_manager.h"

// The SDK half's manager, or null while there is none.
Quib::GamecastManager* GetGamecastCoreManager();

class GamecastGameEntry final : public Quib::GamecastSubscribeCallback, public Quib::GamecastUnsubscribeCallback {
  public:
    enum State : int32_t {
        kNotSubscribed = 1,
        kUnsubscribed = 2,
        kSubscribing = 3,
        kSubscribeFailed = 4,
        kSubscribed = 5,
        kUpdating = 6,
        kSubscribedIdle = 7,
        kFinal = 8,
    };

    GamecastGameEntry() = default;
    ~GamecastGameEntry() override;

    void SetIndex(int32_t index) { m_iIndex = index; }
    // Shows `game` (or nothing) unsubscribed; pending requests are cancelled.
    void SetGame(Quib::GamecastGame* game);
    void Subscribe();
    void Unsubscribe();
    void Update(const int32_t* values, uint32_t count, bool final);
    void CancelOperations();
    void ReleaseGame() { m_pGame = nullptr; }
    void FreeValues();

    Quib::GamecastGame* GetGame() const { return m_pGame; }
    int32_t GetState() const { return m_iState; }
    bool HasData() const { return m_bHasData; }
    // Null until the row first got a game, and after FreeValues.
    const int32_t* GetValues() const { return m_pValues; }

    void SubscribeSuccess(int32_t ident) override;
    void SubscribeFailure(int32_t ident, int32_t code) override;
    void UnsubscribeSuccess(int32_t ident) override;
    void UnsubscribeFailure(int32_t ident, int32_t code) override;

  private:
    bool CheckState() const;
    void SendUpdateEvent();
    void RequestUnsubscribe();

    int32_t m_iIndex = 0;
    Quib::RefPtr<Quib::GamecastGame> m_pGame;
    int32_t m_iState = kNotSubscribed;
    bool m_bHasData = false;
    int32_t* m_pValues = nullptr;
    Quib::RefPtr<Quib::Operation> m_pSubscribeOperation;
    Quib::RefPtr<Quib::Operation> m_pUnsubscribeOperation;
};
