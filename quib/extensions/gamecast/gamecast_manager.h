// The gamecast manager's interfaces. A broadcaster records a row of 32-bit
// values and sends it to the lobby while the server allows it ('$sup'); a
// watcher searches for games, subscribes to some and hears their updates as
// a GamecastObserver. The SDK gives the values no meaning.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/container/list.h"
#include "quib/core/observer/observable.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class Operation;

class GamecastGame : public Base {
  public:
    ~GamecastGame() override = default;
    virtual int32_t GetIdent() = 0;
    virtual uint32_t GetNumPlayers() = 0;
    virtual const char* GetPlayerName(uint32_t uPlayerIndex) = 0;
};

// Failure codes of the request callbacks.
enum GamecastFailure : int32_t {
    GAMECAST_FAILURE_ERROR = 0,
    GAMECAST_FAILURE_UNKNOWN_USER = 1,
    GAMECAST_FAILURE_NOT_AUTHORISED = 5,
    GAMECAST_FAILURE_NO_GAME = 6,
    GAMECAST_FAILURE_NONE_OR_FULL = 7,
};

// The callbacks are not counted: the caller keeps them alive while a request runs.
class GamecastSearchCallback : public OperationTarget {
  public:
    virtual void SearchSuccess(List<GamecastGame>* games) = 0;
    virtual void SearchFailure(int32_t code) = 0;
    virtual ~GamecastSearchCallback() = default;
};

class GamecastSubscribeCallback : public OperationTarget {
  public:
    virtual void SubscribeSuccess(int32_t ident) = 0;
    virtual void SubscribeFailure(int32_t ident, int32_t code) = 0;
    virtual ~GamecastSubscribeCallback() = default;
};

class GamecastUnsubscribeCallback : public OperationTarget {
  public:
    virtual void UnsubscribeSuccess(int32_t ident) = 0;
    virtual void UnsubscribeFailure(int32_t ident, int32_t code) = 0;
    virtual ~GamecastUnsubscribeCallback() = default;
};

class GamecastObserver {
  public:
    // `values` is null when the update carried none.
    virtual void GamecastIncomingEvent(int32_t ident, bool bFinal, const int32_t* values, uint32_t count) = 0;
    virtual ~GamecastObserver() = default;
};

class GamecastManager : public Module {
  public:
    ~GamecastManager() override = default;
    virtual void ResetStats() = 0;
    virtual void RecordStat(uint32_t uIndex, int32_t value) = 0;
    virtual void AllowBroadcast() = 0;
    virtual void ForceBroadcast() = 0;
    virtual void ForceFinalBroadcast() = 0;
    virtual void DoBroadcast() = 0;
    virtual Operation* SearchUserRecord(const char* tag, uint32_t custMask, uint32_t custFlags,
                                        GamecastSearchCallback* callback) = 0;
    virtual Operation* SearchRecentOpponents(uint32_t custMask, uint32_t custFlags,
                                             GamecastSearchCallback* callback) = 0;
    virtual Operation* SearchRankingList(const char* view, int32_t ci, int32_t ii, int32_t vi, int32_t start,
                                         int32_t range, uint32_t custMask, uint32_t custFlags,
                                         GamecastSearchCallback* callback) = 0;
    virtual Operation* Subscribe(int32_t ident, GamecastSubscribeCallback* callback) = 0;
    virtual Operation* Unsubscribe(int32_t ident, GamecastUnsubscribeCallback* callback) = 0;

    // Two observers at most; their list comes from the persistent heap.
    void AddObserver(GamecastObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveObserver(GamecastObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    GamecastManager();

    ObserverList<GamecastObserver> m_Observers;
};

}  // namespace Quib
