#include "host/online/match_reports.h"

#include <cstdio>

#include "engine/core/debug/assert.h"
#include "host/game/match_signals.h"
#include "platform/debug/debug_output.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade.h"
#include "quib/game/peer/game_session_persistent.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/lobby/lobby_persistent.h"
#include "quib/lobby/unsent_reports.h"

namespace Voro {

MatchReports& MatchReports::GetInstance() {
  static MatchReports reports;
  return reports;
}

Quib::Dictionary* MatchReports::Create() {
  if (Quib::Facade::GetInstance() == nullptr) return nullptr;
  for (Quib::Dictionary*& slot : m_Open) {
    if (slot != nullptr) continue;
    Quib::DictionaryConcrete* report = Quib::DictionaryConcrete::Create(kReportSize, nullptr);
    if (report == nullptr) return nullptr;
    report->IncrementReferenceCount();
    slot = report;
    return report;
  }
  QUIB_CHECK_AS(false, "(openReports < kMaxOpen)", "Too many match reports open: submit one first");
  return nullptr;
}

bool MatchReports::IsOpen(const Quib::Dictionary* report) const {
  if (report == nullptr) return false;
  for (const Quib::Dictionary* open : m_Open)
    if (open == report) return true;
  return false;
}

int32_t MatchReports::FindOpen(const Quib::Dictionary* report, const char* operation) const {
  for (uint32_t i = 0; i < kMaxOpen; ++i)
    if (m_Open[i] == report) return static_cast<int32_t>(i);
  QUIB_CHECK_AS(false, "(IsOpen(report))", "%s: the report was not created by CreateReport or is already submitted",
                operation);
  return -1;
}

void MatchReports::SetInteger(Quib::Dictionary* report, const char* tag, int32_t value) {
  if (!QUIB_CHECK_AS(report != nullptr, "(report != NULL)", "Report pointer is NULL")) return;
  if (!QUIB_CHECK_AS(tag != nullptr, "(tag != NULL)", "Tag pointer is NULL")) return;
  if (FindOpen(report, "UpdateReport") < 0) return;
  report->SetInteger(tag, value);
}

void MatchReports::SetString(Quib::Dictionary* report, const char* tag, const char* value) {
  if (!QUIB_CHECK_AS(report != nullptr, "(report != NULL)", "Report pointer is NULL")) return;
  if (!QUIB_CHECK_AS(tag != nullptr, "(tag != NULL)", "Tag pointer is NULL")) return;
  if (!QUIB_CHECK_AS(value != nullptr, "(str != NULL)", "Str pointer is NULL")) return;
  if (FindOpen(report, "UpdateReport") < 0) return;
  report->SetString(tag, value);
}

void MatchReports::Submit(Quib::Dictionary* report) {
  if (!QUIB_CHECK_AS(report != nullptr, "(report != NULL)", "Report pointer is NULL")) return;
  const int32_t slot = FindOpen(report, "SubmitReport");
  if (slot < 0) return;
  Quib::UnsentMatchReports& unsent = Quib::UnsentMatchReports::Get();
  const uint32_t heldBefore = unsent.GetCount();
  // What the field decided of a lost server is the report's end, whatever
  // the game wrote: the match counts for nobody, on the board as on screen.
  if (TakeServerLost()) report->SetString("END", "LOST");
  if (Quib::GameSessionPersistent* match = CurrentMatch()) {
    Quib::List<Quib::GameUser>* users = match->GetUserList();
    const uint32_t count = users != nullptr ? users->GetNumberOfElements() : 0;
    if (count > 0) report->SetString("NAME0", users->GetElementAt(0)->GetName());
    if (count > 1) report->SetString("NAME1", users->GetElementAt(1)->GetName());
    MarkVanishedPlayer(report, users, count);
    match->SubmitReport(report);
  } else if (unsent.KeepReportOfLostMatch(report)) {
    // The connection went, and the match's session with it, before the
    // game reported: the report goes out once its reporter signs in again.
    QV_TRACE("VORO", "SubmitReport: the match's session is gone; the report is kept for the next sign-in.");
  }
  // The player learns that the result has not reached the server yet, and
  // what becomes of it.
  if (unsent.GetCount() > heldBefore) {
    char reporter[Quib::UnsentMatchReports::kNameSize] = {};
    report->GetString("REPT", "", reporter, int32_t(sizeof reporter));
    char line[320];
    std::snprintf(line, sizeof line,
                  "IVoro::SubmitReport: the lobby server is out of reach: the match report is held and goes out when "
                  "%s signs in again; it is lost if the game exits first.\n",
                  reporter[0] != '\0' ? reporter : "its player");
    platform::DebugOutput(line);
  }
  Release(slot);
}

void MatchReports::MarkVanishedPlayer(Quib::Dictionary* report, Quib::List<Quib::GameUser>* users, uint32_t count) {
  char vanished[32];
  if (!TakeVanishedPlayer(vanished, sizeof vanished)) return;
  // With the lobby gone as well, the peers' link went with the server (a
  // lost server ends the match's session first on one side): nobody is
  // known to have vanished.
  if (Quib::GetLobbyPersistent() == nullptr) return;
  // The player whose link went mid-match is marked disconnected, so that
  // the result reads as their departure rather than as a played score.
  for (uint32_t i = 0; i < count && i < 2; ++i)
    if (Quib::Facade::IsSameUser(users->GetElementAt(i)->GetName(), vanished)) {
      char tag[8];
      std::snprintf(tag, sizeof tag, "DISC%u", i);
      report->SetInteger(tag, 1);
    }
}

uint32_t MatchReports::GetHeldCount() { return Quib::UnsentMatchReports::Get().GetCount(); }

void MatchReports::Release(int32_t slot) {
  Quib::Dictionary* report = m_Open[slot];
  m_Open[slot] = nullptr;
  report->DecrementReferenceCount();
}

void MatchReports::ReleaseAll() {
  for (uint32_t i = 0; i < kMaxOpen; ++i)
    if (m_Open[i] != nullptr) Release(static_cast<int32_t>(i));
}

uint32_t MatchReports::GetOpenCount() const {
  uint32_t count = 0;
  for (const Quib::Dictionary* open : m_Open) count += open != nullptr ? 1 : 0;
  return count;
}

Quib::GameSessionPersistent* MatchReports::CurrentMatch() {
  Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete();
  if (peers == nullptr) return nullptr;
  return static_cast<Quib::GameSessionPersistent*>(peers->GetCurrentGameSession());
}

bool MatchReports::IsLocalTeamHost() {
  Quib::GameSessionPersistent* match = CurrentMatch();
  if (match == nullptr) return false;
  Quib::List<Quib::GameUser>* users = match->GetUserList();
  if (users == nullptr || users->GetNumberOfElements() == 0) return false;
  Quib::GameUser* host = match->GetHostUser();
  return host != nullptr && users->GetElementAt(0) == host;
}

}  // namespace Voro
