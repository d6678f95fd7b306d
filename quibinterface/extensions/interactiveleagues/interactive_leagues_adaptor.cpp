// The script members of "QUIB_ILAdaptor", in registration order.
#include "quibinterface/extensions/interactiveleagues/interactive_leagues_adaptor.h"

#include "quibinterface/extensions/interactiveleagues/interactive_leagues_impl.h"
#include "quibinterface/trell_api_helper/value_makers.h"

namespace {

// Answers the league scripts' calls by passing them to the IInteractiveLeagues service. Each
// script function picks its arguments and goes through a helper chosen by result: Do for none, Int
// for a number, Object and Objects for collections. The helpers ask Service for the current
// pointer on each call, and without one they skip the call and return an empty or zero result.
// InitializeAdaptor fetches the service if it is not set yet, so scripts call it first.
KivValue* Undefined() { return KivExtObject::GetUndefinedValue(); }

// Null while there is no adaptor or it has no service yet. It is looked up on every call, so no
// function here holds on to an old pointer.
IInteractiveLeagues* Service() {
    InteractiveLeaguesAdaptor* self = InteractiveLeaguesAdaptor::s_pInstance;
    return self != nullptr ? self->m_pService : nullptr;
}

template <class Call>
KivValue* Do(Call call) {
    // The script gets undefined whether or not the call was made, so a missing service does not
    // show in the result.
    if (IInteractiveLeagues* service = Service()) call(service);
    return Undefined();
}

template <class Fill>
KivValue* Object(Fill fill) {
    // One collection belongs to the adaptor and is used again by each call, so it must be opened
    // before `fill` writes to it. It is closed even without a service, which gives the script a
    // collection with nothing filled in.
    CSetDataCollection& out = InteractiveLeaguesAdaptor::s_pInstance->m_Object;
    out.BeginCollection();
    if (IInteractiveLeagues* service = Service()) fill(service, &out);
    return out.EndCollection();
}

template <class Fill>
KivValue* Objects(Fill fill) {
    // Works as Object does, on the adaptor's separate list collection.
    CSetDataCollectionVector& out = InteractiveLeaguesAdaptor::s_pInstance->m_Objects;
    out.BeginCollection();
    if (IInteractiveLeagues* service = Service()) fill(service, &out);
    return out.EndCollection();
}

template <class Get>
KivValue* Int(Get get) {
    IInteractiveLeagues* service = Service();
    // A result of 0 can mean a missing service as well as a true zero.
    return MakeIntValue(service != nullptr ? get(service) : 0);
}

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    InteractiveLeaguesAdaptor* self = InteractiveLeaguesAdaptor::s_pInstance;
    // The service is fetched once and kept; later calls skip this but still run Initialize. It
    // must be set before Do, which finds it through Service. The cast demands that the registered
    // service really is an IInteractiveLeagues.
    if (self != nullptr && self->m_pService == nullptr)
        self->m_pService = static_cast<IInteractiveLeagues*>(self->GetServiceInterface());
    return Do([](IInteractiveLeagues* s) { s->Initialize(); });
}
KivValue* LoadSchedules(KivValue*, int32_t) { return Do([](IInteractiveLeagues* s) { s->LoadSchedules(); }); }
KivValue* GetNumSchedules(KivValue*, int32_t) { return Int([](IInteractiveLeagues* s) { return s->GetNumSchedules(); }); }
KivValue* GetScheduleAtIndex(KivValue*, int32_t n) {
    // `n` comes with the script's call and goes to GetParamInt together with the argument's
    // position, counted from 0. The argument is read inside the lambda, so only when there is a
    // service.
    return Object([n](IInteractiveLeagues* s, ISetDataCollection* out) { s->GetScheduleAtIndex(GetParamInt(n, 0), out); });
}
KivValue* LoadTeams(KivValue*, int32_t n) {
    return Do([n](IInteractiveLeagues* s) { s->LoadTeams(GetParamInt(n, 0)); });
}
KivValue* GetScheduleTeams(KivValue*, int32_t) {
    return Objects([](IInteractiveLeagues* s, ISetDataCollectionVector* out) { s->GetScheduleTeams(out); });
}
// A constant of the implementation class, so it is right even before the service is set.
KivValue* GetMaxFavoriteTeams(KivValue*, int32_t) { return MakeIntValue(CInteractiveLeagues::kMaxFavoriteTeams); }
KivValue* GetNumActiveFavoriteTeams(KivValue*, int32_t) {
    return Int([](IInteractiveLeagues* s) { return s->GetNumActiveFavoriteTeams(); });
}
KivValue* SaveFavoriteTeam(KivValue*, int32_t n) {
    // The schedule comes first, then the team.
    return Do([n](IInteractiveLeagues* s) { s->SaveFavoriteTeam(GetParamInt(n, 0), GetParamInt(n, 1)); });
}
KivValue* LoadGames(KivValue*, int32_t n) {
    // The script passes schedule, view type and team in that order.
    return Do([n](IInteractiveLeagues* s) { s->LoadGames(GetParamInt(n, 0), GetParamInt(n, 1), GetParamInt(n, 2)); });
}
KivValue* GetScheduleGames(KivValue*, int32_t) {
    return Objects([](IInteractiveLeagues* s, ISetDataCollectionVector* out) { s->GetScheduleGames(out); });
}
KivValue* LoadStats(KivValue*, int32_t n) {
    // Schedule, home team and away team. All are plain integers, so a swapped pair would compile
    // and ask for the wrong side.
    return Do([n](IInteractiveLeagues* s) { s->LoadStats(GetParamInt(n, 0), GetParamInt(n, 1), GetParamInt(n, 2)); });
}
KivValue* GetTeamStats(KivValue*, int32_t n) {
    return Object([n](IInteractiveLeagues* s, ISetDataCollection* out) { s->GetTeamStats(GetParamInt(n, 0), out); });
}
KivValue* GetRivals(KivValue*, int32_t n) {
    // The first argument is not used.
    return Objects([n](IInteractiveLeagues* s, ISetDataCollectionVector* out) { s->GetRivals(GetParamInt(n, 1), out); });
}
KivValue* LoadNews(KivValue*, int32_t n) {
    return Do([n](IInteractiveLeagues* s) { s->LoadNews(GetParamInt(n, 0)); });
}
KivValue* GetNews(KivValue*, int32_t) {
    IInteractiveLeagues* s = Service();
    // Without a service the script still gets a string, not undefined.
    return MakeStringValue(s != nullptr ? s->GetNews() : "");
}
KivValue* LoadOnlineUsers(KivValue*, int32_t n) {
    return Do([n](IInteractiveLeagues* s) { s->LoadOnlineUsers(GetParamInt(n, 0)); });
}
KivValue* GetOnlineUsers(KivValue*, int32_t n) {
    return Int([n](IInteractiveLeagues* s) { return s->GetOnlineUsers(GetParamInt(n, 0), GetParamInt(n, 1)); });
}
KivValue* SetGameReportLeagueId(KivValue*, int32_t n) {
    return Do([n](IInteractiveLeagues* s) {
        // The six positions follow the service's parameters: schedule, game, own user name and
        // team, then the other user's name and team. All are strings, so the compiler would not
        // notice a changed order.
        s->SetGameReportLeagueId(GetParamString(n, 0), GetParamString(n, 1), GetParamString(n, 2),
                                 GetParamString(n, 3), GetParamString(n, 4), GetParamString(n, 5));
    });
}
KivValue* GetCurrentEpochTime(KivValue*, int32_t) {
    return Int([](IInteractiveLeagues* s) { return s->GetCurrentEpochTime(); });
}

// Pairs each script name with its function. TerminateAdaptor comes from the adaptor class itself;
// the others are the functions above.
constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", InteractiveLeaguesAdaptor::TerminateAdaptor},
    {"LoadSchedules", LoadSchedules},
    {"GetNumSchedules", GetNumSchedules},
    {"GetScheduleAtIndex", GetScheduleAtIndex},
    {"LoadTeams", LoadTeams},
    {"GetScheduleTeams", GetScheduleTeams},
    {"GetMaxFavoriteTeams", GetMaxFavoriteTeams},
    {"GetNumActiveFavoriteTeams", GetNumActiveFavoriteTeams},
    {"SaveFavoriteTeam", SaveFavoriteTeam},
    {"LoadGames", LoadGames},
    {"GetScheduleGames", GetScheduleGames},
    {"LoadStats", LoadStats},
    {"GetTeamStats", GetTeamStats},
    {"GetRivals", GetRivals},
    {"LoadNews", LoadNews},
    {"GetNews", GetNews},
    {"LoadOnlineUsers", LoadOnlineUsers},
    {"GetOnlineUsers", GetOnlineUsers},
    {"SetGameReportLeagueId", SetGameReportLeagueId},
    {"GetCurrentEpochTime", GetCurrentEpochTime},
};
// A method added to the table without raising kMemberCount, or the reverse, stops the build here.
static_assert(sizeof kMethods / sizeof kMethods[0] == InteractiveLeaguesAdaptor::kMemberCount);

}  // namespace

void InteractiveLeaguesAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }
