// IMatchup: what the match-up screens ask of the lobby's games: quick match,
// game search with a sorted result table, creating and joining sessions,
// kicking and muting players, and the match-up values sent with requests.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class IGetDataValue;
class ISetDataCollection;
class ISetDataValue;
class ISetStringVector;

namespace Quib {
class GameSessionSummary;
}

class IMatchup : public QuibServiceBase {
  public:
    ~IMatchup() override = default;
    virtual void Initialize() = 0;
    virtual void SetMatchupValue(int32_t key, IGetDataValue* value) = 0;
    virtual void GetMatchupValue(int32_t key, ISetDataValue* out) = 0;
    virtual void ClearMatchupValues() = 0;
    virtual void QuickMatch() = 0;
    virtual void CancelMatchupOperation() = 0;
    virtual void OptiMatch(int32_t start, int32_t count) = 0;
    virtual void CreateSession(const char* password) = 0;
    virtual int32_t GetNumberOfSearchResults() = 0;
    // The current game session's result columns.
    virtual void GetJoinedResult(ISetStringVector* out) = 0;
    virtual void GetSearchResult(int32_t row, ISetStringVector* out) = 0;
    // "current" and "max" of a result row; a negative row: the current session.
    virtual void GetMatchPopulations(int32_t row, ISetDataCollection* out) = 0;
    virtual bool IsRowEnabled(int32_t row) = 0;
    virtual void Sort(int32_t column) = 0;
    virtual void JoinSession(int32_t row, const char* password) = 0;
    virtual void JoinUsersSession(const char* name) = 0;
    virtual void Kick(const char* name) = 0;
    virtual void Mute(const char* name) = 0;
    virtual void Unmute(const char* name) = 0;
    virtual bool IsMuted(const char* name) = 0;
    virtual void SetCustomValue(const char* name, IGetDataValue* value) = 0;
    virtual void GetCustomValue(const char* name, ISetDataValue* out) = 0;
    // The game of a result row, or null.
    virtual Quib::GameSessionSummary* GetSearchResultSession(int32_t row) = 0;
};
