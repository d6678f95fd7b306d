#include "quibinterface/common/adaptors/general_adaptor.h"

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_general.h"
#include "quibinterface/trell_api_helper/value_makers.h"

GeneralAdaptor* GeneralAdaptor::s_pInstance = nullptr;

namespace {

IGeneral* Service() { return GeneralAdaptor::s_pInstance->m_pIGeneral; }

KivValue* Deprecated(const char* message) {
    ReportDeprecatedMethod(message);
    return KivExtObject::GetUndefinedValue();
}

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    return Deprecated("GeneralAdaptor.InitializeAdaptor() is no longer needed and has been deprecated.");
}
KivValue* TerminateAdaptor(KivValue*, int32_t) {
    return Deprecated("GeneralAdaptor.TerminateAdaptor() is no longer needed and has been deprecated.");
}
KivValue* SuspendAdaptors(KivValue*, int32_t) {
    return Deprecated("GeneralAdaptor.SuspendAdaptors() is no longer needed and has been deprecated.");
}
KivValue* UnsuspendAdaptors(KivValue*, int32_t) {
    return Deprecated("GeneralAdaptor.UnsuspendAdaptors() is no longer needed and has been deprecated.");
}

KivValue* GetServerConfigString(KivValue*, int32_t count) {
    GeneralAdaptor* self = GeneralAdaptor::s_pInstance;
    VyStringC key, fallback;
    self->m_Value.BeginCollection();
    if (Service() != nullptr)
        Service()->GetServerConfigString(GetParamAnyText(count, 0, key), GetParamAnyText(count, 1, fallback),
                                         &self->m_Value);
    return self->m_Value.EndCollection();
}

KivValue* GetServerConfigNumber(KivValue*, int32_t count) {
    GeneralAdaptor* self = GeneralAdaptor::s_pInstance;
    VyStringC key;
    self->m_Value.BeginCollection();
    if (Service() != nullptr)
        Service()->GetServerConfigNumber(GetParamAnyText(count, 0, key), GetParamInt(count, 1), &self->m_Value);
    return self->m_Value.EndCollection();
}

KivValue* ServerLocalizeText(KivValue*, int32_t count) {
    GeneralAdaptor* self = GeneralAdaptor::s_pInstance;
    VyStringC language;
    self->m_Texts.BeginCollection(GetParamValue(count, 0));
    if (Service() != nullptr)
        Service()->ServerLocalizeText(&self->m_Texts, GetParamAnyText(count, 1, language), GetParamInt(count, 2));
    return self->m_Texts.EndCollection();
}

KivValue* GetServerLocalizeTextResults(KivValue*, int32_t count) {
    GeneralAdaptor* self = GeneralAdaptor::s_pInstance;
    VyStringC text, fallback;
    self->m_Value.BeginCollection();
    if (Service() != nullptr)
        Service()->GetServerLocalizeTextResults(GetParamAnyText(count, 0, text), GetParamAnyText(count, 1, fallback),
                                                &self->m_Value);
    return self->m_Value.EndCollection();
}

KivValue* ClearServerLocalizeTextResults(KivValue*, int32_t) {
    if (Service() != nullptr) Service()->ClearServerLocalizeTextResults();
    return KivExtObject::GetUndefinedValue();
}

KivValue* GetLocalUserName(KivValue*, int32_t) {
    return MakeStringValue(Service() != nullptr ? Service()->GetLocalUserName() : "");
}

KivValue* IsSameUser(KivValue*, int32_t count) {
    return MakeBoolValue(Service() != nullptr && Service()->IsSameUser(GetParamString(count, 0), GetParamString(count, 1)));
}

KivValue* ShowPlayerReview(KivValue*, int32_t count) {
    if (Service() != nullptr) Service()->ShowPlayerReview(GetParamString(count, 0));
    return KivExtObject::GetUndefinedValue();
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"SuspendAdaptors", SuspendAdaptors},
    {"UnsuspendAdaptors", UnsuspendAdaptors},
    {"GetServerConfigString", GetServerConfigString},
    {"GetServerConfigNumber", GetServerConfigNumber},
    {"ServerLocalizeText", ServerLocalizeText},
    {"GetServerLocalizeTextResults", GetServerLocalizeTextResults},
    {"ClearServerLocalizeTextResults", ClearServerLocalizeTextResults},
    {"GetLocalUserName", GetLocalUserName},
    {"IsSameUser", IsSameUser},
    {"ShowPlayerReview", ShowPlayerReview},
};

}  // namespace

GeneralAdaptor::GeneralAdaptor() : BaseOnlineAdaptor(12) {
    AdaptorSingletonCreate(s_pInstance, this, kSingletonCreateMessageA);
    SetRegistrationModes(Quib::QUIB_STATE_DISCONNECTED, Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

GeneralAdaptor::~GeneralAdaptor() { AdaptorSingletonDestroy(s_pInstance, this, kSingletonDestroyMessageA); }

void GeneralAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void GeneralAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pIGeneral = static_cast<IGeneral*>(service);
}

void GeneralAdaptor::OnRegistered() {
    if (m_pIGeneral != nullptr) m_pIGeneral->Initialize();
}
