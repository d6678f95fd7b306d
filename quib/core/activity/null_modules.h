// The front-end utility and the marketplace: module interfaces whose
// implementations on this platform answer nothing.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class DashBoardUtil : public Base {
  public:
    ~DashBoardUtil() override = default;
    virtual double GetValue() = 0;
    virtual int32_t Perform(int32_t first, int32_t second) = 0;
};

class DashBoardUtilNull final : public DashBoardUtil {
  public:
    double GetValue() override { return 0.0; }
    int32_t Perform(int32_t, int32_t) override { return 0; }
};

// What a marketplace information request tells its caller.
class MarketplaceObserver {
  public:
    virtual void MarketplaceInfoSuccess() = 0;
    virtual void MarketplaceInfoFailure() = 0;

  protected:
    ~MarketplaceObserver() = default;
};

class Marketplace : public Module {
  public:
    ~Marketplace() override = default;
    // Asks for the marketplace's information of a user (its login slot's
    // index); the observer hears the outcome.
    virtual int32_t RequestInfo(MarketplaceObserver* observer, int32_t userIndex) = 0;
    virtual int32_t Request(int32_t first, int32_t second, int32_t third, int32_t fourth) = 0;
};

// This platform has no marketplace: every request answers 0 and nobody is
// ever told anything.
class MarketplaceNull final : public Marketplace {
  public:
    int32_t RequestInfo(MarketplaceObserver*, int32_t) override { return 0; }
    int32_t Request(int32_t, int32_t, int32_t, int32_t) override { return 0; }
};

}  // namespace Quib
