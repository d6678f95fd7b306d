// Messages go through the persistent lobby while it exists, so a session's
// handlers see them in the dispatch table's order with everybody else's;
// before it exists (or once it is gone) the network library's handle serves
// them as the default link does. Each registration remembers which of the
// two took it, so it is removed where it was added.
#include "quib/lobby/games/game_lobby_link.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/game/session/game_links.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_persistent.h"
#include "quib/lobby/lobby_room.h"
#include "quib/lobby/unsent_reports.h"

namespace Quib {
namespace {

// Registrations held at once, over both routes; a seventeenth is reported and refused.
constexpr int kMaxRegistrations = 16;
// Room beyond the text in the rematch copy, terminator included: a text of 100 characters gets a
// capacity of 132.
constexpr uint32_t kSpareCapacity = 32;

// Adapts the persistent lobby's handler interface to the sessions' observer interface, dropping
// the status. A slot is free while its observer is null. The dispatch table is given the slot's
// address, so slots must stay where they are while in use.
class Registration final : public LobbyMessageObserver {
  public:
    void LobbyMessageReceived(uint32_t type, int32_t, const char* text) override {
        // A null text becomes an empty one, so observers reached by this route can read it without
        // a test.
        if (observer != nullptr) observer->LobbyMessageReceived(type, text != nullptr ? text : "");
    }
    uint32_t type = 0;
    GameLobbyMessageObserver* observer = nullptr;
    LobbyPersistentConcrete* persistent = nullptr;  // null: the default link holds it
};

class LobbyGameLink final : public GameLobbyLink {
  public:
    // Without a persistent lobby the default link must accept the observer before a slot is taken.
    // With one, the slot is filled first and then registered, so a message that arrives at once
    // finds its observer.
    bool AddMessageObserver(uint32_t type, GameLobbyMessageObserver* observer) override {
        if (observer == nullptr) return false;
        LobbyPersistentConcrete* persistent = GetLobbyPersistent();
        if (persistent == nullptr) {
            if (!GetDefaultGameLobbyLink()->AddMessageObserver(type, observer)) return false;
        }
        for (Registration& r : m_aRegistrations) {
            if (r.observer != nullptr) continue;
            r.type = type;
            r.observer = observer;
            r.persistent = persistent;
            if (persistent != nullptr) persistent->AddDispatchHandler(&r, type);
            return true;
        }
        QUIB_FAIL("false", "Too many lobby message registrations.");
        // The default link took the observer before the search for a slot, so that step is undone.
        // On the other route nothing was registered yet.
        if (persistent == nullptr) GetDefaultGameLobbyLink()->RemoveMessageObserver(type, observer);
        return false;
    }
    // Frees one slot matching both observer and type, so a pair added twice has to be removed
    // twice. A pair that is not found changes nothing.
    void RemoveMessageObserver(uint32_t type, GameLobbyMessageObserver* observer) override {
        for (Registration& r : m_aRegistrations) {
            if (r.observer != observer || r.type != type) continue;
            // The stored pointer may belong to a lobby that has since been destroyed, so it is
            // compared with the current one before it is used. If they differ, only the slot is
            // cleared.
            if (r.persistent == nullptr)
                GetDefaultGameLobbyLink()->RemoveMessageObserver(type, observer);
            else if (r.persistent == GetLobbyPersistent())
                r.persistent->RemoveDispatchHandler(&r, type);
            r.type = 0;
            r.observer = nullptr;
            r.persistent = nullptr;
            return;
        }
    }
    bool HasCurrentRoom() override {
        LobbyConcrete* lobby = GetLobby();
        return lobby != nullptr && RefPtr<LobbyRoom>(lobby->GetCurrentRoom()) != nullptr;
    }
    Base* FindRoom(int32_t roomId) override {
        LobbyConcrete* lobby = GetLobby();
        return lobby != nullptr ? lobby->GetRoomById(roomId) : nullptr;
    }
    // Returns an empty text where RegionTimes would return null.
    const char* GetRegionText() override {
        LobbyPersistentConcrete* persistent = GetLobbyPersistent();
        const char* text = persistent != nullptr ? persistent->GetGpsRegionResponseTimes() : nullptr;
        return text != nullptr ? text : "";
    }
    void NotifyGameSessionReporting(Dictionary* report) override {
        if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) {
            persistent->ReportGameResults(report);
            return;
        }
        // The lobby modules are gone (the connection was lost): the report
        // waits for the next sign-in of its reporter, with the data of the
        // observers that waited for it.
        if (report == nullptr) return;
        // Observers run before GetData is read below, because whatever they add to the report must
        // be in the text that is kept.
        NotifyMatchReportObservers(report);
        UnsentMatchReports& unsent = UnsentMatchReports::Get();
        unsent.ForgetMatchPlayers();
        char reporter[UnsentMatchReports::kNameSize] = {};
        // The reporter's name is the key the report is kept under; a report without REPT gives an
        // empty name.
        report->GetString("REPT", "", reporter, int32_t(sizeof reporter));
        QUIB_CHECK_AS(unsent.Keep(reporter, report->GetData()), "iResult >= 0", "Error reporting game results");
    }
    void NoteMatchPlayers(const char* reporter, const char* name0, const char* name1, uint32_t startTime,
                          const char* auth) override {
        UnsentMatchReports::Get().NoteMatchPlayers(reporter, name0, name1, startTime, auth);
    }
    // Turns a session's rematch into matchup parameters for the persistent lobby; without that
    // lobby the rematch is dropped. Fields not assigned below keep their defaults, such as
    // iMatchupMode 2 and uMaximumPrimaryUsers 0.
    void SetRematchParameters(const GameRematchParameters& rematch) override {
        LobbyPersistentConcrete* persistent = GetLobbyPersistent();
        if (persistent == nullptr) return;
        MemoryStrategy* memory = GetPersistentMemoryStrategy();
        auto* parameters = new (__FILE__, __LINE__, 0, memory) MatchupParameters();
        if (!QUIB_CHECK(parameters != NULL, "Out of memory for the rematch.")) return;
        // Holds the object until the function returns, so it is still alive when it is handed over
        // at the end.
        RefPtr<MatchupParameters> kept = AutoRelease(parameters);
        if (rematch.pParameters != nullptr) {
            const char* text = rematch.pParameters->GetData();
            if (text == nullptr) text = "";
            // The text is copied so that later changes to the session's dictionary do not reach
            // the rematch. Both members share this one copy: a key written through one shows in
            // the other. Without source parameters both stay null.
            RefPtr<DictionaryConcrete> copy = AutoRelease(new (__FILE__, __LINE__, 0, memory)
                                                              DictionaryConcrete(uint32_t(strlen(text)) + kSpareCapacity, text, memory));
            parameters->pMatchupGameParameters = copy;
            parameters->pCreateGameParameters = copy;
        }
        parameters->iGameMode = rematch.iGameMode;
        parameters->iRankedFilter = rematch.iRankedFilter;
        parameters->uMinimumUsers = rematch.uMinimumUsers;
        parameters->uMaximumUsers = rematch.uMaximumUsers;
        parameters->uPrivateSlots = rematch.uPrivateSlots;
        parameters->uCustomFlags = rematch.uCustomFlags;
        parameters->uCustomMask = rematch.uCustomMask;
        parameters->uMaximumDnf = rematch.uMaximumDnf;
        parameters->uLevelRange = rematch.uLevelRange;
        parameters->bGameServer = rematch.bGameServer;
        parameters->iRoom = rematch.iRoomId;
        persistent->SetRematchParameters(parameters);
    }

  private:
    Registration m_aRegistrations[kMaxRegistrations];
};

LobbyGameLink g_Link;

}  // namespace

// The same static object on every call; the caller does not own it.
GameLobbyLink* GetLobbyGameLink() { return &g_Link; }

}  // namespace Quib
