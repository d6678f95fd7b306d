/*
 * Builds the roster as key=value texts from the constant tables, then answers each query by
 * forming a key and looking it up. The constructor writes the keys and the getters rebuild them
 * with their own format strings, so both sides must change together. A RosterMember carries only a
 * team id and reads its values through the single RosterHandler. Teams, leagues, logos and
 * trophies are all numbered from 0.
 */
#include "host/game/roster.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "host/framework/zarn_link.h"
#include "pellnet/tagfield.h"

namespace Voro {
namespace {

constexpr const char* kTeamNames[] = {
    "Bears",   "Rattlers",     "Jay Birds",     "Mayhem",  "Maniacs",  "High Voltage", "Bandits",       "Renegades",
    "Diamondbacks", "Wildcats", "Cobras",       "Jedi",    "Warriors", "Terror",       "TNT",           "Outlaws",
    "Mighty",  "Orioles",      "Pirates",       "Supreme", "Yellow Jackets", "Armada", "Just Peachies", "Elite",
    "Mad Dogs", "Magic",       "Heroes",        "Crickets", "Marauders", "Knight Riders", "Wolf Pack",   "Dragons"};
// Must not exceed the number of names above, since the constructor indexes that table up to this
// count.
constexpr int32_t kNumTeams = 32;
constexpr int32_t kNumLogos = 20;
constexpr int32_t kNumTrophies = 3;
struct League {
  const char* name;
  int32_t firstTeam;
  int32_t teams;
};
// Each row is a first team and a count. The ranges join without gaps, 0-6, 7-13, 14-19, 20-25 and
// 26-31, so each of the 32 teams is in exactly one league.
constexpr League kLeagueTable[] = {{"North", 0, 7}, {"South", 7, 7}, {"East", 14, 6}, {"West", 20, 6}, {"Central", 26, 6}};
constexpr size_t kKeySize = 32;
constexpr int32_t kColourSize = 16;

// Appends one line; the texts are far larger than what they hold.
void Append(char* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The end is found with strlen, so the text must already be terminated; the zeroed allocation
// makes a new text a valid empty one. The bound is the room left, so a line that does not fit is
// cut.
void Append(char* text, const char* format, ...) {
  const size_t used = strlen(text);
  va_list args;
  va_start(args, format);
  vsnprintf(text + used, RosterHandler::kTextSize - used, format, args);
  va_end(args);
}

// A text whose allocation failed is null and is not searched; the null result goes on to the value
// reader along with its default.
const char* Find(const char* text, const char* key) { return text != nullptr ? TagFieldFind(text, key) : nullptr; }

}  // namespace

char* ReadRosterString(const char* text, const char* key, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return buffer;
  // Only the assertion reads the result, hence the attribute for builds where assertions compile
  // to nothing.
  [[maybe_unused]] const int32_t iTagErr = TagFieldGetString(Find(text, key), buffer, size, "");
  QV_ASSERT_MSG(iTagErr >= 0, "pBuffer too small for field value");
  return buffer;
}

char* RosterMember::GetString(const char* key, char* buffer, int32_t size) const {
  char field[kKeySize];
  // Team 3 with key "home" reads "3.home". An unset member has id -1, and the constructor writes
  // no such key.
  snprintf(field, sizeof field, "%d.%s", m_TeamId, key);
  return ReadRosterString(RosterHandler::GetInstance().GetText(RosterHandler::kTeams), field, buffer, size);
}

uint32_t RosterMember::GetColour(const char* key) const {
  char value[kColourSize] = {};
  GetString(key, value, kColourSize);
  // Base 16 accepts the 0x prefix, and empty text gives 0. A missing team therefore looks the same
  // as the black away colour.
  return static_cast<uint32_t>(strtoul(value, nullptr, 16));
}

namespace {
RosterHandler* sRoster = nullptr;
}  // namespace

RosterHandler& RosterHandler::GetInstance() {
  // Nothing guards the creation, so the first call must not run on two threads at once.
  if (sRoster == nullptr) sRoster = new RosterHandler();
  return *sRoster;
}

void RosterHandler::Release() {
  // Deleting null does nothing, so this may be called twice or before the first use. References
  // from GetInstance are invalid afterwards.
  delete sRoster;
  sRoster = nullptr;
}

RosterHandler::~RosterHandler() {
  for (char*& text : m_pTexts) {
    free(text);
    text = nullptr;
  }
}

RosterHandler::RosterHandler() {
  // Five zeroed texts of 256 KiB each. One that cannot be allocated stays null, and its block
  // below is skipped; kSpare is never filled.
  for (char*& text : m_pTexts) text = static_cast<char*>(calloc(kTextSize, 1));
  if (char* teams = m_pTexts[kTeams]) {
    Append(teams, "number=%d\n", kNumTeams);
    for (int32_t n = 0; n < kNumTeams; ++n)
      Append(teams, "%d.name=\"%s\"\n%d.home=0xFFFFFF\n%d.away=0x000000\n", n, kTeamNames[n], n, n);
  }
  if (char* logos = m_pTexts[kLogos]) {
    Append(logos, "number=%d\n", kNumLogos);
    for (int32_t n = 0; n < kNumLogos; ++n) Append(logos, "%d.name=VORO_LOGO%d\n", n, n);
  }
  if (char* trophies = m_pTexts[kTrophies]) {
    Append(trophies, "number=%d\n", kNumTrophies);
    for (int32_t n = 0; n < kNumTrophies; ++n) Append(trophies, "%d.name=VORO_TROPHY%d\n", n, n);
  }
  if (char* leagues = m_pTexts[kLeagues]) {
    Append(leagues, "leaguenumber=%d\n", static_cast<int32_t>(sizeof kLeagueTable / sizeof kLeagueTable[0]));
    int32_t n = 0;
    for (const League& league : kLeagueTable) {
      Append(leagues, "%d.name=%s\n%d.teamnumber=%d\n", n, league.name, n, league.teams);
      // For East, n is 2 and the first team is 14, so k = 1 writes "2.team1.id=15".
      for (int32_t k = 0; k < league.teams; ++k) Append(leagues, "%d.team%d.id=%d\n", n, k, league.firstTeam + k);
      ++n;
    }
  }
}

int32_t RosterHandler::ReadNumber(Text text, const char* key) {
  // The default of -1 tells a missing entry from a stored 0. Callers get 0 for it, so a loop over
  // the count simply does not run.
  const int32_t iNumber = TagFieldGetNumber(Find(m_pTexts[text], key), -1);
  QV_ASSERT_MSG(iNumber >= 0, "Unable to read roster");
  return iNumber >= 0 ? iNumber : 0;
}

char* RosterHandler::ReadString(Text text, const char* key, char* buffer, int32_t size) {
  return ReadRosterString(m_pTexts[text], key, buffer, size);
}

int32_t RosterHandler::GetNumberOfEntries() { return ReadNumber(kTeams, "number"); }
int32_t RosterHandler::GetNumberOfLogoEntries() { return ReadNumber(kLogos, "number"); }
int32_t RosterHandler::GetNumberOfTrophyEntries() { return ReadNumber(kTrophies, "number"); }
int32_t RosterHandler::GetNumberOfLeagueEntries() { return ReadNumber(kLeagues, "leaguenumber"); }

int32_t RosterHandler::GetNumberOfLeagueTeamEntries(int32_t league) {
  char key[kKeySize];
  snprintf(key, sizeof key, "%d.%s", league, "teamnumber");
  return ReadNumber(kLeagues, key);
}

char* RosterHandler::GetLeagueName(int32_t league, char* buffer, int32_t size) {
  char key[kKeySize];
  snprintf(key, sizeof key, "%d.%s", league, "name");
  return ReadString(kLeagues, key, buffer, size);
}

char* RosterHandler::GetLogoName(int32_t index, char* buffer, int32_t size) {
  char key[kKeySize];
  snprintf(key, sizeof key, "%d.%s", index, "name");
  return ReadString(kLogos, key, buffer, size);
}

char* RosterHandler::GetTrophyName(int32_t index, char* buffer, int32_t size) {
  char key[kKeySize];
  snprintf(key, sizeof key, "%d.%s", index, "name");
  return ReadString(kTrophies, key, buffer, size);
}

void RosterHandler::GetLeagueTeam(RosterMember* member, int32_t league, int32_t index) {
  char key[kKeySize];
  snprintf(key, sizeof key, "%d.%s%d.%s", league, "team", index, "id");
  // Unlike the counts, a missing entry raises no assertion here: the member gets -1.
  if (member != nullptr) member->SetTeamId(TagFieldGetNumber(Find(m_pTexts[kLeagues], key), -1));
}

void RosterHandler::GetTeamMember(RosterMember* member, int32_t teamId) {
  if (member != nullptr) member->SetTeamId(teamId);
}

char* RosterHandler::GetTeamName(char* buffer, int32_t, int32_t teamId) {
  if (buffer == nullptr) return buffer;
  // Without the interface the buffer comes back as it was, so the caller should put a terminator
  // in it first.
  if (IZarn* zarn = GetZarnInterface()) zarn->GetTeamName(buffer, teamId);
  return buffer;
}

}  // namespace Voro
