// LobbyConcrete: the one implementation of the lobby. It owns the list of
// the current room's users (a network library list), the sort rules of that
// list, the room pool from which every LobbyRoom handle comes, the room-list
// filter and the lobby's step of the lobby setup (the category download).
// It hears 'chat', 'move' and 'stat' through the persistent lobby.
// Game thread only.
#pragma once

#include <cstdint>

#include "pellnet/displist.h"
#include "pellnet/localizeapi.h"
#include "pellnet/roomapi.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/container/memory_pool.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/settings/lobby_setting_storage.h"
#include "quib/core/state/quib_state.h"
#include "quib/lobby/lobby.h"
#include "quib/lobby/lobby_message_observer.h"
#include "quib/lobby/lobby_room.h"
#include "quib/lobby/lobby_user_requests.h"

namespace Quib {

class LobbyConcrete;

// The lobby's step of the lobby setup: the category download.
class LobbyCategoryDownloadParticipant final : public LobbySetupParticipant {
  public:
    explicit LobbyCategoryDownloadParticipant(LobbyConcrete* lobby) : m_pLobby(lobby) {}
    Operation* Start(LobbySetupCallback* callback) override;
    void Detach() { m_pLobby = nullptr; }

  private:
    LobbyConcrete* m_pLobby;
};

// What FilterRoomList decides on.
struct LobbyRoomListFilter {
    int32_t iLevel = 0;
    char strCountry[3] = {};
};

// A target: what its operations hold of it clears when it goes, and they
// end failed.
class LobbyConcrete final : public Lobby,
                            public LobbyMessageObserver,
                            public QuibStateChangeObserver,
                            public OperationTarget {
  public:
    static constexpr uint32_t kSortRuleCapacity = 16;
    static constexpr uint32_t kParameterDictionarySize = 256;
    static constexpr int32_t kNoRoom = -1;

    explicit LobbyConcrete(MemoryStrategy* memory);
    ~LobbyConcrete() override;

    // Lobby
    int32_t GetLobbyUserCount() override;
    int32_t GetServerPopulation() override;
    List<LobbyCategory>* GetCategories() override;
    LobbyCategory* GetCategory(int32_t index) override;
    LobbyRoom* GetRoomById(int32_t id) override;
    Operation* SendCommand(uint32_t command, Dictionary* parameters, LobbyCommandCallback* callback) override;
    LobbyRoom* GetRoomByName(const char* name) override;
    LobbyRoom* GetCurrentRoom() override;
    Operation* CreateRoom(const CreateRoomParameters* parameters, LobbyCreateRoomCallback* callback) override;
    Operation* StartLatencyCheck(int32_t timeoutMs, LatencyObserver* observer) override;
    bool AddSortCriteria(LobbySortCriteria* criteria) override;
    const char* GetSortLabel() override;
    void CycleSortCriteria(int32_t direction) override;
    void SetLobbyTimeout(uint32_t milliseconds) override;
    void ResetLobbyTimeout() override;
    void AddKeepAliveRequest() override;
    void RemoveKeepAliveRequest() override;
    Operation* JoinRoom(int32_t categoryId, int32_t roomId, const char* password,
                        LobbyEnterRoomCallback* callback) override;
    void Localize(uint32_t tag, const char* input, char* output, int32_t size) override;
    Operation* FindUser(const char* name, LobbyFindUserCallback* callback) override;

    void AddDispatchHandler(LobbyMessageObserver* handler, uint32_t type);
    void RemoveDispatchHandler(LobbyMessageObserver* handler, uint32_t type);
    Dictionary* GetParameterDictionary(bool reset);
    // The room's users in the current sort order, the local user always
    // among them (first when the server's list lacks it).
    List<User>* GetSortedRoomUsers(const char* roomName);
    const LobbyRoomT* FindRoomRecord(int32_t id);
    bool LookupRoomName(const char* name, int32_t* id);
    void ApplyRoomListFilter();
    static int32_t FilterRoomList(void* filter, void* reserved, const LobbyRoomT* room);
    const LobbyRoomListFilter& GetRoomListFilter() const { return m_Filter; }
    Operation* LeaveRoom(LobbyRoomLeaveCallback* callback);
    Operation* GetOnlineState(const char* persona, LobbyOnlineStateCallback* callback);
    // `target` (or none): one user ("PRIV") or a set of them ("SET").
    Operation* SendPrivateMessage(const char* target, bool toSet, int32_t attributes, const char* text,
                                  LobbySendMessageCallback* callback);
    void SetUserFlags(int32_t bits);
    void ClearUserFlags(int32_t bits);
    // A new handle from the room pool (handed to the collector), or null.
    LobbyRoom* NewRoom(int32_t id);
    int32_t* GetLastCreatedRoomAddress() { return &m_iLastCreatedRoom; }
    int32_t GetLastCreatedRoom() const { return m_iLastCreatedRoom; }
    uint32_t GetLocality() const { return m_uLocality; }
    bool GetSortAscending() const { return m_bSortAscending; }
    bool AreRoomsDownloaded() const { return m_bRoomsDownloaded; }
    MemoryStrategy* GetMemoryStrategy() const { return m_pMemory; }
    LobbySetupParticipant* GetSetupParticipant() { return m_pParticipant; }

    // The lobby setup step and its result.
    Operation* StartCategoryDownload(LobbySetupCallback* callback);
    void CategoryDownloadResult(bool success);

    // Room-list changes reach the category observers.
    void NotifyRoomListChanged();

    // LobbyMessageObserver, QuibStateChangeObserver
    void LobbyMessageReceived(uint32_t type, int32_t status, const char* text) override;
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

    // The locality code of a text such as "enUS": letters 1-2 lower case,
    // 3-4 capitals, first letter in the top byte.
    static uint32_t LocalityCode(const char* text);

  private:
    static void OnUserListChanged(LobbyApiRefT* lobby, int32_t kind, DispListT* list, void* context);
    static int32_t LocalizeText(void* context, uint32_t tag, char* output, int32_t size, const char* text);
    static int32_t CompareEntries(void* rule, int32_t ascending, const void* a, const void* b);

    MemoryStrategy* m_pMemory;
    RefPtr<LobbyCategoryDownloadParticipant> m_pParticipant;
    LobbySetupCallback* m_pCategoryDownloadCallback = nullptr;
    RefPtr<Operation> m_pCategoryDownloadOperation;
    DispListT* m_pApiUserList = nullptr;
    int32_t m_iSortIndex = 0;
    List<LobbySortCriteria> m_SortRules;
    uint32_t m_uLocality = 0;
    LobbyLocalizeRefT* m_pLocaliser = nullptr;
    int32_t m_iLastLobbyUserCount = 0;
    int32_t m_iLastServerPopulation = 0;
    LobbyRoomListFilter m_Filter;
    bool m_bSortAscending = true;
    DictionaryConcrete m_RequestParameters;
    bool m_bRoomsDownloaded = false;
    MemoryPool m_RoomPool;
    int32_t m_iLastCreatedRoom = kNoRoom;
};

// The facade's lobby, or null while the Suspended group has none.
LobbyConcrete* GetLobby();
// The room list of the Unsuspending group, or null (reported).
LobbyRoomlistRefT* GetRoomListApi();
// The room list as a module of the Unsuspending group.
LobbyRoomlistRefT* CreateRoomListApi();
void DestroyRoomListApi(LobbyRoomlistRefT* roomList);

}  // namespace Quib
