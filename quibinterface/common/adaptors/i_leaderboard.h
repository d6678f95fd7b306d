// ILeaderboard: what the leaderboard adaptor's script methods ask of the
// leaderboard service. A catalogue entry is named by three indices: the
// leaderboard, its index and the index's variation.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetStringVector;
class ISetDataCollectionVector;

class ILeaderboard : public QuibServiceBase {
  public:
    ~ILeaderboard() override = default;

    // True when the view's catalogue is there at once; else an event follows.
    virtual bool Initialize(const char* viewName) = 0;
    virtual void GetLeaderboards(ISetStringVector* out) = 0;
    virtual void GetIndices(int32_t leaderboard, ISetStringVector* out) = 0;
    virtual void GetVariations(int32_t leaderboard, int32_t index, ISetDataCollectionVector* out) = 0;
    virtual void LoadLeaderboard(int32_t leaderboard, int32_t index, int32_t variation) = 0;
    virtual void LoadFriendBlockList(int32_t kind) = 0;
    virtual const char* GetFriendBlockList() = 0;
    virtual void ClearFriendBlockList(int32_t kind) = 0;
    virtual void UsersOnlineCheck(const char* names) = 0;
    virtual void LoadCPLeaderboard(const char* text) = 0;
    virtual void GetMetaData(ISetDataCollectionVector* out) = 0;
    virtual int32_t GetRowCount() = 0;
    virtual const char* GetCell(int32_t row, int32_t column) = 0;
    virtual void GetUserRow(ISetStringVector* out) = 0;
    virtual void SortData(int32_t column) = 0;
    virtual bool IsFriendLeaderboard() = 0;
};
