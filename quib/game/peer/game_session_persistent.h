// The persistent game session: what a match still needs once the lobby
// modules are gone during it. A frozen copy of the game's record, users and
// parameters from the persistent heap, the lobby callbacks that keep the
// record and the in-match chat alive, lock and unlock, and at the end the
// match report, to which it adds its keys before its receivers send it.
#pragma once

#include <cstdint>

#include "pellnet/gamemanager.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/playrecord.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/game/session/game_session.h"
#include "quib/game/session/game_user.h"

namespace Quib {

class LoginSlot;
class LatencyObserver;
class Operation;

class GameSessionPersistent : public Module {
  public:
    virtual const char* GetName() = 0;
    virtual int32_t GetId() = 0;
    virtual const char* GetSessionId() = 0;
    virtual int32_t GetRecordWord() = 0;
    virtual List<GameUser>* GetUserList() = 0;
    virtual GameUser* GetHostUser() = 0;
    virtual Dictionary* GetParameters() = 0;
    virtual GameUser* GetLocalUser() = 0;
    virtual void SubmitReport(Dictionary* report) = 0;
    // The player review of the opponent, with its title and list texts.
    virtual void ShowOpponentOverlay(const char* title, const char* list) = 0;
    virtual void SendPresence(const char* text) = 0;
    virtual void SetBuddyTickerScore(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) = 0;
    virtual Operation* StartLatencyCheck(uint32_t timeoutMs, LatencyObserver* observer) = 0;
    virtual bool HasSystemFlag18() = 0;
    virtual void SendChatMessage(const char* text, GameUser* user) = 0;
    virtual void RequestGameStatus() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsLocked() = 0;
    virtual bool HasSystemFlag16() = 0;
    virtual bool IsRebroadcasterMode() = 0;
    virtual void CreateRematchParameters(int32_t index) = 0;
    virtual int32_t GetMaxPlayers() = 0;
};

class GameSessionPersistentConcrete final : public GameSessionPersistent {
  public:
    GameSessionPersistentConcrete(GameSessionConcrete& session, const LobbyApiPlayT& record, MemoryStrategy* memory);
    ~GameSessionPersistentConcrete() override;

    const char* GetName() override { return m_Record.strName; }
    int32_t GetId() override { return m_Record.iIdent; }
    const char* GetSessionId() override { return m_Record.strSession; }
    int32_t GetRecordWord() override { return m_Record.iRecordWord; }
    List<GameUser>* GetUserList() override { return m_pUsers; }
    GameUser* GetHostUser() override { return m_pHostUser; }
    Dictionary* GetParameters() override { return &m_Parameters; }
    GameUser* GetLocalUser() override { return m_pLocalUser; }
    void SubmitReport(Dictionary* report) override;
    void ShowOpponentOverlay(const char* title, const char* list) override;
    void SendPresence(const char* text) override;
    void SetBuddyTickerScore(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override;
    Operation* StartLatencyCheck(uint32_t timeoutMs, LatencyObserver* observer) override;
    bool HasSystemFlag18() override { return (m_Record.uSysflags & 0x40000) != 0; }
    void SendChatMessage(const char* text, GameUser* user) override;
    void RequestGameStatus() override;
    void Lock() override;
    void Unlock() override;
    bool IsLocked() override { return (m_Record.uSysflags & LOBBYAPI_GAME_FL_LOCKED) != 0; }
    bool HasSystemFlag16() override { return (m_Record.uSysflags & 0x10000) != 0; }
    bool IsRebroadcasterMode() override { return m_bRebroadcaster; }
    void CreateRematchParameters(int32_t index) override;
    int32_t GetMaxPlayers() override { return m_Record.iMaxsize; }

    bool IsEnded() const { return m_bEnded; }
    const LobbyApiPlayT& GetRecord() const { return m_Record; }

  private:
    // The player the overlay opens on: the other one of two, else the local
    // user; `slot` is the lobby's login slot, whose persona is ours.
    const char* GetOverlayTarget(LoginSlot* slot);
    static void OnLobbyMessage(LobbyApiRefT* lobby, int32_t kind, const LobbyMsgT* message, void* context);
    static void OnStatusReply(LobbyApiRefT* lobby, const LobbyMsgT* reply, void* context);
    static void OnGameManagerEvent(GameManagerRefT* manager, const GameManagerEventT* event, void* context);
    void LogServerConnection(const char* phase);
    // Tells the lobby's link whom this match is between and when it began.
    void NoteMatch();
    void SendSet(uint32_t flags);

    LobbyApiPlayT m_Record{};
    RefPtr<List<GameUser>> m_pUsers;
    DictionaryConcrete m_Parameters;
    RefPtr<GameUser> m_pHostUser;
    RefPtr<GameUser> m_pLocalUser;
    int32_t m_iLobbyCallback = 0;  // the lobby's own messages ('chat')
    int32_t m_iResultCallback = 0; // results ('play')
    bool m_bEnded = false;
    bool m_bRebroadcaster = false;
};

}  // namespace Quib
