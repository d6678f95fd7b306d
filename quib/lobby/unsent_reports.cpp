// The reports waiting for their lobby; see unsent_reports.h.
#include "quib/lobby/unsent_reports.h"

#include <cstdio>
#include <cstring>

#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/observer/observable.h"
#include "quib/lobby/lobby_message_observer.h"
#include "quib/lobby/lobby_persistent.h"

namespace Quib {

// Keeps match reports in a small array, oldest first, until they can be sent. Two paths fill it:
// KeepReportOfLostMatch completes a report with the details given to NoteMatchPlayers, and
// KeepInFlight stores a copy of one being sent under a ticket that Settle or LandInFlight later
// resolves. An entry's ticket decides who sees it: at 0 it waits and Take may hand it out,
// otherwise only its answer concerns it. The one instance is created on first use and shared by
// all callers, so match details, held observers and entries outlive whoever set them.
UnsentMatchReports& UnsentMatchReports::Get() {
    static UnsentMatchReports reports;
    return reports;
}

// Each text is copied and cut to its buffer, so a name keeps at most 31 characters and the
// caller's strings need not outlive the call.
void UnsentMatchReports::NoteMatchPlayers(const char* reporter, const char* name0, const char* name1,
                                          uint32_t startTime, const char* auth) {
    snprintf(m_strAuth, sizeof m_strAuth, "%s", auth != nullptr ? auth : "");
    snprintf(m_strReporter, sizeof m_strReporter, "%s", reporter != nullptr ? reporter : "");
    snprintf(m_strNames[0], sizeof m_strNames[0], "%s", name0 != nullptr ? name0 : "");
    snprintf(m_strNames[1], sizeof m_strNames[1], "%s", name1 != nullptr ? name1 : "");
    m_bMatchUnderway = true;
    m_uMatchStart = startTime;
    for (GameSessionReportObserver*& held : m_apHeldObservers) held = nullptr;
}

void UnsentMatchReports::ForgetMatchPlayers() {
    m_bMatchUnderway = false;
    m_uMatchStart = 0;
    m_strReporter[0] = m_strNames[0][0] = m_strNames[1][0] = m_strAuth[0] = '\0';
    for (GameSessionReportObserver*& held : m_apHeldObservers) held = nullptr;
}

// Order matters here: the match's details are written first, the observers add theirs next, and
// only then is the text read and stored.
bool UnsentMatchReports::KeepReportOfLostMatch(Dictionary* report) {
    if (report == nullptr) return false;
    const bool underway = m_bMatchUnderway;
    if (underway) {
        // An empty name or a start time of 0 leaves what the report already carries, while REPT
        // and AUTH are overwritten even when empty.
        if (m_strNames[0][0] != '\0') report->SetString("NAME0", m_strNames[0]);
        if (m_strNames[1][0] != '\0') report->SetString("NAME1", m_strNames[1]);
        report->SetString("REPT", m_strReporter);
        if (m_uMatchStart != 0) report->SetEpoch("WHEN", m_uMatchStart);
        // The match's own name, not one the game wrote: the report goes out
        // later through a game of its own, and must still name this match.
        report->SetString("AUTH", m_strAuth);
    }
    // The marks set for this match are used up by its report, kept or not.
    NotifyMatchReportObservers(report);
    // Without a match there is no reporter to file the report under, so it is not stored, though
    // the observers have been called.
    if (!underway) return false;
    const char* text = report->GetData();
    const bool kept = Keep(m_strReporter, text != nullptr ? text : "");
    // Forgotten even when Keep refused the report, so a second report cannot be taken for the same
    // match.
    ForgetMatchPlayers();
    return kept;
}

// The whole array is searched before a slot is filled, because the observer may already sit behind
// a free one; holding it twice would make it add its data twice. When both slots are taken,
// nothing changes.
void UnsentMatchReports::HoldReportObserver(GameSessionReportObserver* observer) {
    if (observer == nullptr) return;
    GameSessionReportObserver** free = nullptr;
    for (GameSessionReportObserver*& held : m_apHeldObservers) {
        if (held == observer) return;
        if (held == nullptr && free == nullptr) free = &held;
    }
    if (free != nullptr) *free = observer;
}

void UnsentMatchReports::ReleaseReportObserver(GameSessionReportObserver* observer) {
    for (GameSessionReportObserver*& held : m_apHeldObservers)
        if (held == observer) held = nullptr;
}

void UnsentMatchReports::NotifyHeldReportObservers(Dictionary* report) {
    // Let go before the calls: an observer may release itself or register
    // again elsewhere while it is called.
    GameSessionReportObserver* observers[kHeldObservers];
    for (uint32_t i = 0; i < kHeldObservers; ++i) {
        observers[i] = m_apHeldObservers[i];
        m_apHeldObservers[i] = nullptr;
    }
    for (GameSessionReportObserver* observer : observers) {
        if (observer == nullptr) continue;
        Observable::TraceEvent("GameSessionReportObserver", "GameSessionReporting");
        observer->GameSessionReporting(report);
    }
}

uint32_t UnsentMatchReports::GetHeldReportObserverCount() const {
    uint32_t count = 0;
    for (const GameSessionReportObserver* held : m_apHeldObservers) count += held != nullptr ? 1 : 0;
    return count;
}

// Texts that are too long are refused, not cut: a persona may have up to 31 characters and a
// report up to 2047. Reports in flight take up capacity too.
bool UnsentMatchReports::Keep(const char* persona, const char* text) {
    if (persona == nullptr || persona[0] == '\0' || text == nullptr) return false;
    if (m_uCount == kCapacity || strlen(persona) >= kNameSize || strlen(text) >= kTextSize) return false;
    // The ticket needs no setting: slots from m_uCount on are kept cleared, so a new entry starts
    // at 0, waiting.
    Entry& entry = m_aEntries[m_uCount];
    snprintf(entry.persona, sizeof entry.persona, "%s", persona);
    snprintf(entry.text, sizeof entry.text, "%s", text);
    ++m_uCount;
    return true;
}

uint32_t UnsentMatchReports::KeepInFlight(const char* persona, const char* text) {
    if (!Keep(persona, text)) return 0;
    // Wraps from UINT32_MAX to 1, since 0 marks a waiting entry and also tells the caller that
    // nothing was kept.
    m_uLastTicket = m_uLastTicket == UINT32_MAX ? 1 : m_uLastTicket + 1;
    m_aEntries[m_uCount - 1].ticket = m_uLastTicket;
    return m_uLastTicket;
}

// Looks the entry up by ticket because removals shift the indices. An unanswered report keeps its
// place, and so its age, and merely becomes waiting.
void UnsentMatchReports::Settle(uint32_t ticket, bool answered) {
    if (ticket == 0) return;
    for (uint32_t i = 0; i < m_uCount; ++i) {
        if (m_aEntries[i].ticket != ticket) continue;
        if (!answered) {
            m_aEntries[i].ticket = 0;
            return;
        }
        // Closes the gap without changing the order. With A, B, C stored and A answered, B and C
        // move to slots 0 and 1, slot 2 is cleared and the count becomes 2.
        for (uint32_t j = i + 1; j < m_uCount; ++j) m_aEntries[j - 1] = m_aEntries[j];
        m_aEntries[--m_uCount] = Entry{};
        return;
    }
}

uint32_t UnsentMatchReports::GetCount() const {
    uint32_t waiting = 0;
    for (uint32_t i = 0; i < m_uCount; ++i) waiting += m_aEntries[i].ticket == 0 ? 1 : 0;
    return waiting;
}

// The old tickets no longer match an entry, so a Settle that still comes for one of them changes
// nothing.
void UnsentMatchReports::LandInFlight() {
    for (uint32_t i = 0; i < m_uCount; ++i) m_aEntries[i].ticket = 0;
}

bool UnsentMatchReports::IsWaiting(const Entry& entry, const char* persona) const {
    return entry.ticket == 0 && persona != nullptr && Facade::IsSameUser(entry.persona, persona);
}

bool UnsentMatchReports::Take(const char* persona, char* text, uint32_t size) {
    for (uint32_t i = 0; i < m_uCount; ++i) {
        if (!IsWaiting(m_aEntries[i], persona)) continue;
        // If the oldest report does not fit, it stays stored and no younger one is tried, so the
        // order of sending holds.
        if (text == nullptr || strlen(m_aEntries[i].text) >= size) return false;
        snprintf(text, size, "%s", m_aEntries[i].text);
        for (uint32_t j = i + 1; j < m_uCount; ++j) m_aEntries[j - 1] = m_aEntries[j];
        m_aEntries[--m_uCount] = Entry{};
        return true;
    }
    return false;
}

bool UnsentMatchReports::HasReportFor(const char* persona) const {
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (IsWaiting(m_aEntries[i], persona)) return true;
    return false;
}

// m_uLastTicket runs on, so a ticket from before the clearing does not match a report kept soon
// after it.
void UnsentMatchReports::Clear() {
    for (Entry& entry : m_aEntries) entry = Entry{};
    m_uCount = 0;
    ForgetMatchPlayers();
}

}  // namespace Quib
