// The web-offer transfer operation.
#include "quib/weboffer/weboffer_http_strategy.h"

#include "quib/core/base/debug_report.h"

namespace Quib {

WebOfferHttpStrategy::WebOfferHttpStrategy(WebOfferRefT* offer, WebOfferObserver* callback)
    : m_pOffer(offer), m_pCallback(this, callback) {
    QUIB_CHECK_AS(offer != nullptr, "m_pOffer != NULL", "%s", kNullObjectMessage);
    QUIB_CHECK_AS(callback != nullptr, "m_pCallback != NULL", "%s", kNullObjectMessage);
    m_Debug.Print(1, "WebOfferHttpStrategy: Constructing webofferhttpstrategy");
}

WebOfferHttpStrategy::~WebOfferHttpStrategy() {
    m_Debug.Print(1, "WebOfferHttpStrategy: Destructing webofferhttpstrategy.");
}

bool WebOfferHttpStrategy::OperationProcess(Operation*) {
    if (m_pOffer == nullptr || m_pCallback == nullptr) return false;
    const int32_t result = WebOfferHttpComplete(m_pOffer);
    if (result == 0) return true;
    if (result < 0) {
        m_Debug.Print(1, "WebOfferConcrete: HTTP Operation FAILURE [%d]", result);
        m_pCallback->WebOfferHTTPFailed();
    } else {
        m_Debug.Print(1, "WebOfferConcrete: HTTP Operation SUCCESS [%d]", result);
        m_pCallback->WebOfferHTTPSucceeded();
    }
    return false;
}

void WebOfferHttpStrategy::OperationTimeout(Operation*) { m_Debug.Print(1, "WebOfferHttpStrategy: Operation Timed Out"); }

void WebOfferHttpStrategy::OperationCancel(Operation*) { m_Debug.Print(1, "WebOfferHttpStrategy: Operation Cancelled"); }

}  // namespace Quib
