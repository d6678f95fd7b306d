// CMatchup: the match-up screens' service. It turns their requests into the
// lobby's game requests (quick match, game search with a sorted result
// table, hosting, joining a found game or a named user's game) and the
// current game's kick and mute, and reports every outcome to the scripts as
// an event. Integer match-up values set by the scripts fill the requests'
// records and the game-settings dictionary sent with them.
//
// At most one match-up, search, create or join operation is held at a time;
// a new request replaces the reference without cancelling the old one.
// Guests sign in through the HUD before a create or join that takes them;
// this platform's HUD never opens, so such requests wait. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/game/session/game_session.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/lobby/games/lobby_games.h"
#include "quibinterface/common/adaptors/i_matchup.h"
#include "quibinterface/common/matchup_results.h"

class CMatchup final : public IMatchup,
                       public Quib::LobbyMatchupCallback,
                       public Quib::LobbySearchGameCallback,
                       public Quib::LobbyCreateGameCallback,
                       public Quib::LobbyCancelMatchupCallback,
                       public Quib::GameSessionJoinCallback,
                       public Quib::GameSessionObserver,
                       public Quib::GameSessionLeaveCallback,
                       public Quib::GameUserKickCallback,
                       public Quib::HudObserver {
  public:
    static constexpr uint32_t kDictionarySize = 256;
    static constexpr uint32_t kPasswordSize = 17;
    static constexpr uint32_t kGameNameSize = 32;
    static constexpr uint32_t kCustomTextSize = 32;
    static constexpr uint32_t kMaxGuests = 3;
    static constexpr uint32_t kGuestNameSize = Quib::LobbyCreateGameParams::kGuestNameSize;
    // The value that stands for the build stamp hash in a game setting.
    static constexpr int32_t kHashRequest = 0x68617368;

    // Match-up value keys.
    enum Key : int32_t {
        KEY_GAME_MODE = 100,
        KEY_LEVEL_RANGE = 101,
        KEY_MAXIMUM_DNF = 102,
        KEY_PRIVATE = 103,
        KEY_MAXIMUM_OPPONENTS = 104,
        KEY_MINIMUM_OPPONENTS = 105,
        KEY_SECOND_PRIVATE = 106,
        KEY_REBROADCASTER = 107,
        KEY_FLAG_108 = 108,
        KEY_PUBLIC_SLOTS = 109,
        KEY_GUESTS = 110,
        KEY_STANDBY = 111,
        KEY_SETTING_14 = 112,
    };

    // What follows the guests' sign-in.
    enum PendingAction : int32_t {
        PENDING_CREATE = 0,
        PENDING_JOIN = 1,
        PENDING_CREATE_THEN_GUESTS = 2,
        PENDING_JOIN_THEN_GUESTS = 3,
        PENDING_ADDING_GUESTS = 4,
    };

    CMatchup() = default;
    ~CMatchup() override;

    // The 32-bit FNV-1 hash of the build's compile date and time.
    static uint32_t BuildStampHash();
    static uint32_t Fnv1(const char* text);

    // IMatchup
    void Initialize() override;
    void SetMatchupValue(int32_t key, IGetDataValue* value) override;
    void GetMatchupValue(int32_t key, ISetDataValue* out) override;
    void ClearMatchupValues() override;
    void QuickMatch() override;
    void CancelMatchupOperation() override;
    void OptiMatch(int32_t start, int32_t count) override;
    void CreateSession(const char* password) override;
    int32_t GetNumberOfSearchResults() override;
    void GetJoinedResult(ISetStringVector* out) override;
    void GetSearchResult(int32_t row, ISetStringVector* out) override;
    void GetMatchPopulations(int32_t row, ISetDataCollection* out) override;
    bool IsRowEnabled(int32_t row) override;
    void Sort(int32_t column) override;
    void JoinSession(int32_t row, const char* password) override;
    void JoinUsersSession(const char* name) override;
    void Kick(const char* name) override;
    void Mute(const char* name) override;
    void Unmute(const char* name) override;
    bool IsMuted(const char* name) override;
    void SetCustomValue(const char* name, IGetDataValue* value) override;
    void GetCustomValue(const char* name, ISetDataValue* out) override;
    Quib::GameSessionSummary* GetSearchResultSession(int32_t row) override;
    void Terminate() override;

    // LobbyMatchupCallback
    void LobbyMatchupSent() override;
    void LobbyMatchupSuccess(Quib::GameSession* session) override;
    void LobbyMatchupFailure(int32_t code) override;
    // LobbySearchGameCallback
    void LobbySearchGameResult(Quib::List<Quib::GameSessionSummary>* games) override;
    void LobbySearchGameFailure(int32_t code) override;
    // LobbyCreateGameCallback
    void LobbyCreateGameSuccess(Quib::GameSession* session) override;
    void LobbyCreateGameFailure(int32_t code) override;
    // LobbyCancelMatchupCallback
    void LobbyMatchupCancelled() override;
    void LobbyMatchupMatched() override;
    void LobbyCancelMatchupFailure(int32_t code) override;
    // GameSessionJoinCallback
    void GameSessionJoinSucceeded() override;
    void GameSessionJoinFailed(int32_t code) override;
    // GameSessionObserver
    void GameSessionAdded(Quib::GameSessionSummary*) override {}
    void GameSessionChanged(Quib::GameSessionSummary* summary) override;
    void GameSessionDeleted(Quib::GameSessionSummary* summary) override;
    void GameSessionJoined(Quib::GameSession*) override {}
    void GameSessionLeft(Quib::GameSession*, int32_t) override {}
    void GameSessionStarted(Quib::GameSession*) override {}
    // GameSessionLeaveCallback, GameUserKickCallback: nothing to report.
    void GameSessionRequestSucceeded() override { m_pLeaveOperation = nullptr; }
    void GameSessionRequestFailed(int32_t) override { m_pLeaveOperation = nullptr; }
    void GameUserKicked(Quib::GameUser*) override { m_pKickOperation = nullptr; }
    void GameUserKickFailed(Quib::GameUser*, int32_t) override { m_pKickOperation = nullptr; }
    // HudObserver
    void HudOpened() override {}
    void HudClosed() override;

    bool IsInitialized() const { return m_bInitialized; }
    Quib::DictionaryConcrete* GetCustomValues() const { return m_pCustomValues; }
    Quib::DictionaryConcrete* GetSearchValues() const { return m_pSearchValues; }
    Quib::Operation* GetMatchupOperation() const { return m_pMatchupOperation; }
    int32_t GetPendingAction() const { return m_iPendingAction; }
    uint32_t GetSortColumn() const { return m_uSortColumn; }
    bool IsSortAscending() const { return m_bSortAscending; }
    const char* GetPassword() const { return m_strPassword; }

  private:
    // The look-up of a named user's game (JoinUsersSession) answers here, not
    // where the lobby's searches answer: a search running beside it is never
    // taken for it, nor it for a search.
    class UserGameLookup final : public Quib::LobbySearchGameCallback {
      public:
        explicit UserGameLookup(CMatchup* owner) : m_pOwner(owner) {}
        void LobbySearchGameResult(Quib::List<Quib::GameSessionSummary>* games) override {
            m_pOwner->UserGameFound(games);
        }
        void LobbySearchGameFailure(int32_t) override { m_pOwner->UserGameFound(nullptr); }

      private:
        CMatchup* m_pOwner;
    };
    // Joins the first game the look-up found; none ends the join in words.
    void UserGameFound(Quib::List<Quib::GameSessionSummary>* games);
    void CancelHeldOperations();
    void StartCreate(bool withGuestNames);
    void StartJoin(bool withGuestNames);
    void AddGuests(bool afterJoin);
    // Asks the HUD to sign the guests in, then continues with `action`.
    void SignInGuests(int32_t action);
    // The names of the signed-in players other than the local user.
    uint32_t CollectGuestNames(char (*names)[kGuestNameSize], uint32_t capacity);
    void LeaveCurrentSession();
    void WriteColumns(Quib::GameSessionSummary* game, const char* name, ISetStringVector* out);
    uint32_t CoreMinimumPlayers() const;
    uint32_t CoreMaximumPlayers() const;

    Quib::RefPtr<Quib::DictionaryConcrete> m_pCustomValues;
    Quib::RefPtr<Quib::DictionaryConcrete> m_pSearchValues;
    Quib::RefPtr<Quib::Operation> m_pMatchupOperation;
    Quib::RefPtr<Quib::Operation> m_pGetGameSessionOperation;
    UserGameLookup m_UserGameLookup{this};
    // The leave and kick requests report to this service, so it keeps them to
    // cancel when it goes.
    Quib::RefPtr<Quib::Operation> m_pLeaveOperation;
    Quib::RefPtr<Quib::Operation> m_pKickOperation;
    MatchupResults m_SearchResults;
    bool m_bMatchupPending = false;
    bool m_bCustomMatchPending = false;
    uint32_t m_uMaximumDnf = Quib::LobbyGames::DNF_ANY;
    uint32_t m_uLevelRange = Quib::LobbyGames::LEVEL_ANY;
    uint32_t m_uMaximumOpponents = 0;
    uint32_t m_uMinimumOpponents = 0;
    uint32_t m_uNumberGuests = 0;
    int32_t m_iJoinRow = 0;
    uint32_t m_uPublicSlots = 0;
    bool m_bPrivate = false;
    bool m_bSecondPrivate = false;
    bool m_bStandby = false;
    char m_strPassword[kPasswordSize] = {};
    int32_t m_iPendingAction = PENDING_CREATE;
    int32_t m_iGameMode = 0;
    uint32_t m_uSortColumn = MatchupResults::kNameColumn;
    bool m_bSortAscending = true;
    bool m_bInitialized = false;
    bool m_bRebroadcaster = false;
    bool m_bFlag108 = false;
    bool m_bSessionObserverAdded = false;
    bool m_bHudObserverAdded = false;
};
