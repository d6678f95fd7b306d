// The host's product update strategy: tells whether a version text names
// the product that is running.
#pragma once

namespace Quib {

class ProductUpdateStrategy {
  public:
    virtual bool IsCurrentVersion(const char* version) = 0;
    virtual ~ProductUpdateStrategy() = default;
};

}  // namespace Quib
