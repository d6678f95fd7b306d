#include "quibinterface/common/adaptors/log_adaptor.h"

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_log.h"

LogAdaptor* LogAdaptor::s_pInstance = nullptr;

namespace {

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    ReportDeprecatedMethod("LogAdaptor.InitializeAdaptor() is no longer needed and has been deprecated.");
    return KivExtObject::GetUndefinedValue();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    ReportDeprecatedMethod("LogAdaptor.TerminateAdaptor() is no longer needed and has been deprecated.");
    return KivExtObject::GetUndefinedValue();
}

KivValue* LogEvent(KivValue*, int32_t count) {
    LogAdaptor* self = LogAdaptor::s_pInstance;
    if (self->m_pILog != nullptr)
        self->m_pILog->LogEvent(GetParamString(count, 0), GetParamString(count, 1), GetParamString(count, 2));
    return KivExtObject::GetUndefinedValue();
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"LogEvent", LogEvent},
};

}  // namespace

LogAdaptor::LogAdaptor() : BaseOnlineAdaptor(3) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

LogAdaptor::~LogAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void LogAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void LogAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pILog = static_cast<ILog*>(service);
}
