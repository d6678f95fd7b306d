/*
 * Lets scripts ask whether a ticker message is waiting and fetch the latest one as a vector of
 * collections. The service is initialised from OnRegistered, so it has to be set before
 * registration. The script functions need an existing adaptor instance but accept a null service.
 */
#include "quibinterface/common/adaptors/ticker_adaptor.h"

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_ticker.h"
#include "quibinterface/trell_api_helper/value_makers.h"

TickerAdaptor* TickerAdaptor::s_pInstance = nullptr;

namespace {

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    ReportDeprecatedMethod("TickerAdaptor.InitializeAdaptor() is no longer needed and has been deprecated.");
    return KivExtObject::GetUndefinedValue();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    ReportDeprecatedMethod("TickerAdaptor.TerminateAdaptor() is no longer needed and has been deprecated.");
    return KivExtObject::GetUndefinedValue();
}

KivValue* IsMessageAvailable(KivValue*, int32_t) {
    ITicker* ticker = TickerAdaptor::s_pInstance->m_pITicker;
    return MakeBoolValue(ticker != nullptr && ticker->IsMessageAvailable());
}

KivValue* GetLatestMessage(KivValue*, int32_t) {
    TickerAdaptor* self = TickerAdaptor::s_pInstance;
    self->m_Sections.BeginCollection();
    // Only the filling depends on the service. Without one, the script gets the result of an
    // unfilled vector, not undefined.
    if (self->m_pITicker != nullptr) self->m_pITicker->GetLatestMessage(&self->m_Sections);
    return self->m_Sections.EndCollection();
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"IsMessageAvailable", IsMessageAvailable},
    {"GetLatestMessage", GetLatestMessage},
};

}  // namespace

// The 4 matches the rows of kMethods, the two deprecated ones included.
TickerAdaptor::TickerAdaptor() : BaseOnlineAdaptor(4) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

TickerAdaptor::~TickerAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void TickerAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void TickerAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pITicker = static_cast<ITicker*>(service);
}

void TickerAdaptor::OnRegistered() {
    // Registration without a service is allowed. A service set after that is not initialised by
    // SetServiceInterface and waits for the next OnRegistered.
    if (m_pITicker != nullptr) m_pITicker->Initialize();
}
