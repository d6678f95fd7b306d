// Any text as a league reply: every decoded record keeps its texts
// terminated inside their fields, whatever the counts and values claim.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pellnet/leagueapi.h"
#include "pellnet/onlineleaguesapi.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

template <size_t N>
void Terminated(const char (&text)[N]) {
    Check(memchr(text, 0, N) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    OnlineLeaguesLeagueT league;
    if (OnlineLeaguesApiDecodeLeague(t, &league) == 0) {
        Terminated(league.strLeagueId);
        Terminated(league.strName);
        Terminated(league.strChampion);
        Terminated(league.strAbbreviation);
        Terminated(league.strDescription);
        Terminated(league.strPassword);
    }
    // A few indexes around the edges of any count the text may claim.
    for (int32_t index : {-1, 0, 1, 31, 32, 1000}) {
        OnlineLeaguesSummaryT summary;
        if (OnlineLeaguesApiDecodeSummary(t, index, &summary) == 0) {
            Terminated(summary.strLeagueId);
            Terminated(summary.strName);
        }
        OnlineLeaguesUserStatT stat;
        if (OnlineLeaguesApiDecodeUserStat(t, index, &stat) == 0) Terminated(stat.strUserName);
        OnlineLeaguesHistoryT item;
        if (OnlineLeaguesApiDecodeHistory(t, index, &item) == 0) {
            Terminated(item.strHome);
            Terminated(item.strAway);
        }
        LeagueSummaryT schedule;
        if (LeagueApiDecodeSummary(t, index, &schedule) == 0) {
            Terminated(schedule.strName);
            Terminated(schedule.strLogo);
        }
        LeagueGameT game;
        LeagueApiDecodeGame(t, index, &game);
    }
    return 0;
}
