// The leaderboard model: a ranking set (LeaderboardInfo) with categories,
// each with indexes, each with leaderboards, mirroring the lobby server's
// ranking module; a leaderboard downloads its rows into a spreadsheet and
// runs the requests of the leaderboard screens.
#pragma once

#include <cstdint>

#include "pellnet/rankapi.h"
#include "quib/core/base/base.h"
#include "quib/core/container/list.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

// Separates what the leaderboard screens ask for from the code that talks to the lobby. A caller
// walks from GetCategories through GetIndexes to GetLeaderboards and starts its requests on a
// Leaderboard. A request takes the callback interface made for it and returns an Operation, and
// the outcome arrives through one of that callback's methods. LeaderboardInfo, at the root, also
// gives out the rank handle and the heap that the tree below it works with.
class LeaderboardInfo;
class LeaderboardMemoryStrategy;
class MemoryStrategy;
class Operation;
class SpreadsheetLeaderboard;

class LeaderboardDownloadCallback : public OperationTarget {
  public:
    // The value 0 is a failure here too, so success is told by which method is called and not by
    // testing the code for zero.
    enum Failure : int32_t { kRequestFailed = 0, kTimeout = 4, kNoFriends = 5 };
    virtual void LeaderboardDownloadSuccess(void* unused, SpreadsheetLeaderboard* spreadsheet) = 0;
    virtual void LeaderboardDownloadFailure(void* unused, int32_t code) = 0;
    virtual ~LeaderboardDownloadCallback() = default;
};

// Success carries no data, because the list goes into the buffer the caller passed to LoadList;
// that buffer has to stay valid until the request has ended.
class LeaderboardLoadListCallback : public OperationTarget {
  public:
    virtual void LeaderboardLoadListSuccess() = 0;
    virtual void LeaderboardLoadListFailure(int32_t code) = 0;
    virtual ~LeaderboardLoadListCallback() = default;
};

class LeaderboardClearListCallback : public OperationTarget {
  public:
    virtual void LeaderboardClearListSuccess() = 0;
    virtual void LeaderboardClearListFailure(int32_t code) = 0;
    virtual ~LeaderboardClearListCallback() = default;
};

// There are three outcomes: offline is a valid answer about the user, while the failure method
// means that no answer was obtained.
class LeaderboardUsersOnlineCallback : public OperationTarget {
  public:
    virtual void LeaderboardUserOnline() = 0;
    virtual void LeaderboardUserOffline() = 0;
    virtual void LeaderboardUserOnlineFailure() = 0;
    virtual ~LeaderboardUsersOnlineCallback() = default;
};

class LeaderboardLoadCplCallback : public OperationTarget {
  public:
    virtual void LeaderboardCplLoaded(const char* text) = 0;
    virtual void LeaderboardCplFailure() = 0;
    virtual ~LeaderboardLoadCplCallback() = default;
};

class Leaderboard : public Base {
  public:
    // The friend list ("FRIEND") and the block list ("BLOCK").
    enum ListKind : int32_t { kFriendList = 0, kBlockList = 1 };
    static constexpr uint32_t kListBufferSize = 512;

    ~Leaderboard() override = default;
    virtual const char* GetName() = 0;
    // Tells boards of the buddy user type from the others; the answer comes from the ranking data,
    // not from the board's name.
    virtual bool IsBuddyLeaderboard() = 0;
    // Two characters (bits 8-15, then 0-7 of the parameter) and a terminator.
    virtual void GetParameter(char* out, uint32_t size) = 0;
    virtual Operation* Download(LeaderboardDownloadCallback* callback) = 0;
    // `buffer` holds kListBufferSize bytes.
    virtual Operation* LoadList(LeaderboardLoadListCallback* callback, int32_t kind, char* buffer) = 0;
    // Takes the same ListKind values as LoadList but needs no buffer.
    virtual Operation* ClearList(LeaderboardClearListCallback* callback, int32_t kind) = 0;
    virtual Operation* CheckUserOnline(LeaderboardUsersOnlineCallback* callback, const char* name) = 0;
    virtual Operation* LoadCpl(LeaderboardLoadCplCallback* callback, const char* schedule) = 0;
};

class LeaderboardIndex : public Base {
  public:
    ~LeaderboardIndex() override = default;
    virtual const char* GetName() = 0;
    virtual List<Leaderboard>* GetLeaderboards() = 0;
};

class LeaderboardCategory : public Base {
  public:
    ~LeaderboardCategory() override = default;
    virtual const char* GetName() = 0;
    virtual List<LeaderboardIndex>* GetIndexes() = 0;
};

class LeaderboardInfo : public Base {
  public:
    ~LeaderboardInfo() override = default;
    virtual List<LeaderboardCategory>* GetCategories() = 0;
    // One handle serves the whole tree and carries a current selection, so code using it must
    // select its own leaderboard first.
    virtual LobbyRankRefT* GetRankHandle() = 0;
    // The heap from which categories and indexes allocate their children; it has to outlive them.
    virtual MemoryStrategy* GetMemoryStrategy() = 0;
};

}  // namespace Quib
