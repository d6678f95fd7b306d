// The script members of "QUIB_OLAdaptor", in registration order.
#include "quibinterface/extensions/onlineleagues/online_leagues_adaptor.h"

#include "kiv/script/value/kiv_value.h"
#include "quib/core/base/debug_report.h"
#include "quibinterface/trell_api_helper/value_makers.h"

namespace {

KivValue* Undefined() { return KivExtObject::GetUndefinedValue(); }

// Null until InitializeAdaptor has fetched the service, and also while no adaptor exists. The
// functions below test for this, so a script member called too early has no effect or returns a
// default.
IOnlineLeagues* Service() {
    OLAdaptor* self = OLAdaptor::s_pInstance;
    return self != nullptr ? self->m_pService : nullptr;
}

// Arguments that must be of their type: anything else is reported and read
// as 0 or "".
int32_t ParseInt(int32_t count, int32_t index) {
    // Integers and floats both pass and are converted by toInteger. A missing argument or another
    // type is reported, and the caller goes on with 0.
    KivValue* value = GetParamValue(count, index);
    if (!QUIB_CHECK_AS(value != nullptr && (value->isInteger() || value->isFloat()), "false",
                       "OLAdaptor::ParseInt() - Invalid Param\n"))
        return 0;
    return value->toInteger();
}

const char* ParseString(int32_t count, int32_t index) {
    KivValue* value = GetParamValue(count, index);
    // Unlike the direct GetParamString calls further down, this insists on a string value before
    // reading it.
    if (!QUIB_CHECK_AS(value != nullptr && value->isString(), "false", "OLAdaptor::ParseString() - Invalid Param\n"))
        return "";
    return GetParamString(count, index);
}

// Wrapper for the members without a result: it runs the call if there is a service and returns
// undefined in either case.
template <class Call>
KivValue* Do(Call call) {
    if (IOnlineLeagues* service = Service()) call(service);
    return Undefined();
}

// Wrapper for results that are string lists. The service fills the adaptor's one shared collection
// between BeginCollection and EndCollection, and the latter yields the script value. Without a
// service the filling is skipped, yet the collection is still closed and returned.
template <class Fill>
KivValue* Strings(Fill fill) {
    CSetStringVector& out = OLAdaptor::s_pInstance->m_Strings;
    out.BeginCollection();
    if (IOnlineLeagues* service = Service()) fill(service, &out);
    return out.EndCollection();
}

// The same pattern for lists of records, built in m_Objects.
template <class Fill>
KivValue* Objects(Fill fill) {
    CSetDataCollectionVector& out = OLAdaptor::s_pInstance->m_Objects;
    out.BeginCollection();
    if (IOnlineLeagues* service = Service()) fill(service, &out);
    return out.EndCollection();
}

KivValue* Int(int32_t value) { return MakeIntValue(value); }
// Null becomes an empty string, so a script gets a string from every member that returns through
// here.
KivValue* Str(const char* text) { return MakeStringValue(text != nullptr ? text : ""); }

// Fetches the service at the first call and keeps it in m_pService, which Service() hands to the
// other members. Scripts therefore have to call this first. A repeated call skips the lookup but
// still reaches Initialize, which ignores it while the service is initialized.
KivValue* InitializeAdaptor(KivValue*, int32_t) {
    OLAdaptor* self = OLAdaptor::s_pInstance;
    if (self != nullptr && self->m_pService == nullptr)
        self->m_pService = static_cast<IOnlineLeagues*>(self->GetServiceInterface());
    return Do([](IOnlineLeagues* s) { s->Initialize(); });
}

KivValue* SetSearchValue(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->SetSearchValue(GetParamInt(n, 0), GetParamInt(n, 1)); });
}
KivValue* ClearSearchValue(KivValue*, int32_t) { return Do([](IOnlineLeagues* s) { s->ClearSearchValue(); }); }
// The one member that checks its argument types: a wrong one is reported and replaced by 0 or an
// empty string, and the search still goes ahead.
KivValue* SearchLeagues(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) {
        s->SearchLeagues(ParseString(n, 0), ParseString(n, 1), ParseInt(n, 2), ParseInt(n, 3));
    });
}
KivValue* CancelSearch(KivValue*, int32_t) { return Do([](IOnlineLeagues* s) { s->CancelSearch(); }); }
KivValue* SortSearchResults(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->SortSearchResults(GetParamInt(n, 0)); });
}
// The count bounds the index for GetSearchResult; 0 stands for no service as well as for no
// results.
KivValue* GetNumberOfSearchResults(KivValue*, int32_t) {
    IOnlineLeagues* s = Service();
    return Int(s != nullptr ? s->GetNumberOfSearchResults() : 0);
}
// The result is a list of nine strings for the row asked for; FormatSummary in the service defines
// their order.
KivValue* GetSearchResult(KivValue*, int32_t n) {
    return Strings([n](IOnlineLeagues* s, ISetStringVector* out) { s->GetSearchResult(GetParamInt(n, 0), out); });
}
KivValue* LoadLeague(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->LoadLeague(GetParamString(n, 0)); });
}
KivValue* GetLeaguePassword(KivValue*, int32_t) {
    IOnlineLeagues* s = Service();
    return Str(s != nullptr ? s->GetLeaguePassword() : "");
}
// The arguments are the league id, the password and the team number, in that order.
KivValue* JoinLeague(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->JoinLeague(GetParamString(n, 0), GetParamString(n, 1), GetParamInt(n, 2)); });
}
KivValue* SearchUserLeagues(KivValue*, int32_t) { return Do([](IOnlineLeagues* s) { s->SearchUserLeagues(); }); }
KivValue* GetLeagueNews(KivValue*, int32_t) {
    IOnlineLeagues* s = Service();
    return Str(s != nullptr ? s->GetLeagueNews() : "");
}
KivValue* LoadRecentGames(KivValue*, int32_t) { return Do([](IOnlineLeagues* s) { s->LoadRecentGames(); }); }
KivValue* GetNumberOfRecentGames(KivValue*, int32_t) {
    IOnlineLeagues* s = Service();
    return Int(s != nullptr ? s->GetNumberOfRecentGames() : 0);
}
KivValue* GetRecentGame(KivValue*, int32_t n) {
    return Strings([n](IOnlineLeagues* s, ISetStringVector* out) { s->GetRecentGame(GetParamInt(n, 0), out); });
}
KivValue* LoadStandings(KivValue*, int32_t) { return Do([](IOnlineLeagues* s) { s->LoadStandings(); }); }
KivValue* GetNumberOfStandings(KivValue*, int32_t) {
    IOnlineLeagues* s = Service();
    return Int(s != nullptr ? s->GetNumberOfStandings() : 0);
}
// Row and column are passed on as given, and the cell comes back as text even where it holds a
// number.
KivValue* GetStandingsCell(KivValue*, int32_t n) {
    IOnlineLeagues* s = Service();
    return Str(s != nullptr ? s->GetStandingsCell(GetParamInt(n, 0), GetParamInt(n, 1)) : "");
}
// The second argument is narrowed to 16 bits before the test: 1 sorts ascending, while 0 and also
// 65536, whose low 16 bits are zero, sort descending.
KivValue* SortStandings(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->SortStandings(GetParamInt(n, 0), int16_t(GetParamInt(n, 1)) != 0); });
}
KivValue* SetPassword(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->SetPassword(GetParamString(n, 0)); });
}
KivValue* SetLeagueNews(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->SetLeagueNews(GetParamString(n, 0)); });
}
KivValue* SetTrophyID(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->SetTrophyID(GetParamInt(n, 0)); });
}
KivValue* ResetLeague(KivValue*, int32_t) { return Do([](IOnlineLeagues* s) { s->ResetLeague(); }); }
KivValue* DisbandLeague(KivValue*, int32_t) { return Do([](IOnlineLeagues* s) { s->DisbandLeague(); }); }
KivValue* SetCreateCustomValue(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->SetCreateCustomValue(GetParamInt(n, 0), GetParamInt(n, 1)); });
}
KivValue* ClearCreateCustomValues(KivValue*, int32_t) {
    return Do([](IOnlineLeagues* s) { s->ClearCreateCustomValues(); });
}
// Takes four strings and, as the fifth argument, an object with the numeric settings. The service
// reads that object by key through m_Settings, so BeginCollection has to attach it before the
// call.
KivValue* CreateLeague(KivValue*, int32_t n) {
    KivValue* settings = GetParamValue(n, 4);
    CGetDataCollection& in = OLAdaptor::s_pInstance->m_Settings;
    in.BeginCollection(settings);
    if (IOnlineLeagues* s = Service())
        s->CreateLeague(GetParamString(n, 0), GetParamString(n, 1), GetParamString(n, 2), GetParamString(n, 3), &in);
    // Hands the script its own settings object back instead of a result; the outcome of the
    // creation comes as an event.
    return settings != nullptr ? settings : Undefined();
}
KivValue* GetLeagueInfo(KivValue*, int32_t) {
    return Objects([](IOnlineLeagues* s, ISetDataCollectionVector* out) { s->GetLeagueInfo(out); });
}
KivValue* GetLeagueId(KivValue*, int32_t) {
    IOnlineLeagues* s = Service();
    return Str(s != nullptr ? s->GetLeagueId() : "");
}
KivValue* GetLeagueMaxDNF(KivValue*, int32_t) {
    IOnlineLeagues* s = Service();
    return Int(s != nullptr ? s->GetLeagueMaxDNF() : 0);
}
KivValue* GetLeagueCustomOption(KivValue*, int32_t n) {
    IOnlineLeagues* s = Service();
    return Int(s != nullptr ? s->GetLeagueCustomOption(GetParamInt(n, 0)) : 0);
}
KivValue* GetUserTeamId(KivValue*, int32_t n) {
    IOnlineLeagues* s = Service();
    // Here -1 stands for a missing service, where the other integer getters use 0. It matches what
    // the service returns without a loaded league.
    return Int(s != nullptr ? s->GetUserTeamId(GetParamString(n, 0)) : -1);
}
KivValue* SetGameReportLeagueId(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->SetGameReportLeagueId(GetParamString(n, 0)); });
}
KivValue* RefreshLeague(KivValue*, int32_t) { return Do([](IOnlineLeagues* s) { s->RefreshLeague(); }); }
KivValue* GetIsCurrentUserGM(KivValue*, int32_t) {
    IOnlineLeagues* s = Service();
    // The null test comes first and short-circuits, so a missing service reads as not being a GM.
    return MakeBoolValue(s != nullptr && s->GetIsCurrentUserGM());
}
KivValue* MakeUserGM(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->MakeUserGM(GetParamString(n, 0)); });
}
KivValue* RemoveUserFromLeague(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->RemoveUserFromLeague(GetParamString(n, 0)); });
}
KivValue* LoadUserStats(KivValue*, int32_t n) {
    return Do([n](IOnlineLeagues* s) { s->LoadUserStats(GetParamString(n, 0)); });
}
KivValue* GetUserStats(KivValue*, int32_t) {
    return Objects([](IOnlineLeagues* s, ISetDataCollectionVector* out) { s->GetUserStats(out); });
}
// A parameter that is not found gives undefined, so scripts can tell it from one whose description
// is an empty string. This is why null is not passed to Str, which would merge the two cases.
KivValue* GetUserStatsAdminParam(KivValue*, int32_t n) {
    IOnlineLeagues* s = Service();
    const char* text = s != nullptr ? s->GetUserStatsAdminParam(GetParamString(n, 0)) : nullptr;
    return text != nullptr ? Str(text) : Undefined();
}
KivValue* GetGamesLeft(KivValue*, int32_t n) {
    IOnlineLeagues* s = Service();
    return Int(s != nullptr ? s->GetGamesLeft(GetParamString(n, 0)) : 0);
}

// Maps script names to functions; RegisterMethods passes it on whole. TerminateAdaptor is the one
// entry not defined in this file: it comes from the adaptor's base. A new member needs a function
// above, a row here and a higher kMemberCount.
constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", OLAdaptor::TerminateAdaptor},
    {"SetSearchValue", SetSearchValue},
    {"ClearSearchValue", ClearSearchValue},
    {"SearchLeagues", SearchLeagues},
    {"CancelSearch", CancelSearch},
    {"SortSearchResults", SortSearchResults},
    {"GetNumberOfSearchResults", GetNumberOfSearchResults},
    {"GetSearchResult", GetSearchResult},
    {"LoadLeague", LoadLeague},
    {"GetLeaguePassword", GetLeaguePassword},
    {"JoinLeague", JoinLeague},
    {"SearchUserLeagues", SearchUserLeagues},
    {"GetLeagueNews", GetLeagueNews},
    {"LoadRecentGames", LoadRecentGames},
    {"GetNumberOfRecentGames", GetNumberOfRecentGames},
    {"GetRecentGame", GetRecentGame},
    {"LoadStandings", LoadStandings},
    {"GetNumberOfStandings", GetNumberOfStandings},
    {"GetStandingsCell", GetStandingsCell},
    {"SortStandings", SortStandings},
    {"SetPassword", SetPassword},
    {"SetLeagueNews", SetLeagueNews},
    {"SetTrophyID", SetTrophyID},
    {"ResetLeague", ResetLeague},
    {"DisbandLeague", DisbandLeague},
    {"SetCreateCustomValue", SetCreateCustomValue},
    {"ClearCreateCustomValues", ClearCreateCustomValues},
    {"CreateLeague", CreateLeague},
    {"GetLeagueInfo", GetLeagueInfo},
    {"GetLeagueId", GetLeagueId},
    {"GetLeagueMaxDNF", GetLeagueMaxDNF},
    {"GetLeagueCustomOption", GetLeagueCustomOption},
    {"GetUserTeamId", GetUserTeamId},
    {"SetGameReportLeagueId", SetGameReportLeagueId},
    {"RefreshLeague", RefreshLeague},
    {"GetIsCurrentUserGM", GetIsCurrentUserGM},
    {"MakeUserGM", MakeUserGM},
    {"RemoveUserFromLeague", RemoveUserFromLeague},
    {"LoadUserStats", LoadUserStats},
    {"GetUserStats", GetUserStats},
    {"GetUserStatsAdminParam", GetUserStatsAdminParam},
    {"GetGamesLeft", GetGamesLeft},
};
// Stops the build when a row is added or removed without changing kMemberCount, the number the
// base constructor receives.
static_assert(sizeof kMethods / sizeof kMethods[0] == OLAdaptor::kMemberCount);

}  // namespace

void OLAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }
