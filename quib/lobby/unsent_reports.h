// Match reports that could not reach the lobby server: the connection was
// gone when the match ended, or the report request failed. They wait here,
// in the process, each with the persona that made it, and go out as
// offline-game reports once that persona has signed in again (the persistent
// lobby sends them one at a time, see LobbyPersistentConcrete). The store
// outlives the lobby modules, which a lost connection tears down; it holds
// fixed buffers and allocates nothing. Game's thread only.
#pragma once

#include <cstdint>

namespace Quib {

class Dictionary;
class GameSessionReportObserver;

class UnsentMatchReports {
  public:
    static constexpr uint32_t kCapacity = 4;
    static constexpr uint32_t kTextSize = 2048;
    static constexpr uint32_t kNameSize = 32;
    static constexpr uint32_t kAuthSize = 148;  // a play record's
    static constexpr uint32_t kHeldObservers = 2;

    static UnsentMatchReports& Get();

    // The players of the match now under way (its persistent session was
    // just made), its start time (0: unknown) and its name on the server
    // ("AUTH"): a report that comes once that session is gone belongs to
    // them. Null or empty names are kept empty. Report observers held for
    // an earlier match are let go.
    void NoteMatchPlayers(const char* reporter, const char* name0, const char* name1, uint32_t startTime = 0,
                          const char* auth = nullptr);
    // The match's report went to the lobby (or was given up): no later
    // report belongs to it, nor its held report observers.
    void ForgetMatchPlayers();
    bool IsMatchUnderway() const { return m_bMatchUnderway; }
    // A report that found no session: when a match was under way, its
    // players' names ("NAME0", "NAME1"), the reporter ("REPT"), its start
    // time ("WHEN") and its name ("AUTH", which with WHEN tells the server
    // that both sides' reports are of the one match) are added.
    // Then the report observers add their data, as they would to a report
    // that went out (so their marks go with this report, and never with a
    // later one), and the report is kept. False when no match was under way
    // or the store is full.
    bool KeepReportOfLostMatch(Dictionary* report);
    // A report observer of the match under way whose persistent lobby went
    // away (the connection was lost): it still adds its data to that match's
    // report. An observer that goes away first must be released.
    void HoldReportObserver(GameSessionReportObserver* observer);
    void ReleaseReportObserver(GameSessionReportObserver* observer);
    // Each held observer adds its data to the report, once; none is held
    // after.
    void NotifyHeldReportObservers(Dictionary* report);
    uint32_t GetHeldReportObserverCount() const;
    // Keeps a report's text for `persona`; false (nothing kept) without a
    // persona, when the text does not fit or the store is full.
    bool Keep(const char* persona, const char* text);
    // Keeps a report that is going out now, until its answer: Settle with
    // the ticket answered (0 when nothing was kept, as Keep) drops it once
    // the server had its say, or leaves it for the next sign-in when the
    // link went first. Until then no Take or HasReportFor sees it.
    uint32_t KeepInFlight(const char* persona, const char* text);
    void Settle(uint32_t ticket, bool answered);
    // Every report in flight waits for the next sign-in: the link their
    // answers would have come on is gone (a new lobby is set up).
    void LandInFlight();
    // Moves the oldest report of `persona` into `text`; false when there is
    // none or it does not fit.
    bool Take(const char* persona, char* text, uint32_t size);
    bool HasReportFor(const char* persona) const;
    // The reports waiting for a sign-in; none still going out is counted.
    uint32_t GetCount() const;
    void Clear();

  private:
    struct Entry {
        char persona[kNameSize];
        char text[kTextSize];
        uint32_t ticket;  // 0: waits for a sign-in; else the answer it waits for
    };
    bool IsWaiting(const Entry& entry, const char* persona) const;
    // Oldest first.
    Entry m_aEntries[kCapacity] = {};
    uint32_t m_uCount = 0;
    uint32_t m_uLastTicket = 0;
    bool m_bMatchUnderway = false;
    uint32_t m_uMatchStart = 0;
    char m_strReporter[kNameSize] = {};
    char m_strNames[2][kNameSize] = {};
    char m_strAuth[kAuthSize] = {};
    GameSessionReportObserver* m_apHeldObservers[kHeldObservers] = {};
};

}  // namespace Quib
