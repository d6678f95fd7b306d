// CLobbyList: the lobby list screen's service. It reads the SDK lobby's
// populations, categories and rooms, enters and creates rooms, and tells the
// scripts of category and population changes at most once every third frame.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/lobby/lobby.h"
#include "quib/lobby/lobby_room.h"
#include "quibinterface/common/adaptors/i_lobby_list.h"

class CLobbyList final : public ILobbyList,
                         public Quib::LobbyCategoryObserver,
                         public Quib::LobbyEnterRoomCallback,
                         public Quib::LobbyCreateRoomCallback,
                         public Quib::LobbyObserver,
                         public Quib::ProcessObserver {
  public:
    // Change events wait until more than this many frames have passed.
    static constexpr uint32_t kChangeEventFrames = 2;
    static constexpr uint32_t kRoomParameterSize = 256;
    static constexpr uint32_t kImageNameSize = 128;

    CLobbyList() = default;
    ~CLobbyList() override;

    // ILobbyList
    void Initialize() override;
    void GetPopulations(ISetInt32Vector* out) override;
    void GetLobbyListMeta(ISetDataCollectionVector* out) override;
    void GetCategoryMeta(int32_t categoryId, ISetDataCollectionVector* out) override;
    const char* GetRoomHost(int32_t categoryId, int32_t roomId) override;
    void EnterRoom(int32_t categoryId, int32_t roomId, const char* password) override;
    void CreateRoom(const char* name, const char* password, int32_t levelRange, int32_t maximumDnf, bool friendsOnly,
                    const char* prefix) override;
    void SetCreateRoomValue(const char* key, IGetDataValue* value) override;
    void Terminate() override;

    // LobbyCategoryObserver, LobbyObserver
    void LobbyCategoryRoomListChanged() override;
    void LobbyPopulationChanged(int32_t lobbyUserCount, int32_t serverPopulation) override;
    // LobbyEnterRoomCallback, LobbyCreateRoomCallback
    void LobbyEnterRoomSuccess(Quib::LobbyRoom* room) override;
    void LobbyEnterRoomFailure(int32_t code) override;
    void LobbyCreateRoomSuccess(Quib::LobbyRoom* room) override;
    void LobbyCreateRoomFailure(int32_t code) override;
    // ProcessObserver
    void ProcessComplete() override;

    bool IsInitialized() const { return m_bInitialized; }
    int32_t GetReputation() const { return m_iReputation; }
    Quib::DictionaryConcrete* GetRoomParameters() const { return m_pRoomParameters; }

  private:
    // The last category with that id in the cached list, or null.
    Quib::LobbyCategory* FindCategory(int32_t categoryId);
    void SendCodeEvent(const char* event, int32_t code);

    Quib::RefPtr<Quib::Operation> m_pEnterRoomOperation;
    Quib::RefPtr<Quib::Operation> m_pCreateRoomOperation;
    Quib::RefPtr<Quib::List<Quib::LobbyCategory>> m_pCategories;
    Quib::RefPtr<Quib::DictionaryConcrete> m_pRoomParameters;
    uint32_t m_uFrameCounter = 0;
    int32_t m_iReputation = -1;
    bool m_bChanged = false;
    bool m_bInitialized = false;
};
