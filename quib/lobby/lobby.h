// The lobby as the rest of the SDK and the script binding layer see it: who
// is in the lobby, its room categories and rooms, the room the user is in
// and who is in it, and the room requests. Its observer and callback
// interfaces are declared here too. Game thread only.
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/base.h"
#include "quib/core/container/list.h"
#include "quib/core/observer/observable.h"
#include "quib/core/operation/operation_target.h"
#include "quib/users/user.h"

namespace Quib {

class Dictionary;
class LobbyCategory;
class LatencyObserver;
class LobbyCommandCallback;
class LobbyRoom;
class MessageChat;
class Operation;
class User;

// Hears the two population totals as plain numbers. LobbyConcrete sends them after a 'stat'
// message, and only when at least one of them differs from the pair it remembered last.
class LobbyObserver {
  public:
    virtual void LobbyPopulationChanged(int32_t lobbyUserCount, int32_t serverPopulation) = 0;
    virtual ~LobbyObserver() = default;
};

class LobbyCategoryObserver {
  public:
    // Carries no arguments, so an observer has to fetch the categories or rooms again to learn
    // what changed.
    virtual void LobbyCategoryRoomListChanged() = 0;
    virtual ~LobbyCategoryObserver() = default;
};

class LobbyRoomObserver {
  public:
    // The lobby holds its reference to the room only while it notifies, so an observer that keeps
    // the room past this call needs a reference of its own. The same goes for the message in
    // LobbyRoomMessageReceived.
    virtual void LobbyRoomPopulationChanged(LobbyRoom* room) = 0;
    virtual void LobbyRoomMessageReceived(LobbyRoom* room, MessageChat* message) = 0;
    // Names no room. LobbyConcrete sends it on a 'move' message with status 0 and empty text.
    virtual void LobbyRoomLocalUserRemoved() = 0;
    virtual ~LobbyRoomObserver() = default;
};

// The callbacks of the room requests are operation targets: what an operation holds of one clears
// when the callback is destroyed, so the callback may go before its request ends.
class LobbyCreateRoomCallback : public OperationTarget {
  public:
    virtual void LobbyCreateRoomSuccess(LobbyRoom* room) = 0;
    virtual void LobbyCreateRoomFailure(int32_t code) = 0;
    virtual ~LobbyCreateRoomCallback() = default;
};

class LobbyEnterRoomCallback : public OperationTarget {
  public:
    virtual void LobbyEnterRoomSuccess(LobbyRoom* room) = 0;
    virtual void LobbyEnterRoomFailure(int32_t code) = 0;
    virtual ~LobbyEnterRoomCallback() = default;
};

class LobbyRoomLeaveCallback : public OperationTarget {
  public:
    virtual void LobbyRoomLeaveSuccess() = 0;
    virtual void LobbyRoomLeaveFailure(int32_t code) = 0;
    virtual ~LobbyRoomLeaveCallback() = default;
};

class LobbyRoomSendMessageCallback : public OperationTarget {
  public:
    virtual void LobbyRoomSendMessageSuccess() = 0;
    // Unlike the failures of the other room requests, this one carries no code.
    virtual void LobbyRoomSendMessageFailure() = 0;
    virtual ~LobbyRoomSendMessageCallback() = default;
};

// One way of ordering the room's users. Every rule breaks ties by name.
class LobbySortCriteria : public Base {
  public:
    ~LobbySortCriteria() override = default;
    virtual const char* GetLabel() = 0;
    // Entries are the room user list's records.
    virtual int32_t Compare(bool ascending, const LobbyUserT* userA, const LobbyUserT* userB) = 0;
};

// The fields of a room to create.
struct CreateRoomParameters {
    // The structure copies and frees nothing, so its strings and the dictionary must stay valid
    // while CreateRoom reads them.
    const char* strName = nullptr;  // required
    const char* strPassword = nullptr;
    int32_t iCapacity = 25;
    const char* strDescription = nullptr;
    int32_t iLevelRange = -1;
    int32_t iMaximumDnf = 100;
    bool bFriendsOnly = false;
    int32_t iReputation = -1;
    Dictionary* pExtraParameters = nullptr;
    const char* strPrefix = nullptr;  // empty: the server's user-room prefix
    bool bIgnoreExisting = false;
};

// Requests and queries are left to the implementation, but observers are registered here, in the
// three lists that the implementation notifies.
class Lobby : public Module {
  public:
    static constexpr uint32_t kLobbyObserverCapacity = 2;
    static constexpr uint32_t kCategoryObserverCapacity = 4;
    static constexpr uint32_t kRoomObserverCapacity = 4;

    explicit Lobby(MemoryStrategy* memory)
        : m_LobbyObservers(kLobbyObserverCapacity, memory),
          m_CategoryObservers(kCategoryObserverCapacity, memory),
          m_RoomObservers(kRoomObserverCapacity, memory) {}
    ~Lobby() override = default;

    virtual int32_t GetLobbyUserCount() = 0;
    virtual int32_t GetServerPopulation() = 0;
    virtual List<LobbyCategory>* GetCategories() = 0;
    virtual LobbyCategory* GetCategory(int32_t index) = 0;
    virtual LobbyRoom* GetRoomById(int32_t id) = 0;
    virtual Operation* SendCommand(uint32_t command, Dictionary* parameters, LobbyCommandCallback* callback) = 0;
    virtual LobbyRoom* GetRoomByName(const char* name) = 0;
    virtual LobbyRoom* GetCurrentRoom() = 0;
    virtual Operation* CreateRoom(const CreateRoomParameters* parameters, LobbyCreateRoomCallback* callback) = 0;
    virtual Operation* StartLatencyCheck(int32_t timeoutMs, LatencyObserver* observer) = 0;
    virtual bool AddSortCriteria(LobbySortCriteria* criteria) = 0;
    virtual const char* GetSortLabel() = 0;
    // 0 reverses the order, 1 and -1 step to the next or previous rule and wrap at the ends.
    virtual void CycleSortCriteria(int32_t direction) = 0;
    virtual void SetLobbyTimeout(uint32_t milliseconds) = 0;
    virtual void ResetLobbyTimeout() = 0;
    virtual void AddKeepAliveRequest() = 0;
    virtual void RemoveKeepAliveRequest() = 0;
    virtual Operation* JoinRoom(int32_t categoryId, int32_t roomId, const char* password,
                                LobbyEnterRoomCallback* callback) = 0;
    // Server data of a four-character tag as display text.
    virtual void Localize(uint32_t tag, const char* input, char* output, int32_t size) = 0;
    virtual Operation* FindUser(const char* name, LobbyFindUserCallback* callback) = 0;

    // Observers come in as raw pointers and, unlike the request callbacks, have no base class
    // through which a list could learn of their end. Each one must therefore be removed before it
    // is destroyed.
    void AddLobbyObserver(LobbyObserver* observer) { m_LobbyObservers.AddObserver(observer); }
    void RemoveLobbyObserver(LobbyObserver* observer) { m_LobbyObservers.RemoveObserver(observer); }
    void AddCategoryObserver(LobbyCategoryObserver* observer) { m_CategoryObservers.AddObserver(observer); }
    void RemoveCategoryObserver(LobbyCategoryObserver* observer) { m_CategoryObservers.RemoveObserver(observer); }
    void AddRoomObserver(LobbyRoomObserver* observer) { m_RoomObservers.AddObserver(observer); }
    void RemoveRoomObserver(LobbyRoomObserver* observer) { m_RoomObservers.RemoveObserver(observer); }

  protected:
    // Protected, so that the implementation can notify through the lists while users of the lobby
    // can only add and remove.
    ObserverList<LobbyObserver> m_LobbyObservers;
    ObserverList<LobbyCategoryObserver> m_CategoryObservers;
    ObserverList<LobbyRoomObserver> m_RoomObservers;
};

}  // namespace Quib
