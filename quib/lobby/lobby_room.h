// A room of the lobby. The handle keeps only the room's identifier: every
// query looks the room up again in the network library's room list, so it
// never shows stale data and turns invalid when the room leaves the list.
// Handles come from the lobby's room pool and must all be released before
// the lobby goes.
#pragma once

#include <cstdint>

#include "pellnet/roomapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/dictionary/dictionary_concrete.h"

namespace Quib {

class LobbyCategory;
class LobbyRoomLeaveCallback;
class LobbyRoomSendMessageCallback;
class Operation;
class User;

class LobbyRoom : public Base {
  public:
    ~LobbyRoom() override = default;
    virtual bool IsValid() = 0;
    virtual int32_t GetId() = 0;
    virtual LobbyCategory* GetCategory() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetDisplayName() = 0;
    virtual bool IsLocked() = 0;
    virtual const char* GetRoomText() = 0;
    virtual int32_t GetAvailablePopulation() = 0;
    virtual int32_t GetPopulation() = 0;
    virtual int32_t GetSecondPopulationCount() = 0;
    virtual List<User>* GetUsers() = 0;
    virtual const char* GetDescription() = 0;
    virtual int32_t GetDnfRestriction() = 0;
    virtual void GetLevelRestriction(int32_t* minimum, int32_t* maximum) = 0;
    virtual int32_t GetMinimumReputation() = 0;
    virtual bool IsFriendOnly() = 0;
    virtual Operation* Leave(LobbyRoomLeaveCallback* callback) = 0;
    virtual Operation* SendChatMessage(const char* text, LobbyRoomSendMessageCallback* callback) = 0;
    virtual bool CanEnter() = 0;
    virtual bool CanCreateGame() = 0;
};

class LobbyRoomConcrete final : public LobbyRoom {
  public:
    explicit LobbyRoomConcrete(int32_t id) : m_iId(id) {}
    bool IsValid() override;
    int32_t GetId() override;
    LobbyCategory* GetCategory() override;
    const char* GetName() override;
    const char* GetDisplayName() override;
    bool IsLocked() override;
    const char* GetRoomText() override;
    int32_t GetAvailablePopulation() override;
    int32_t GetPopulation() override;
    int32_t GetSecondPopulationCount() override;
    List<User>* GetUsers() override;
    const char* GetDescription() override;
    int32_t GetDnfRestriction() override;
    void GetLevelRestriction(int32_t* minimum, int32_t* maximum) override;
    int32_t GetMinimumReputation() override;
    bool IsFriendOnly() override;
    Operation* Leave(LobbyRoomLeaveCallback* callback) override;
    Operation* SendChatMessage(const char* text, LobbyRoomSendMessageCallback* callback) override;
    bool CanEnter() override;
    bool CanCreateGame() override;

  private:
    // The room's record, or null (reported) when the room is gone.
    const LobbyRoomT* Record();
    // Requirement `index` (stored value / 4), or 0 when the room has none.
    static int32_t Requirement(const LobbyRoomT* room, int32_t index);

    int32_t m_iId;
};

class LobbyCategory : public Base {
  public:
    ~LobbyCategory() override = default;
    virtual int32_t GetId() = 0;
    virtual const char* GetPrefix() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetDescription() = 0;
    virtual int32_t GetPopulation() = 0;
    virtual List<LobbyRoom>* GetRooms() = 0;
    virtual Dictionary* GetDictionary() = 0;
    virtual int32_t GetResource(uint32_t index, char* buffer, int32_t size) = 0;
};

// A snapshot of one category of the room list, taken at creation.
class LobbyCategoryConcrete final : public LobbyCategory {
  public:
    explicit LobbyCategoryConcrete(int32_t index);
    int32_t GetId() override { return m_iIndex; }
    const char* GetPrefix() override { return m_Record.strPrefix; }
    const char* GetName() override { return m_Record.strName; }
    const char* GetDescription() override { return m_Record.strDesc; }
    int32_t GetPopulation() override;
    List<LobbyRoom>* GetRooms() override;
    Dictionary* GetDictionary() override;
    int32_t GetResource(uint32_t index, char* buffer, int32_t size) override;

  private:
    int32_t m_iIndex;
    LobbyCategoryT m_Record{};
    RefPtr<DictionaryConcrete> m_pDictionary;
};

}  // namespace Quib
