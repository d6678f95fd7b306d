// The script members of "QUIB_RostersAdaptor".
#include "quibinterface/extensions/rosters/rosters_adaptor.h"

#include "quibinterface/trell_api_helper/value_makers.h"

namespace {

// Looked up afresh on every call. Null means either no adaptor instance or an instance with no
// service, so one pointer test in each method covers both.
IRosters* Service() { return RostersAdaptor::s_pInstance != nullptr ? RostersAdaptor::s_pInstance->m_pService : nullptr; }

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    if (IRosters* rosters = Service()) rosters->Initialize();
    return KivExtObject::GetUndefinedValue();
}

KivValue* CheckRoster(KivValue*, int32_t count) {
    if (IRosters* rosters = Service()) rosters->CheckRoster(GetParamString(count, 0));
    return KivExtObject::GetUndefinedValue();
}

KivValue* DownloadRoster(KivValue*, int32_t) {
    if (IRosters* rosters = Service()) rosters->DownloadRoster();
    return KivExtObject::GetUndefinedValue();
}

KivValue* CancelDownloadRoster(KivValue*, int32_t) {
    if (IRosters* rosters = Service()) rosters->CancelDownloadRoster();
    return KivExtObject::GetUndefinedValue();
}

KivValue* GetLockerUser(KivValue*, int32_t count) {
    IRosters* rosters = Service();
    const char* user = rosters != nullptr ? rosters->GetLockerUser(GetParamString(count, 0)) : nullptr;
    // Undefined reaches the script for a missing service and for a null user alike, so the script
    // can't tell the two apart.
    return user != nullptr ? MakeStringValue(user) : KivExtObject::GetUndefinedValue();
}

// The six rows agree with kMemberCount, which the constructor hands to the base, so adding a row
// means raising that number too. TerminateAdaptor is the inherited one.
constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", RostersAdaptor::TerminateAdaptor},
    {"CheckRoster", CheckRoster},
    {"DownloadRoster", DownloadRoster},
    {"CancelDownloadRoster", CancelDownloadRoster},
    {"GetLockerUser", GetLockerUser},
};

}  // namespace

void RostersAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }
