// What modules below the facade need of it at run time: the state, its
// observers and the server configuration. The facade installs itself here
// for its life; null before and after.
#pragma once

#include <cstdint>

#include "quib/core/state/quib_state.h"

namespace Quib {

class Dictionary;

class FacadeServices {
  public:
    virtual void AddStateObserver(QuibStateChangeObserver* observer) = 0;
    virtual void RemoveStateObserver(QuibStateChangeObserver* observer) = 0;
    virtual int32_t GetQuibState() = 0;
    // The collection of the server configuration dictionaries.
    virtual Dictionary* GetDictionaryCollection() = 0;

  protected:
    ~FacadeServices() = default;
};

void SetFacadeServices(FacadeServices* services);
FacadeServices* GetFacadeServices();

}  // namespace Quib
