/*
 * Holds a search result and turns it into a request to join that league. JoinLeague writes the
 * fields to a dictionary and passes its text to a modify request, whose operation it returns.
 */
#include "quib/extensions/onlineleagues/online_leagues_summary.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/onlineleagues/online_leagues_requests.h"

namespace Quib {

OnlineLeaguesLeagueSummaryConcrete::OnlineLeaguesLeagueSummaryConcrete() { memset(&m_Summary, 0, sizeof m_Summary); }

Operation* OnlineLeaguesLeagueSummaryConcrete::JoinLeague(OnlineLeaguesApiHandle* api, const char* password,
                                                          int32_t team, OnlineLeaguesCallback* callback) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "JoinLeague Online Leagues Callback missing.");
    RefPtr<Dictionary> request = NewOnlineLeaguesDictionary(832);
    if (request == nullptr) return nullptr;
    request->SetInteger("AUSR", 1);
    request->SetString("ID", m_Summary.strLeagueId);
    request->SetString("PASS", password != nullptr ? password : "");
    request->SetInteger("TEAM", team);
    char telemetry[32];
    // Team 3 gives "Team.3". This logs the attempt; the outcome follows under the same JOIN code
    // when the request completes.
    Snprintf(telemetry, sizeof telemetry, "Team.%u", uint32_t(team));
    LogOnlineLeaguesEvent(PELL_FOURCC('J', 'O', 'I', 'N'), telemetry);
    // A request that was not allocated is null, and so is the operation returned.
    return RunOnlineLeaguesRequest(NewModifyRequest(api, request->GetData(), kModifyJoin, callback));
}

}  // namespace Quib
