#include "quibinterface/common/adaptors/invite_adaptor.h"

#include "kiv/script/natives/common/kiv_native_args.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_invite.h"
#include "quibinterface/trell_api_helper/value_makers.h"
#include "quibinterface/trell_api_helper/shown_text.h"

InviteAdaptor* InviteAdaptor::s_pInstance = nullptr;

namespace {

IInvite* Service() {
    InviteAdaptor* self = InviteAdaptor::s_pInstance;
    return self != nullptr ? self->m_pIInvite : nullptr;
}

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    ReportDeprecatedMethod("InviteAdaptor.InitializeAdaptor() is no longer needed and has been deprecated.");
    return KivNative::Undefined();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    ReportDeprecatedMethod("InviteAdaptor.TerminateAdaptor() is no longer needed and has been deprecated.");
    return KivNative::Undefined();
}

// A method without arguments or result.
template <void (IInvite::*Operation)()>
KivValue* Plain(KivValue*, int32_t) {
    if (IInvite* service = Service()) (service->*Operation)();
    return KivNative::Undefined();
}

KivValue* GetOldestInvitationSender(KivValue*, int32_t) {
    IInvite* service = Service();
    return service != nullptr ? MakeStringValue(ShownText(service->GetOldestInvitationSender())) : KivNative::Undefined();
}

KivValue* GetAcceptedControllerId(KivValue*, int32_t) {
    IInvite* service = Service();
    return service != nullptr ? MakeIntValue(service->GetAcceptedControllerId()) : KivNative::Undefined();
}

KivValue* GetAcceptedUserName(KivValue*, int32_t) {
    IInvite* service = Service();
    return service != nullptr ? MakeStringValue(ShownText(service->GetAcceptedUserName())) : KivNative::Undefined();
}

KivValue* IsUsingInvitationManager(KivValue*, int32_t) {
    IInvite* service = Service();
    return service != nullptr ? MakeBoolValue(service->IsUsingInvitationManager()) : KivNative::Undefined();
}

const AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"JoinGameSession", Plain<&IInvite::JoinGameSession>},
    {"CancelJoinGameSession", Plain<&IInvite::CancelJoinGameSession>},
    {"SetBusy", Plain<&IInvite::SetBusy>},
    {"SetAvailable", Plain<&IInvite::SetAvailable>},
    {"GetOldestInvitationSender", GetOldestInvitationSender},
    {"DeclineAndRevokeInvitations", Plain<&IInvite::DeclineAndRevokeInvitations>},
    {"GetAcceptedControllerId", GetAcceptedControllerId},
    {"GetAcceptedUserName", GetAcceptedUserName},
    {"IsUsingInvitationManager", IsUsingInvitationManager},
};
static_assert(sizeof kMethods / sizeof kMethods[0] == InviteAdaptor::kMethodCount);

}  // namespace

InviteAdaptor::InviteAdaptor() : BaseOnlineAdaptor(kMethodCount) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationModes(Quib::QUIB_STATE_DISCONNECTED, Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

InviteAdaptor::~InviteAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void InviteAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void InviteAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pIInvite = static_cast<IInvite*>(service);
}

void InviteAdaptor::ClearServiceInterface() {
    m_pIInvite = nullptr;
    BaseOnlineAdaptor::ClearServiceInterface();
}

void InviteAdaptor::OnRegistered() {
    if (m_pIInvite != nullptr) m_pIInvite->Initialize();
}
