// The sample game's built-in roster: teams with their colours, leagues,
// logos and trophies, kept as tag-field texts and read through the network
// library's tag-field reader. Team names for the online features come from
// the game instead. Created on first use and kept for the process.
#pragma once

#include <cstdint>

namespace Voro {

// One team of the roster by its index in the teams text.
class RosterMember {
 public:
  void SetTeamId(int32_t id) { m_TeamId = id; }
  int32_t GetTeamId() const { return m_TeamId; }
  // The value of "<team id>.<key>"; empty when missing. Returns the buffer.
  char* GetString(const char* key, char* buffer, int32_t size) const;
  char* GetName(char* buffer, int32_t size) const { return GetString("name", buffer, size); }
  // 0 when the team has no entry.
  uint32_t GetHomeColour() const { return GetColour("home"); }
  uint32_t GetAwayColour() const { return GetColour("away"); }

 private:
  uint32_t GetColour(const char* key) const;
  int32_t m_TeamId = -1;
};

class RosterHandler {
 public:
  static constexpr uint32_t kTextSize = 0x40000;
  enum Text { kTeams = 0, kSpare = 1, kLogos = 2, kTrophies = 3, kLeagues = 4, kNumTexts = 5 };

  // Made at the first use of a start; Release at the app's end gives its
  // texts back, and the next start makes it again.
  static RosterHandler& GetInstance();
  static void Release();

  int32_t GetNumberOfEntries();
  int32_t GetNumberOfLogoEntries();
  int32_t GetNumberOfTrophyEntries();
  int32_t GetNumberOfLeagueEntries();
  int32_t GetNumberOfLeagueTeamEntries(int32_t league);
  char* GetLeagueName(int32_t league, char* buffer, int32_t size);
  char* GetLogoName(int32_t index, char* buffer, int32_t size);
  char* GetTrophyName(int32_t index, char* buffer, int32_t size);
  // The team id of the league's index-th team (-1 when missing).
  void GetLeagueTeam(RosterMember* member, int32_t league, int32_t index);
  void GetTeamMember(RosterMember* member, int32_t teamId);
  // Asks the game; the size is not passed on.
  char* GetTeamName(char* buffer, int32_t size, int32_t teamId);

  const char* GetText(Text text) const { return m_pTexts[text]; }

 private:
  RosterHandler();
  ~RosterHandler();
  int32_t ReadNumber(Text text, const char* key);
  char* ReadString(Text text, const char* key, char* buffer, int32_t size);

  char* m_pTexts[kNumTexts] = {};
};

// Shared by the roster and its members: the value of `key` in `text`, with
// the checks of the roster's readers.
char* ReadRosterString(const char* text, const char* key, char* buffer, int32_t size);

}  // namespace Voro
