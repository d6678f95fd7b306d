// INetResource: what the net resource adaptor's script methods ask of the
// net resource service.
#pragma once

#include "quibinterface/common/adaptors/quib_service_base.h"

class IGetStringVector;

class INetResource : public QuibServiceBase {
  public:
    ~INetResource() override = default;

    virtual void Initialize() = 0;
    // Up to two URLs of one resource, the second a fall-back; the list is
    // only read during the call.
    virtual void LoadURL(IGetStringVector* urls) = 0;
};
