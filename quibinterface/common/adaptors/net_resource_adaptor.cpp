/*
 * Lets scripts start and stop a resource service and hand it a list of URLs to load. The functions
 * take the adaptor from s_pInstance without a null test, so an instance must exist whenever one of
 * them runs. A null service is allowed: it is reported on termination and skipped elsewhere.
 */
#include "quibinterface/common/adaptors/net_resource_adaptor.h"

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_net_resource.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"

NetResourceAdaptor* NetResourceAdaptor::s_pInstance = nullptr;

namespace {

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    NetResourceAdaptor* self = NetResourceAdaptor::s_pInstance;
    self->m_pINetResource = static_cast<INetResource*>(self->GetServiceInterface());
    if (self->m_pINetResource != nullptr) self->m_pINetResource->Initialize();
    return KivExtObject::GetUndefinedValue();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    NetResourceAdaptor* self = NetResourceAdaptor::s_pInstance;
    // The result of the check also decides the call, so a missing service leads to the report and
    // not to a null dereference.
    if (QUIB_CHECK_AS(self->m_pINetResource != NULL, "s_pInstance->m_pINetResource != NULL",
                      "Attempt to terminate INetResource when it isn't active.")) {
        self->m_pINetResource->Terminate();
    }
    return KivExtObject::GetUndefinedValue();
}

KivValue* LoadURL(KivValue*, int32_t count) {
    NetResourceAdaptor* self = NetResourceAdaptor::s_pInstance;
    // Made for this call only: the service must not keep it.
    CGetStringVector urls;
    urls.BeginCollection(GetParamValue(count, 0));
    // Only the load depends on the service. Begin and End run either way, which keeps the pair
    // balanced.
    if (self->m_pINetResource != nullptr) self->m_pINetResource->LoadURL(&urls);
    urls.EndCollection();
    return KivExtObject::GetUndefinedValue();
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"LoadURL", LoadURL},
};

}  // namespace

// The 3 is the number of rows in kMethods and has to change with it.
NetResourceAdaptor::NetResourceAdaptor() : BaseOnlineAdaptor(3) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

NetResourceAdaptor::~NetResourceAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void NetResourceAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void NetResourceAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pINetResource = static_cast<INetResource*>(service);
}
