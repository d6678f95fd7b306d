#include "quibinterface/common/adaptors/login_adaptor.h"

#include "kiv/script/value/kiv_object.h"
#include "quib/core/facade/facade.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_login.h"
#include "quibinterface/trell_api_helper/value_makers.h"

LoginAdaptor* LoginAdaptor::s_pInstance = nullptr;
LoginAdaptor::QuitOnlineHandler LoginAdaptor::s_pfnQuitOnline = nullptr;

namespace {

// The platform has one login slot.
constexpr int32_t kLoginSlotCount = 1;

ILogin* Service() { return LoginAdaptor::s_pInstance->m_pILogin; }

KivValue* Undefined() { return KivExtObject::GetUndefinedValue(); }

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    ReportDeprecatedMethod("LoginAdaptor.InitializeAdaptor() is no longer needed and has been deprecated.");
    return Undefined();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    ReportDeprecatedMethod("LoginAdaptor.TerminateAdaptor() is no longer needed and has been deprecated.");
    return Undefined();
}

KivValue* StartLogin(KivValue*, int32_t count) {
    if (ILogin* login = Service()) login->StartLogin(GetParamInt(count, 0));
    return Undefined();
}

KivValue* CancelLogin(KivValue*, int32_t) {
    if (ILogin* login = Service()) login->CancelLogin();
    return Undefined();
}

KivValue* StartSilentLogin(KivValue*, int32_t) {
    if (ILogin* login = Service()) login->StartSilentLogin();
    return Undefined();
}

KivValue* CancelSilentLogin(KivValue*, int32_t) {
    if (ILogin* login = Service()) login->CancelSilentLogin();
    return Undefined();
}

KivValue* IsLoggedIntoNetwork(KivValue*, int32_t count) {
    ILogin* login = Service();
    return MakeBoolValue(login != nullptr && login->IsLoggedIntoNetwork(GetParamInt(count, 0)));
}

KivValue* IsLoggedIntoVy(KivValue*, int32_t count) {
    ILogin* login = Service();
    return MakeBoolValue(login != nullptr && login->IsLoggedIntoVy(GetParamInt(count, 0)));
}

KivValue* IsAnyLoggedIntoVy(KivValue*, int32_t) {
    ILogin* login = Service();
    bool any = false;
    for (int32_t slot = 0; login != nullptr && slot < kLoginSlotCount && !any; ++slot) any = login->IsLoggedIntoVy(slot);
    return MakeBoolValue(any);
}

KivValue* IsAnyPassivelyLoggedIntoVy(KivValue*, int32_t) {
    ILogin* login = Service();
    bool any = false;
    for (int32_t slot = 0; login != nullptr && slot < kLoginSlotCount && !any; ++slot)
        any = login->IsPassivelyLoggedIntoVy(slot);
    return MakeBoolValue(any);
}

KivValue* SetShareInfo(KivValue*, int32_t count) {
    if (ILogin* login = Service())
        login->SetShareInfo(GetParamBool(count, 0), GetParamBool(count, 1), GetParamBool(count, 2));
    return Undefined();
}

KivValue* SetTOS(KivValue*, int32_t count) {
    if (ILogin* login = Service()) login->SetTOS(GetParamBool(count, 0));
    return Undefined();
}

KivValue* GetAlert(KivValue*, int32_t) {
    LoginAdaptor* self = LoginAdaptor::s_pInstance;
    self->m_SetDataCollection.BeginCollection();
    self->m_SetDataCollectionVector.BeginCollection();
    if (ILogin* login = Service()) login->GetAlert(&self->m_SetDataCollection, &self->m_SetDataCollectionVector);
    KivValue* buttons = self->m_SetDataCollectionVector.EndCollection();
    KivValue* alert = self->m_SetDataCollection.EndCollection();
    KivExtObject::SetVariable(alert, VyStringC("buttonList"), buttons);
    return alert;
}

KivValue* ProcessAlert(KivValue*, int32_t count) {
    if (ILogin* login = Service()) login->ProcessAlert(GetParamInt(count, 0));
    return Undefined();
}

KivValue* IsLoginInProgress(KivValue*, int32_t) {
    ILogin* login = Service();
    return MakeBoolValue(login != nullptr && login->IsLoginInProgress());
}

KivValue* ProductUpdateRespond(KivValue*, int32_t count) {
    if (ILogin* login = Service()) login->ProductUpdateRespond(GetParamBool(count, 0));
    return Undefined();
}

KivValue* GetKernovaAccountInfo(KivValue*, int32_t) {
    LoginAdaptor* self = LoginAdaptor::s_pInstance;
    self->m_SetDataCollection.BeginCollection();
    if (ILogin* login = Service()) login->GetKernovaAccountInfo(&self->m_SetDataCollection);
    return self->m_SetDataCollection.EndCollection();
}

KivValue* SetKernovaAccountInfo(KivValue*, int32_t count) {
    LoginAdaptor* self = LoginAdaptor::s_pInstance;
    self->m_GetDataCollection.BeginCollection(GetParamValue(count, 0));
    if (ILogin* login = Service()) login->SetKernovaAccountInfo(&self->m_GetDataCollection);
    self->m_GetDataCollection.EndCollection();
    return Undefined();
}

KivValue* KernovaPasswordRequest(KivValue*, int32_t count) {
    if (ILogin* login = Service()) login->KernovaPasswordRequest(GetParamString(count, 0));
    return Undefined();
}

KivValue* KernovaWelcomeContinue(KivValue*, int32_t) {
    if (ILogin* login = Service()) login->KernovaWelcomeContinue();
    return Undefined();
}

KivValue* LoginWebOfferContinue(KivValue*, int32_t) {
    if (ILogin* login = Service()) login->LoginWebOfferContinue();
    return Undefined();
}

KivValue* GetLoginUserName(KivValue*, int32_t count) {
    ILogin* login = Service();
    return MakeStringValue(login != nullptr ? login->GetLoginUserName(GetParamInt(count, 0)) : "");
}

KivValue* GetControllerId(KivValue*, int32_t) {
    ILogin* login = Service();
    return MakeIntValue(login != nullptr ? login->GetControllerId() : -2);
}

KivValue* QuitOnline(KivValue*, int32_t) {
    if (LoginAdaptor::s_pfnQuitOnline != nullptr) LoginAdaptor::s_pfnQuitOnline();
    return Undefined();
}

KivValue* IsCableDisconnect(KivValue*, int32_t) {
    Quib::Facade* facade = Quib::Facade::GetInstance();
    if (facade == nullptr) return MakeBoolValue(false);
    const bool ignoring = facade->GetIgnoreStateChanges();
    facade->SetIgnoreStateChanges(false);
    return MakeBoolValue(ignoring);
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"StartLogin", StartLogin},
    {"CancelLogin", CancelLogin},
    {"StartSilentLogin", StartSilentLogin},
    {"CancelSilentLogin", CancelSilentLogin},
    {"IsLoggedIntoNetwork", IsLoggedIntoNetwork},
    {"IsLoggedIntoVy", IsLoggedIntoVy},
    {"IsAnyLoggedIntoVy", IsAnyLoggedIntoVy},
    {"IsAnyPassivelyLoggedIntoVy", IsAnyPassivelyLoggedIntoVy},
    {"SetShareInfo", SetShareInfo},
    {"SetTOS", SetTOS},
    {"GetAlert", GetAlert},
    {"ProcessAlert", ProcessAlert},
    {"IsLoginInProgress", IsLoginInProgress},
    {"ProductUpdateRespond", ProductUpdateRespond},
    {"GetKernovaAccountInfo", GetKernovaAccountInfo},
    {"SetKernovaAccountInfo", SetKernovaAccountInfo},
    {"KernovaPasswordRequest", KernovaPasswordRequest},
    {"KernovaWelcomeContinue", KernovaWelcomeContinue},
    {"LoginWebOfferContinue", LoginWebOfferContinue},
    {"GetLoginUserName", GetLoginUserName},
    {"GetControllerId", GetControllerId},
    {"QuitOnline", QuitOnline},
    {"IsCableDisconnect", IsCableDisconnect},
};

}  // namespace

LoginAdaptor::LoginAdaptor() : BaseOnlineAdaptor(25) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationModes(Quib::QUIB_STATE_DISCONNECTED, Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

LoginAdaptor::~LoginAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void LoginAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void LoginAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pILogin = static_cast<ILogin*>(service);
}

void LoginAdaptor::OnRegistered() {
    if (m_pILogin != nullptr) m_pILogin->Initialize();
}
