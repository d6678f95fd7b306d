/*
 * Builds the league summary as nested script arrays and objects, asking the game's interface for
 * one rank or level at a time. GetSummary puts the entry for all leagues first and one per league
 * after it, each assembled by Summary from the list helpers. The game writes into zeroed buffers,
 * so whatever it leaves unwritten appears as an empty name or a zero.
 */
#include "host/screens/zarn_adaptor.h"

#include "host/framework/zarn_link.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value.h"

namespace Voro {
namespace {

using NameBuffer = char[ZarnAdaptor::kNameSize];

// Cuts what the game wrote at the buffer's end.
const char* Name(NameBuffer& buffer) {
  buffer[ZarnAdaptor::kNameSize - 1] = '\0';
  return buffer;
}

using PlayerQuery = void (IZarn::*)(int, int, char*, char*, int*, int*);

// Serves heroes and gems alike, since their queries share a signature and come in as a member
// pointer. `scope` is a league's index or kAllLeagues. Five entries are made even if the game
// fills fewer.
KivValue* PlayerList(IZarn* zarn, PlayerQuery query, int32_t scope) {
  KivValue* entries[ZarnAdaptor::kRanks] = {};
  for (int32_t rank = 0; rank < ZarnAdaptor::kRanks; ++rank) {
    // Made anew for each rank, so a rank the game leaves blank does not repeat the one before.
    NameBuffer player = {}, team = {};
    int overall = 0, form = 0;
    (zarn->*query)(scope, rank, player, team, &overall, &form);
    KivObject* entry = ScreenObject();
    ScreenSet(entry, "playerName", ScreenString(Name(player)));
    ScreenSet(entry, "teamName", ScreenString(Name(team)));
    ScreenSet(entry, "playerOverall", ScreenInteger(overall));
    ScreenSet(entry, "playerForm", ScreenInteger(form));
    entries[rank] = entry;
  }
  return ScreenArray(ZarnAdaptor::kRanks, entries);
}

// Differs from PlayerList in the last out-pointer, which here leads to four integers instead of
// one. The signatures are the same, so the compiler would accept a hot or cold player query in
// PlayerList, where there is room for just one value; keep each query with its own function.
KivValue* FormPlayerList(IZarn* zarn, PlayerQuery query, int32_t scope) {
  KivValue* entries[ZarnAdaptor::kRanks] = {};
  for (int32_t rank = 0; rank < ZarnAdaptor::kRanks; ++rank) {
    NameBuffer player = {}, team = {};
    int overall = 0;
    int form[4] = {};
    (zarn->*query)(scope, rank, player, team, &overall, form);
    KivValue* formValues[4] = {};
    for (int32_t i = 0; i < 4; ++i) formValues[i] = ScreenInteger(form[i]);
    KivObject* entry = ScreenObject();
    ScreenSet(entry, "playerName", ScreenString(Name(player)));
    ScreenSet(entry, "teamName", ScreenString(Name(team)));
    ScreenSet(entry, "playerOverall", ScreenInteger(overall));
    ScreenSet(entry, "form", ScreenArray(4, formValues));
    entries[rank] = entry;
  }
  return ScreenArray(ZarnAdaptor::kRanks, entries);
}

KivValue* FormDistribution(IZarn* zarn, int32_t scope) {
  KivValue* entries[ZarnAdaptor::kFormLevels] = {};
  // The game's levels run from 1 to 5 and the array's slots from 0 to 4, hence level - 1 below.
  for (int32_t level = 1; level <= ZarnAdaptor::kFormLevels; ++level) {
    NameBuffer form = {};
    int players = 0, total = 0, colour = 0;
    zarn->GetSummaryFormDistribution(scope, level, form, &players, &total, &colour);
    KivObject* entry = ScreenObject();
    ScreenSet(entry, "formName", ScreenString(Name(form)));
    ScreenSet(entry, "totalPlayers", ScreenInteger(total));
    ScreenSet(entry, "numPlayers", ScreenInteger(players));
    ScreenSet(entry, "formColour", ScreenInteger(colour));
    entries[level - 1] = entry;
  }
  return ScreenArray(ZarnAdaptor::kFormLevels, entries);
}

KivValue* TopTeams(IZarn* zarn, int32_t scope) {
  KivValue* entries[ZarnAdaptor::kRanks] = {};
  for (int32_t rank = 0; rank < ZarnAdaptor::kRanks; ++rank) {
    NameBuffer team = {}, league = {};
    zarn->GetSummaryTopTeam(scope, rank, team, league);
    KivObject* entry = ScreenObject();
    ScreenSet(entry, "teamName", ScreenString(Name(team)));
    ScreenSet(entry, "leagueName", ScreenString(Name(league)));
    entries[rank] = entry;
  }
  return ScreenArray(ZarnAdaptor::kRanks, entries);
}

// `scope` selects the figures in the game's queries, while `leagueId` is only reported to the
// script. For a first league with identifier 13 they are 0 and 13.
KivValue* Summary(IZarn* zarn, int32_t scope, int32_t leagueId) {
  KivObject* entry = ScreenObject();
  ScreenSet(entry, "leagueId", ScreenInteger(leagueId));
  ScreenSet(entry, "formChanges", ScreenInteger(zarn->GetSummaryFormChanges(scope)));
  ScreenSet(entry, "heroes", PlayerList(zarn, &IZarn::GetSummaryHero, scope));
  ScreenSet(entry, "gems", PlayerList(zarn, &IZarn::GetSummaryGem, scope));
  ScreenSet(entry, "hotPlayers", FormPlayerList(zarn, &IZarn::GetSummaryHotPlayer, scope));
  ScreenSet(entry, "coldPlayers", FormPlayerList(zarn, &IZarn::GetSummaryColdPlayer, scope));
  ScreenSet(entry, "formDistribution", FormDistribution(zarn, scope));
  // The member's name is singular, but it holds an array of five teams.
  ScreenSet(entry, "topTeam", TopTeams(zarn, scope));
  return entry;
}

}  // namespace

ZarnAdaptor::ZarnAdaptor() : ScreenAdaptor(kMethodCount) {
  // Kept in a static member so that the static script method reaches it without an instance. If it
  // is null, GetSummary answers an empty array.
  s_pZARN = GetZarnInterface();
  VORO_ASSERT_MSG(s_pZARN != nullptr, "ZARN Interface has not been initialized.");
}

ZarnAdaptor::~ZarnAdaptor() = default;

void ZarnAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {{"GetSummary", sMethod_GetSummary}};
  RegisterTable(kMethods);
}

// The entries are built one by one and handed to the array at the end, so
// the count is bounded by what one call can hold.
KivValue* ZarnAdaptor::sMethod_GetSummary(KivValue*, int32_t count) {
  constexpr int32_t kMaxEntries = 256;
  IZarn* zarn = s_pZARN;
  if (zarn == nullptr) return ScreenArray(0, nullptr);
  int32_t leagues = zarn->GetSummaryLeagueCount();
  if (leagues < 0) leagues = 0;
  // One slot is kept for the all-leagues entry, so 255 leagues fit: a count of 300 gives 256
  // entries.
  if (leagues > kMaxEntries - 1) leagues = kMaxEntries - 1;
  KivValue* entries[kMaxEntries] = {};
  entries[0] = Summary(zarn, kAllLeagues, kAllLeagues);
  // Slot 0 is taken, so league i goes to slot i + 1; three leagues make four entries.
  for (int32_t i = 0; i < leagues; ++i) entries[i + 1] = Summary(zarn, i, zarn->GetSummaryLeagueId(i));
  return ScreenArray(leagues + 1, entries);
}

}  // namespace Voro
