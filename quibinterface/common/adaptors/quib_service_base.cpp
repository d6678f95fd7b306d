/*
 * Keeps a service's adaptor alive with one reference and a root count, taken in SetAdaptor and
 * given back in ClearAdaptor, and sends the service's events through it.
 */
#include "quibinterface/common/adaptors/quib_service_base.h"

#include "quibinterface/common/adaptors/base_online_adaptor.h"

QuibServiceBase::~QuibServiceBase() { QuibServiceBase::ClearAdaptor(); }

void QuibServiceBase::SetAdaptor(BaseOnlineAdaptor* adaptor) {
    m_iCallbackId = -1;
    // Setting the same adaptor again still resets the callback identifier above, but leaves the
    // reference and root counts alone.
    if (adaptor == m_pAdaptor) return;
    ClearAdaptor();
    m_pAdaptor = adaptor;
    if (adaptor != nullptr) {
        adaptor->AddRef();
        adaptor->setGCRoot(1);
    }
}

void QuibServiceBase::ClearAdaptor() {
    BaseOnlineAdaptor* adaptor = m_pAdaptor;
    if (adaptor == nullptr) return;
    m_pAdaptor = nullptr;
    adaptor->setGCRoot(0);
    adaptor->Release();
}

void QuibServiceBase::SetCallbackId(int32_t identifier) { m_iCallbackId = identifier; }

BaseOnlineAdaptor* QuibServiceBase::GetAdaptor() { return m_pAdaptor; }

void QuibServiceBase::SendEvent(const char* eventName, const char* parameter) {
    if (m_pAdaptor != nullptr) m_pAdaptor->SendEvent(eventName, parameter, -1);
}

void QuibServiceBase::SendEventWithCallbackId(const char* eventName, const char* parameter) {
    if (m_pAdaptor != nullptr) m_pAdaptor->SendEvent(eventName, parameter, m_iCallbackId);
}
