// The match reports the game fills through IVoro. A report is an SDK
// dictionary that the game holds by pointer between CreateReport and
// SubmitReport; the library keeps a reference on each one for that time, so
// the collector cannot take it from under the game even when a frame runs
// in between, and answers only for pointers it handed out itself. Game's
// thread only.
#pragma once

#include <cstdint>

namespace Quib {
class Dictionary;
class GameSessionPersistent;
class GameUser;
template <class T>
class List;
}  // namespace Quib

namespace Voro {

class MatchReports {
 public:
  // Reports the game may hold open at once; a game that never submits
  // cannot make the library keep an unbounded number alive.
  static constexpr uint32_t kMaxOpen = 8;
  static constexpr uint32_t kReportSize = 2048;

  static MatchReports& GetInstance();

  // A new empty report in the SDK's state memory; null without an SDK facade
  // or when kMaxOpen reports are open already.
  Quib::Dictionary* Create();
  // A report handed out by Create and not yet submitted or released.
  bool IsOpen(const Quib::Dictionary* report) const;
  void SetInteger(Quib::Dictionary* report, const char* tag, int32_t value);
  void SetString(Quib::Dictionary* report, const char* tag, const char* value);
  // Adds the players' names and hands the report to the current match; the
  // game gives the report up with this call, whether or not a match runs.
  void Submit(Quib::Dictionary* report);
  // Submitted reports that have not reached the lobby server yet: held in
  // the process for their player's next sign-in, lost when it exits first.
  static uint32_t GetHeldCount();
  // Drops every open report; the application calls it before the SDK goes.
  void ReleaseAll();
  uint32_t GetOpenCount() const;

  // Whether the first user of the current match is its host; false when no
  // match runs.
  static bool IsLocalTeamHost();

 private:
  // Sets "DISCn" for the match's user n whose link went mid-match.
  static void MarkVanishedPlayer(Quib::Dictionary* report, Quib::List<Quib::GameUser>* users, uint32_t count);
  // The persistent game session of the running match, or null.
  static Quib::GameSessionPersistent* CurrentMatch();
  // The report's slot, or -1 (with a report) for a pointer not handed out.
  int32_t FindOpen(const Quib::Dictionary* report, const char* operation) const;
  void Release(int32_t slot);

  Quib::Dictionary* m_Open[kMaxOpen] = {};
};

}  // namespace Voro
