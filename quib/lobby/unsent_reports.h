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

class UnsentMatchReports {
  public:
    static constexpr uint32_t kCapacity = 4;
    static constexpr uint32_t kTextSize = 2048;
    static constexpr uint32_t kNameSize = 32;

    static UnsentMatchReports& Get();

    // The players of the match now under way (its persistent session was
    // just made): a report that comes once that session is gone belongs to
    // them. Null or empty names are kept empty.
    void NoteMatchPlayers(const char* reporter, const char* name0, const char* name1);
    // The match's report went to the lobby (or was given up): no later
    // report belongs to it.
    void ForgetMatchPlayers();
    // A report that found no session: when a match was under way, its
    // players' names ("NAME0", "NAME1") and the reporter ("REPT") are added
    // and the report is kept. False when no match was under way or the
    // store is full.
    bool KeepReportOfLostMatch(Dictionary* report);
    // Keeps a report's text for `persona`; false (nothing kept) without a
    // persona, when the text does not fit or the store is full.
    bool Keep(const char* persona, const char* text);
    // Moves the oldest report of `persona` into `text`; false when there is
    // none or it does not fit.
    bool Take(const char* persona, char* text, uint32_t size);
    bool HasReportFor(const char* persona) const;
    uint32_t GetCount() const { return m_uCount; }
    void Clear();

  private:
    struct Entry {
        char persona[kNameSize];
        char text[kTextSize];
    };
    // Oldest first.
    Entry m_aEntries[kCapacity] = {};
    uint32_t m_uCount = 0;
    bool m_bMatchUnderway = false;
    char m_strReporter[kNameSize] = {};
    char m_strNames[2][kNameSize] = {};
};

}  // namespace Quib
