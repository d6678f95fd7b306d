#include "quibinterface/common/adaptors/leaderboard_adaptor.h"

#include "kiv/script/runtime/kiv_value_factory.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_leaderboard.h"
#include "quibinterface/trell_api_helper/value_makers.h"
#include "quibinterface/trell_api_helper/shown_text.h"

LeaderboardAdaptor* LeaderboardAdaptor::s_pInstance = nullptr;

namespace {

ILeaderboard* Service() { return LeaderboardAdaptor::s_pInstance->m_pILeaderboard; }

KivValue* Undefined() { return KivExtObject::GetUndefinedValue(); }

// A string vector filled by one service call.
template <class Fill>
KivValue* Strings(Fill fill) {
    CSetStringVector& out = LeaderboardAdaptor::s_pInstance->m_Strings;
    out.BeginCollection();
    if (ILeaderboard* service = Service()) fill(service, &out);
    return out.EndCollection();
}

template <class Fill>
KivValue* Records(Fill fill) {
    CSetDataCollectionVector& out = LeaderboardAdaptor::s_pInstance->m_Records;
    out.BeginCollection();
    if (ILeaderboard* service = Service()) fill(service, &out);
    return out.EndCollection();
}

KivValue* InitializeAdaptor(KivValue*, int32_t count) {
    ILeaderboard* service = Service();
    return MakeBoolValue(service != nullptr && service->Initialize(GetParamString(count, 0)));
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    if (ILeaderboard* service = Service()) service->Terminate();
    return Undefined();
}

KivValue* GetLeaderboards(KivValue*, int32_t) {
    return Strings([](ILeaderboard* s, ISetStringVector* out) { s->GetLeaderboards(out); });
}

KivValue* GetIndices(KivValue*, int32_t count) {
    const int32_t leaderboard = GetParamInt(count, 0);
    return Strings([&](ILeaderboard* s, ISetStringVector* out) { s->GetIndices(leaderboard, out); });
}

KivValue* GetVariations(KivValue*, int32_t count) {
    const int32_t leaderboard = GetParamInt(count, 0);
    const int32_t index = GetParamInt(count, 1);
    return Records([&](ILeaderboard* s, ISetDataCollectionVector* out) { s->GetVariations(leaderboard, index, out); });
}

KivValue* LoadLeaderboard(KivValue*, int32_t count) {
    if (ILeaderboard* service = Service())
        service->LoadLeaderboard(GetParamInt(count, 0), GetParamInt(count, 1), GetParamInt(count, 2));
    return Undefined();
}

KivValue* LoadFriendBlockList(KivValue*, int32_t count) {
    if (ILeaderboard* service = Service()) service->LoadFriendBlockList(GetParamInt(count, 0));
    return Undefined();
}

KivValue* GetFriendBlockList(KivValue*, int32_t) {
    ILeaderboard* service = Service();
    return KivValueFactory::CreateString(service != nullptr ? service->GetFriendBlockList() : "");
}

KivValue* ClearFriendBlockList(KivValue*, int32_t count) {
    if (ILeaderboard* service = Service()) service->ClearFriendBlockList(GetParamInt(count, 0));
    return Undefined();
}

KivValue* UsersOnlineCheck(KivValue*, int32_t count) {
    if (ILeaderboard* service = Service()) service->UsersOnlineCheck(GetParamString(count, 0));
    return Undefined();
}

KivValue* LoadCPLeaderboard(KivValue*, int32_t count) {
    if (ILeaderboard* service = Service()) service->LoadCPLeaderboard(GetParamString(count, 0));
    return Undefined();
}

KivValue* GetMetaData(KivValue*, int32_t) {
    return Records([](ILeaderboard* s, ISetDataCollectionVector* out) { s->GetMetaData(out); });
}

KivValue* GetRowCount(KivValue*, int32_t) {
    ILeaderboard* service = Service();
    return MakeIntValue(service != nullptr ? service->GetRowCount() : 0);
}

KivValue* GetCell(KivValue*, int32_t count) {
    ILeaderboard* service = Service();
    return MakeStringValue(ShownText(service != nullptr ? service->GetCell(GetParamInt(count, 0), GetParamInt(count, 1)) : ""));
}

KivValue* GetUserRow(KivValue*, int32_t) {
    return Strings([](ILeaderboard* s, ISetStringVector* out) { s->GetUserRow(out); });
}

KivValue* SortData(KivValue*, int32_t count) {
    if (ILeaderboard* service = Service()) service->SortData(GetParamInt(count, 0));
    return Undefined();
}

KivValue* IsFriendLeaderboard(KivValue*, int32_t) {
    ILeaderboard* service = Service();
    return MakeBoolValue(service != nullptr && service->IsFriendLeaderboard());
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"GetLeaderboards", GetLeaderboards},
    {"GetIndices", GetIndices},
    {"GetVariations", GetVariations},
    {"LoadLeaderboard", LoadLeaderboard},
    {"LoadFriendBlockList", LoadFriendBlockList},
    {"GetFriendBlockList", GetFriendBlockList},
    {"ClearFriendBlockList", ClearFriendBlockList},
    {"UsersOnlineCheck", UsersOnlineCheck},
    {"LoadCPLeaderboard", LoadCPLeaderboard},
    {"GetMetaData", GetMetaData},
    {"GetRowCount", GetRowCount},
    {"GetCell", GetCell},
    {"GetUserRow", GetUserRow},
    {"SortData", SortData},
    {"IsFriendLeaderboard", IsFriendLeaderboard},
};

}  // namespace

LeaderboardAdaptor::LeaderboardAdaptor() : BaseOnlineAdaptor(17) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

LeaderboardAdaptor::~LeaderboardAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void LeaderboardAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void LeaderboardAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pILeaderboard = static_cast<ILeaderboard*>(service);
}
