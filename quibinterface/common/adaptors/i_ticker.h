// ITicker: what the ticker adaptor asks of the ticker service. The scripts
// poll: IsMessageAvailable, then GetLatestMessage.
#pragma once

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetDataCollectionVector;

class ITicker : public QuibServiceBase {
  public:
    ~ITicker() override = default;

    virtual void Initialize() = 0;
    virtual bool IsMessageAvailable() = 0;
    // One entry per section of the oldest message, which leaves the ticker.
    virtual void GetLatestMessage(ISetDataCollectionVector* out) = 0;
};
