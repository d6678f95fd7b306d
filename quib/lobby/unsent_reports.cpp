// The reports waiting for their lobby; see unsent_reports.h.
#include "quib/lobby/unsent_reports.h"

#include <cstdio>
#include <cstring>

#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"

namespace Quib {

UnsentMatchReports& UnsentMatchReports::Get() {
    static UnsentMatchReports reports;
    return reports;
}

void UnsentMatchReports::NoteMatchPlayers(const char* reporter, const char* name0, const char* name1) {
    snprintf(m_strReporter, sizeof m_strReporter, "%s", reporter != nullptr ? reporter : "");
    snprintf(m_strNames[0], sizeof m_strNames[0], "%s", name0 != nullptr ? name0 : "");
    snprintf(m_strNames[1], sizeof m_strNames[1], "%s", name1 != nullptr ? name1 : "");
    m_bMatchUnderway = true;
}

void UnsentMatchReports::ForgetMatchPlayers() {
    m_bMatchUnderway = false;
    m_strReporter[0] = m_strNames[0][0] = m_strNames[1][0] = '\0';
}

bool UnsentMatchReports::KeepReportOfLostMatch(Dictionary* report) {
    if (report == nullptr || !m_bMatchUnderway) return false;
    if (m_strNames[0][0] != '\0') report->SetString("NAME0", m_strNames[0]);
    if (m_strNames[1][0] != '\0') report->SetString("NAME1", m_strNames[1]);
    report->SetString("REPT", m_strReporter);
    const char* text = report->GetData();
    const bool kept = Keep(m_strReporter, text != nullptr ? text : "");
    ForgetMatchPlayers();
    return kept;
}

bool UnsentMatchReports::Keep(const char* persona, const char* text) {
    if (persona == nullptr || persona[0] == '\0' || text == nullptr) return false;
    if (m_uCount == kCapacity || strlen(persona) >= kNameSize || strlen(text) >= kTextSize) return false;
    Entry& entry = m_aEntries[m_uCount];
    snprintf(entry.persona, sizeof entry.persona, "%s", persona);
    snprintf(entry.text, sizeof entry.text, "%s", text);
    ++m_uCount;
    return true;
}

bool UnsentMatchReports::Take(const char* persona, char* text, uint32_t size) {
    for (uint32_t i = 0; i < m_uCount; ++i) {
        if (persona == nullptr || !Facade::IsSameUser(m_aEntries[i].persona, persona)) continue;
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
        if (persona != nullptr && Facade::IsSameUser(m_aEntries[i].persona, persona)) return true;
    return false;
}

void UnsentMatchReports::Clear() {
    for (Entry& entry : m_aEntries) entry = Entry{};
    m_uCount = 0;
    ForgetMatchPlayers();
}

}  // namespace Quib
