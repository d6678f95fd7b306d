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

class Marketplace : public Module {
  public:
    ~Marketplace() override = default;
    virtual int32_t Query(int32_t first, int32_t second) = 0;
    virtual int32_t Request(int32_t first, int32_t second, int32_t third, int32_t fourth) = 0;
};

class MarketplaceNull final : public Marketplace {
  public:
    int32_t Query(int32_t, int32_t) override { return 0; }
    int32_t Request(int32_t, int32_t, int32_t, int32_t) override { return 0; }
};

}  // namespace Quib
