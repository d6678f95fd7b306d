// GameSessionSummary: the compact list entry of one lobby game, and where
// joining a game starts. The game session manager keeps one per game it
// heard of; a game session answers its summary questions from the summary
// of the same game.
#pragma once

#include <cstdint>

#include "pellnet/playrecord.h"
#include "quib/core/base/base.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class Dictionary;
class Operation;

// Borrows what it points at: password, user parameters and guest names stay the caller's, and the
// struct frees none of them. Guest names are rows of 13 bytes, so pGuestNames[1] begins 13 bytes
// after pGuestNames[0] and an array with another row size does not fit.
struct JoinGameParams {
    static constexpr uint32_t GUEST_NAME_SIZE = 13;
    bool bPrivate = false;
    const char* strPassword = "";
    Dictionary* pUserParameters = nullptr;
    bool bCheckParameters = false;
    uint32_t uNumGuests = 0;
    const char (*pGuestNames)[GUEST_NAME_SIZE] = nullptr;
};

class GameSessionJoinCallback : public OperationTarget {
  public:
    virtual void GameSessionJoinSucceeded() = 0;
    virtual void GameSessionJoinFailed(int32_t code) = 0;
    virtual ~GameSessionJoinCallback() = default;
};

// Failure codes of joins.
enum GameSessionJoinFailure : int32_t {
    JOIN_NOT_LOGGED_IN = 0,
    JOIN_TIMED_OUT = 1,
    JOIN_UNKNOWN_GAME = 2,
    JOIN_WRONG_PASSWORD = 4,
    JOIN_GAME_FULL = 5,
    JOIN_UNKNOWN_ERROR = 6,
    JOIN_NO_PERMISSION = 7,
    JOIN_NOT_QUALIFIED = 8,
    // The lobby's record of the game joined disagreed with itself.
    JOIN_BAD_RECORD = 9,
};

class GameSessionSummary : public Base {
  public:
    static constexpr uint32_t NUM_GS_PARAMETERS = 16;
    static constexpr uint32_t MAX_PLAYERS_PER_SESSION = 32;
    static constexpr uint32_t HOST_NAME_SIZE = 16;

    virtual int32_t GetId() = 0;
    virtual bool HasSystemFlag16() = 0;
    virtual bool IsFull() = 0;
    virtual bool HasSystemFlag18() = 0;
    virtual bool IsDeleted() = 0;
    virtual bool HasSystemFlag3() = 0;
    virtual bool IsLocked() = 0;
    virtual bool NeedsForceFlag() = 0;
    virtual uint32_t GetNumPlayers() = 0;
    virtual int32_t GetMaxPlayers() = 0;
    virtual uint32_t GetNumGuests() = 0;
    virtual const char* GetHostName() = 0;
    virtual int32_t GetMaxDnf() = 0;
    virtual const int32_t* GetGameStateValues() = 0;
    virtual int32_t GetRegionValue() = 0;
    virtual Operation* Join(const JoinGameParams& params, GameSessionJoinCallback* callback) = 0;
};

// Keeps the listed game's fields together in m_Info and the flags beside it, so setting the
// changed or deleted flag does not affect the comparison of two infos.
class GameSessionSummaryConcrete : public GameSessionSummary {
  public:
    // Compared all at once: an update stores every field when any differs.
    struct SummaryInfo {
        int32_t iIdent = 0;
        uint32_t uSysflags = 0;
        // Sizes and counts are single bytes: a value of 256 stored here would read back as 0, so
        // it has to be bounded before it is stored.
        uint8_t uMinsize = 0;
        uint8_t uMaxsize = 0;
        uint8_t uCount = 0;
        uint8_t uPrivSlots = 0;
        int32_t aGameState[NUM_GS_PARAMETERS] = {};
        char strHost[HOST_NAME_SIZE] = {};
        uint8_t uGuests = 0;
        uint8_t iMaxDnf = 0;
        int8_t iRegion = 0;
        // A field this comparison left out could change without an update noticing.
        bool operator==(const SummaryInfo& other) const;
    };

    explicit GameSessionSummaryConcrete(const char* lobbyText);

    int32_t GetId() override { return m_Info.iIdent; }
    // Bit tests on uSysflags: 0x10000 is bit 16, 0x40000 bit 18, 0x8 bit 3, and NeedsForceFlag's
    // 0x80000 bit 19.
    bool HasSystemFlag16() override { return (m_Info.uSysflags & 0x10000) != 0; }
    // Also true when the count exceeds the size, and for a summary with nothing filled in, where 0
    // >= 0. Guests are not looked at.
    bool IsFull() override { return m_Info.uCount >= m_Info.uMaxsize; }
    bool HasSystemFlag18() override { return (m_Info.uSysflags & 0x40000) != 0; }
    bool IsDeleted() override { return m_bDeleted; }
    bool HasSystemFlag3() override { return (m_Info.uSysflags & 0x8) != 0; }
    bool IsLocked() override { return (m_Info.uSysflags & LOBBYAPI_GAME_FL_LOCKED) != 0; }
    bool NeedsForceFlag() override { return (m_Info.uSysflags & 0x80000) != 0; }
    uint32_t GetNumPlayers() override { return m_Info.uCount; }
    int32_t GetMaxPlayers() override { return m_Info.uMaxsize; }
    uint32_t GetNumGuests() override { return m_Info.uGuests; }
    // Points into m_Info, so the text changes with the next update and lives no longer than the
    // summary; the same goes for the game state values below.
    const char* GetHostName() override { return m_Info.strHost; }
    int32_t GetMaxDnf() override { return m_Info.iMaxDnf; }
    const int32_t* GetGameStateValues() override { return m_Info.aGameState; }
    int32_t GetRegionValue() override;
    Operation* Join(const JoinGameParams& params, GameSessionJoinCallback* callback) override;

    // Both answer whether anything changed.
    bool UpdateFromText(const char* lobbyText);
    bool UpdateFromRecord(const LobbyApiPlayT& record, bool restoreHost);
    void MarkChanged() { m_bChanged = true; }
    void ClearChanged() { m_bChanged = false; }
    bool IsChanged() const { return m_bChanged; }
    // Sets the changed flag as well, so whoever looks for changes also sees a deletion.
    // ClearChanged takes back only the changed flag, and the deletion stands.
    void MarkDeleted() {
        m_bDeleted = true;
        m_bChanged = true;
    }
    bool IsQualified();
    Operation* JoinAsGuest(const char* name, GameSessionJoinCallback* callback);
    bool IsLocalUserHost();
    uint32_t GetPrivateSlots() const { return m_Info.uPrivSlots; }

  private:
    SummaryInfo m_Info;
    bool m_bChanged = false;
    bool m_bDeleted = false;
    bool m_bHostOverride = false;
    // As large as SummaryInfo::strHost, so a full host name fits, and outside m_Info, so it takes
    // no part in the comparison.
    char m_strSavedHost[HOST_NAME_SIZE] = {};
};

}  // namespace Quib
