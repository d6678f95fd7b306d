// The gamecast service as the adaptor sees it: searches, subscriptions and
// the table of found games by index.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetStringVector;
class ISetInt32Vector;

class IGamecast : public QuibServiceBase {
  public:
    virtual void Initialize() = 0;
    virtual void CancelOperations() = 0;
    virtual void SearchFriends() = 0;
    virtual void SearchRecentOpponents() = 0;
    virtual void SearchTopPlayers() = 0;
    virtual void Subscribe(int32_t iGameIndex) = 0;
    virtual void Unsubscribe(int32_t iGameIndex) = 0;
    virtual uint32_t GetNumGames() = 0;
    virtual int32_t GetGameState(int32_t iGameIndex) = 0;
    virtual void GetGamePlayers(int32_t iGameIndex, ISetStringVector* players) = 0;
    virtual void GetGameStats(int32_t iGameIndex, ISetInt32Vector* stats) = 0;
    virtual bool HasData(int32_t iGameIndex) = 0;
};
