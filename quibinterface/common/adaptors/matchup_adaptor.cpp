/*
 * Exposes a match-up service to scripts through a table of free functions, each of which looks up
 * the single adaptor instance, and through it the service, on every call. Arguments are read by
 * position with the GetParam helpers. Structured data passes through collection objects owned by
 * the adaptor: BeginCollection opens one, the service reads or fills it, and the result of
 * EndCollection goes back to the script. With no instance or no service, the functions answer
 * undefined, apart from the two setters, which answer an empty string.
 */
#include "quibinterface/common/adaptors/matchup_adaptor.h"

#include "kiv/script/natives/common/kiv_native_args.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_matchup.h"
#include "quibinterface/trell_api_helper/value_makers.h"

MatchupAdaptor* MatchupAdaptor::s_pInstance = nullptr;

namespace {

// A missing instance and an instance without a service both give nullptr. A non-null result
// therefore also proves that s_pInstance is set, which is why callers dereference it afterwards
// without another test.
IMatchup* Service() {
    MatchupAdaptor* self = MatchupAdaptor::s_pInstance;
    return self != nullptr ? self->m_pIMatchup : nullptr;
}

// The text methods of one string argument.
template <void (IMatchup::*Call)(const char*)>
KivValue* WithText(KivValue*, int32_t count) {
    // The service method is a template argument, so each table row gets a plain function of its
    // own with the signature the table needs: Kick and Mute share this body but are two separate
    // functions.
    if (IMatchup* service = Service()) (service->*Call)(GetParamString(count, 0));
    return KivNative::Undefined();
}

template <void (IMatchup::*Call)()>
KivValue* WithNothing(KivValue*, int32_t) {
    if (IMatchup* service = Service()) (service->*Call)();
    return KivNative::Undefined();
}

template <void (IMatchup::*Call)(int32_t)>
KivValue* WithInt(KivValue*, int32_t count) {
    if (IMatchup* service = Service()) (service->*Call)(GetParamInt(count, 0));
    return KivNative::Undefined();
}

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    MatchupAdaptor* self = MatchupAdaptor::s_pInstance;
    if (self == nullptr) return KivNative::Undefined();
    // The cast is unchecked, so the service held by the base must really be an IMatchup. A null
    // pointer stays null through static_cast, and Initialize is then skipped.
    self->m_pIMatchup = static_cast<IMatchup*>(self->GetServiceInterface());
    if (self->m_pIMatchup != nullptr) self->m_pIMatchup->Initialize();
    return KivNative::Undefined();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    // This function leaves m_pIMatchup as it is, so script calls made after it still reach the
    // service for as long as the pointer stays set.
    if (IMatchup* service = Service()) service->Terminate();
    return KivNative::Undefined();
}

KivValue* GetNumberOfSearchResults(KivValue*, int32_t) {
    IMatchup* service = Service();
    // Undefined rather than 0 without a service, so a script can tell that case from a search that
    // found nothing.
    return service != nullptr ? MakeIntValue(service->GetNumberOfSearchResults()) : KivNative::Undefined();
}

KivValue* GetJoinedResult(KivValue*, int32_t) {
    IMatchup* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    // GetSearchResult fills this same vector, so one collection has to be ended before the other
    // function begins its own.
    CSetStringVector& out = MatchupAdaptor::s_pInstance->m_StringVector;
    out.BeginCollection();
    service->GetJoinedResult(&out);
    return out.EndCollection();
}

KivValue* GetSearchResult(KivValue*, int32_t count) {
    IMatchup* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    CSetStringVector& out = MatchupAdaptor::s_pInstance->m_StringVector;
    out.BeginCollection();
    // The index goes to the service just as the script gave it, with no range test on the way.
    service->GetSearchResult(GetParamInt(count, 0), &out);
    return out.EndCollection();
}

KivValue* GetMatchPopulations(KivValue*, int32_t count) {
    IMatchup* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    CSetDataCollection& out = MatchupAdaptor::s_pInstance->m_Object;
    out.BeginCollection();
    service->GetMatchPopulations(GetParamInt(count, 0), &out);
    return out.EndCollection();
}

KivValue* IsRowEnabled(KivValue*, int32_t count) {
    IMatchup* service = Service();
    return service != nullptr ? MakeBoolValue(service->IsRowEnabled(GetParamInt(count, 0))) : KivNative::Undefined();
}

KivValue* OptiMatch(KivValue*, int32_t count) {
    if (IMatchup* service = Service()) service->OptiMatch(GetParamInt(count, 0), GetParamInt(count, 1));
    return KivNative::Undefined();
}

// Both setters answer "" whatever the service does.
KivValue* SetMatchupValue(KivValue*, int32_t count) {
    IMatchup* service = Service();
    if (service == nullptr) return MakeEmptyStringValue();
    CGetDataValue& value = MatchupAdaptor::s_pInstance->m_GetValue;
    // Argument 0 is the integer key and argument 1 the value. The value is wrapped before the
    // service call because the service reads it through the collection, not from the argument
    // itself.
    value.BeginCollection(GetParamValue(count, 1));
    service->SetMatchupValue(GetParamInt(count, 0), &value);
    return value.EndCollection();
}

KivValue* SetCustomValue(KivValue*, int32_t count) {
    IMatchup* service = Service();
    if (service == nullptr) return MakeEmptyStringValue();
    CGetDataValue& value = MatchupAdaptor::s_pInstance->m_GetValue;
    value.BeginCollection(GetParamValue(count, 1));
    // Here the key is a string, but the value travels through the same m_GetValue that
    // SetMatchupValue uses.
    service->SetCustomValue(GetParamString(count, 0), &value);
    return value.EndCollection();
}

KivValue* GetCustomValue(KivValue*, int32_t count) {
    IMatchup* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    // The member names take the service's side: it sets data into m_SetValue here, and gets data
    // from m_GetValue in the setters.
    CSetDataValue& out = MatchupAdaptor::s_pInstance->m_SetValue;
    out.BeginCollection();
    service->GetCustomValue(GetParamString(count, 0), &out);
    return out.EndCollection();
}

KivValue* JoinSession(KivValue*, int32_t count) {
    if (IMatchup* service = Service()) service->JoinSession(GetParamInt(count, 0), GetParamString(count, 1));
    return KivNative::Undefined();
}

KivValue* IsMuted(KivValue*, int32_t count) {
    IMatchup* service = Service();
    return service != nullptr ? MakeBoolValue(service->IsMuted(GetParamString(count, 0))) : KivNative::Undefined();
}

const AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"CreateSession", WithText<&IMatchup::CreateSession>},
    {"GetNumberOfSearchResults", GetNumberOfSearchResults},
    {"GetJoinedResult", GetJoinedResult},
    {"GetSearchResult", GetSearchResult},
    {"GetMatchPopulations", GetMatchPopulations},
    {"IsRowEnabled", IsRowEnabled},
    {"Sort", WithInt<&IMatchup::Sort>},
    {"CancelMatchupOperation", WithNothing<&IMatchup::CancelMatchupOperation>},
    {"QuickMatch", WithNothing<&IMatchup::QuickMatch>},
    {"OptiMatch", OptiMatch},
    {"SetMatchupValue", SetMatchupValue},
    {"ClearMatchupValues", WithNothing<&IMatchup::ClearMatchupValues>},
    {"JoinSession", JoinSession},
    {"JoinUsersSession", WithText<&IMatchup::JoinUsersSession>},
    {"Kick", WithText<&IMatchup::Kick>},
    {"Mute", WithText<&IMatchup::Mute>},
    {"Unmute", WithText<&IMatchup::Unmute>},
    {"IsMuted", IsMuted},
    {"SetCustomValue", SetCustomValue},
    {"GetCustomValue", GetCustomValue},
};
// Ties the table to the count given to the base constructor: a 23rd row without raising
// kMethodCount from 22 stops the build.
static_assert(sizeof kMethods / sizeof kMethods[0] == MatchupAdaptor::kMethodCount);

}  // namespace

MatchupAdaptor::MatchupAdaptor() : BaseOnlineAdaptor(kMethodCount) {
    AdaptorSingletonCreate(s_pInstance, this, kSingletonCreateMessageA);
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

MatchupAdaptor::~MatchupAdaptor() { AdaptorSingletonDestroy(s_pInstance, this, kSingletonDestroyMessageA); }

void MatchupAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void MatchupAdaptor::SetServiceInterface(QuibServiceBase* service) {
    // The base stores the service first, and InitializeAdaptor later fetches it from there. The
    // typed copy below saves the other functions that step.
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pIMatchup = static_cast<IMatchup*>(service);
}

void MatchupAdaptor::ClearServiceInterface() {
    // The typed pointer is dropped before the base lets go, so a script function that runs during
    // the base call finds no service.
    m_pIMatchup = nullptr;
    BaseOnlineAdaptor::ClearServiceInterface();
}
