// CareerStatbookConcrete: one named statistics layout of the lobby's
// statbook service, loaded for up to m_uNumSlots players at once. It wraps
// one network-library statbook handle; loads are SDK operations that poll
// it; rows, cells and administrative settings are read from it.
//
// Rows: data rows come before the first administrative row (parameter
// field 0 "~"); administrative rows are found by name. Slots: each holds a
// user name ("-" when unused; "$avg" and "$top" are the average and best
// player). Game's thread only.
#pragma once

#include <cstdint>

#include "pellnet/statbookapi.h"
#include "quib/core/base/base.h"
#include "quib/extensions/career/career_callbacks.h"

namespace Quib {

class MemoryStrategy;
class Operation;

class CareerStatbookConcrete : public Base {
  public:
    static constexpr uint32_t kUserSize = 13;  // 12 characters and the terminator
    static constexpr uint32_t kCellSize = 32;
    static constexpr uint32_t kLoadTimeoutMs = 15000;

    CareerStatbookConcrete(const char* name, uint32_t numSlots);
    ~CareerStatbookConcrete() override;

    // One player into a slot; the operation runs with a 15-second time-out.
    virtual Operation* Load(const char* user, uint32_t slot, CareerStatbookCallback* callback);
    virtual Operation* Load(const char* user, CareerStatbookCallback* callback);
    virtual void SetSlotUser(const char* name, uint32_t slot);
    // Every used slot, one after the other; one success at the end.
    virtual Operation* LoadAll(CareerStatbookCallback* callback);
    virtual void ClearSlots();
    virtual uint32_t GetRowCount();
    virtual const char* GetRowName(uint32_t row);
    virtual const char* GetRowLabel(uint32_t row);
    // The formatted cell, in a buffer that the next cell request overwrites.
    virtual const char* GetCell(uint32_t row, uint32_t slot);
    virtual const char* GetCell(uint32_t row);
    virtual const char* GetRowParams(uint32_t row);
    virtual int32_t GetRowParamInt(uint32_t row, int32_t field);
    virtual void GetHeader(int32_t index, char* buffer, uint32_t size);
    // The first administrative row of that name (any case), or -1; a null
    // name finds the first administrative row.
    virtual int32_t FindAdminRow(const char* name);
    virtual int32_t GetAdminRowParam(const char* name, int32_t field);
    virtual uint32_t GetNumSlots() { return m_uNumSlots; }
    virtual void SetCurrentSlot(uint32_t slot);
    virtual uint32_t GetCurrentSlot() { return m_uCurrentSlot; }

    const char* GetName() const { return m_strName; }
    const char* GetSlotUser(uint32_t slot) const;
    LobbyStatbookRefT* GetLobbyStatbook() const { return m_pLobbyStatbook; }
    // The debug dump of every row with each slot's raw cell.
    void Dump();

  private:
    bool CheckHandle();
    const LobbyStatbookRowInfoT* RowInfo(uint32_t row);

    LobbyStatbookRefT* m_pLobbyStatbook = nullptr;
    char m_strName[LOBBYSTATBOOK_NAME_LEN] = {};
    uint32_t m_uNumSlots;
    uint32_t m_uCurrentSlot = 0;
    char (*m_pSlotUsers)[kUserSize] = nullptr;  // m_uNumSlots entries, from m_pSlotMemory
    MemoryStrategy* m_pSlotMemory = nullptr;
    char m_strCell[kCellSize] = {};
};

// May the local user see this player's statbook: the local user, "$avg",
// "$top", or by the local user's visibility level (everybody here).
bool MayViewCareerStatbook(const char* user);

}  // namespace Quib
