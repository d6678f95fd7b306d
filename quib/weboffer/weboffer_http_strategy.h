// The transfer of an 'http' screen as an SDK operation: polls the library
// every frame and tells the module's observer how it ended.
#pragma once

#include "pellnet/webofferapi.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/weboffer/weboffer.h"

namespace Quib {

class WebOfferHttpStrategy : public NetworkOperationStrategy {
  public:
    WebOfferHttpStrategy(WebOfferRefT* offer, WebOfferObserver* callback);
    ~WebOfferHttpStrategy() override;

    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

  private:
    DebugClient m_Debug{"WebOfferModule"};
    WebOfferRefT* m_pOffer;
    OperationTargetLink<WebOfferObserver> m_pCallback{this, nullptr};
};

}  // namespace Quib
