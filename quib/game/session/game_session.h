// GameSession: the local view of the one game the local user is in, built
// from the lobby's play record; and the requests that change the game on
// the server. The game session manager owns the current one and feeds it
// every new record.
#pragma once

#include <cstdint>

#include "pellnet/playrecord.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation_target.h"
#include "quib/game/session/game_session_summary.h"
#include "quib/game/session/game_user.h"

namespace Quib {

class Operation;

// Every request of a session answers through one of these: success, or a
// small failure code.
class GameSessionRequestCallback : public OperationTarget {
  public:
    virtual void GameSessionRequestSucceeded() = 0;
    virtual void GameSessionRequestFailed(int32_t code) = 0;
    virtual ~GameSessionRequestCallback() = default;
};
using GameSessionStartCallback = GameSessionRequestCallback;
using GameSessionLeaveCallback = GameSessionRequestCallback;
using GameSessionLockCallback = GameSessionRequestCallback;
using GameSessionUnlockCallback = GameSessionRequestCallback;
using GameSessionUpdateCallback = GameSessionRequestCallback;

struct CreateGameParams {
    int32_t iGameMode = 0;
    uint32_t uMinimumUsers = 1;
    uint32_t uMaximumUsers = 2;
    uint32_t uMaximumPrimaryUsers = 0;
    uint32_t uPrivateSlots = 0;
    uint32_t uCustomFlags = 0;
    uint32_t uMaximumDnf = 100;
    uint32_t uLevelRange = 100;
    const char* strName = nullptr;
    const char* strPassword = nullptr;
    Dictionary* pGameStateParameters = nullptr;
    int32_t iRoomId = 0;  // 0: no room
    bool bFlag0x40000 = false;
    bool bFlag0x8 = false;
    bool bFlag0x100 = false;
    bool bFlag0x2 = false;
    bool bFlag0x8000 = false;
    bool bFlag0x200 = false;
    bool bExtraSeat = false;
    bool bFlag0x2000 = false;
};

class GameSession : public GameSessionSummary {
  public:
    static constexpr uint32_t MAX_SESSIONID_SIZE = 128;

    virtual const char* GetName() = 0;
    virtual const char* GetSessionId() = 0;
    virtual int32_t GetRecordWord() = 0;
    virtual Base* GetRoom() = 0;
    virtual List<GameUser>* GetUserList() = 0;
    virtual GameUser* GetHostUser() = 0;
    virtual int32_t GetGameMode() = 0;
    virtual Dictionary* GetParameters() = 0;
    virtual Dictionary* CopyParameters() = 0;
    virtual Operation* UpdateParameters(Dictionary* parameters, GameSessionUpdateCallback* callback) = 0;
    virtual Operation* StartGame(GameSessionStartCallback* callback) = 0;
    virtual Operation* LeaveGame(GameSessionLeaveCallback* callback) = 0;
    virtual GameUser* GetLocalUser() = 0;
    virtual Operation* Lock(GameSessionLockCallback* callback) = 0;
    virtual Operation* Unlock(GameSessionUnlockCallback* callback) = 0;
    virtual Operation* AddGuest(const char* name, GameSessionJoinCallback* callback) = 0;
    virtual Operation* RemoveGuest(const char* name, GameSessionLeaveCallback* callback) = 0;
};

class GameSessionConcrete : public GameSession {
  public:
    static constexpr uint32_t PARAMETER_SIZE = 384;
    static constexpr uint32_t PASSWORD_SIZE = 17;
    static constexpr uint32_t MAX_GUESTS = 192;
    static constexpr uint32_t REQUEST_SIZE = 2048;

    GameSessionConcrete(const char* recordText, GameSessionSummaryConcrete* summary);

    // The summary's questions, answered from this session's record or its summary.
    int32_t GetId() override { return m_LobbyApiPlay.iIdent; }
    bool HasSystemFlag16() override { return HasFlag(0x10000); }
    bool IsFull() override { return m_LobbyApiPlay.iCount == m_LobbyApiPlay.iMaxsize; }
    bool HasSystemFlag18() override { return HasFlag(0x40000); }
    bool IsDeleted() override { return m_bDeleted; }
    bool HasSystemFlag3() override { return HasFlag(0x8); }
    bool IsLocked() override { return HasFlag(LOBBYAPI_GAME_FL_LOCKED); }
    bool NeedsForceFlag() override { return HasFlag(0x80000); }
    uint32_t GetNumPlayers() override { return uint32_t(m_LobbyApiPlay.iCount); }
    int32_t GetMaxPlayers() override { return m_LobbyApiPlay.iMaxsize; }
    uint32_t GetNumGuests() override { return m_uGuestCount; }
    const char* GetHostName() override;
    int32_t GetMaxDnf() override;
    const int32_t* GetGameStateValues() override;
    int32_t GetRegionValue() override;
    Operation* Join(const JoinGameParams& params, GameSessionJoinCallback* callback) override;

    const char* GetName() override { return m_LobbyApiPlay.strName; }
    const char* GetSessionId() override { return m_LobbyApiPlay.strSession; }
    int32_t GetRecordWord() override { return m_LobbyApiPlay.iRecordWord; }
    Base* GetRoom() override;
    List<GameUser>* GetUserList() override { return m_pUsers; }
    GameUser* GetHostUser() override;
    int32_t GetGameMode() override { return m_iGameMode; }
    Dictionary* GetParameters() override { return &m_Parameters; }
    Dictionary* CopyParameters() override;
    Operation* UpdateParameters(Dictionary* parameters, GameSessionUpdateCallback* callback) override;
    Operation* StartGame(GameSessionStartCallback* callback) override;
    Operation* LeaveGame(GameSessionLeaveCallback* callback) override;
    GameUser* GetLocalUser() override;
    Operation* Lock(GameSessionLockCallback* callback) override;
    Operation* Unlock(GameSessionUnlockCallback* callback) override;
    Operation* AddGuest(const char* name, GameSessionJoinCallback* callback) override;
    Operation* RemoveGuest(const char* name, GameSessionLeaveCallback* callback) override;
    virtual const char* GetPassword() { return m_strPassword; }
    virtual Operation* UpdateUserParameters(Dictionary* parameters, GameSessionUpdateCallback* callback);

    void UpdateGuests(const char* text, GameSessionSummaryConcrete* summary);
    // True when the record (or the summary) changed and was taken. A record
    // that disagrees with itself is refused (said in the log): the session
    // keeps the one before, and IsRecordRefused tells until the next record
    // is taken.
    bool UpdatePlayRecord(const LobbyApiPlayT& record, const char* text);
    bool IsRecordRefused() const { return m_bRecordRefused; }
    bool IsLocalUserHost();
    const LobbyApiPlayT& GetPlayRecord() const { return m_LobbyApiPlay; }
    // The match's start: the record and players its start named. The lobby's
    // record goes on changing (a player leaving the game's list, the host
    // passing on) while the match is being handed over; the match is played
    // by those its start named. Before a start, the record as it is now.
    void NoteMatchStart();
    const LobbyApiPlayT& GetMatchRecord() const { return m_bMatchStarted ? m_MatchRecord : m_LobbyApiPlay; }
    List<GameUser>* GetMatchUserList() { return m_bMatchStarted ? m_pMatchUsers.Get() : m_pUsers.Get(); }
    GameSessionSummaryConcrete* GetSummary() const { return m_pSummary; }

    // Fills a create-game request (the lobby's hosting and matchup).
    static void FillCreateGameRequest(Dictionary* request, const CreateGameParams& params, Dictionary* userParameters);
    static void EncodeServerGameState(Dictionary* dictionary);
    static void DecodeServerGameState(Dictionary* dictionary);
    static void LogGameState(Dictionary* dictionary);
    static const char* GetGameSessionGameModeField();

  private:
    bool HasFlag(uint32_t flag) const { return (m_LobbyApiPlay.uSysflags & flag) != 0; }
    Operation* SendSet(int32_t kind, Dictionary* request, GameSessionRequestCallback* callback);

    LobbyApiPlayT m_LobbyApiPlay{};
    char m_strParameterText[PARAMETER_SIZE] = {};
    DictionaryConcrete m_Parameters;
    RefPtr<List<GameUser>> m_pUsers;
    bool m_bMatchStarted = false;
    LobbyApiPlayT m_MatchRecord{};
    RefPtr<List<GameUser>> m_pMatchUsers;
    char m_strPassword[PASSWORD_SIZE] = {};
    bool m_bDeleted = false;
    bool m_bRecordRefused = false;
    int32_t m_iGameMode = 0;
    uint32_t m_uGuestCount = 0;
    RefPtr<GameSessionSummaryConcrete> m_pSummary;
    GameGuestEntry m_aGuests[MAX_GUESTS] = {};
};

}  // namespace Quib
