// ProductUpdateManagerConcrete: a module of the Connected-to-ISP group that
// tells whether the server offers another version of the product and starts
// the update as one SDK operation.
#pragma once

#include "quib/core/base/base.h"
#include "quib/core/operation/operation.h"

namespace Quib {

class ProductUpdateObserver;

class ProductUpdateManagerConcrete final : public Module {
  public:
    // True when the server's version text differs from the running one.
    bool IsUpdateRequired();
    // The update's operation (no time-out), or null.
    Operation* StartUpdate(ProductUpdateObserver* observer);
};

// The facade's product update manager, or null (reported) when the
// Connected-to-ISP group or the module is missing.
ProductUpdateManagerConcrete* GetProductUpdateManager();

void InstallProductUpdateModule();

}  // namespace Quib
