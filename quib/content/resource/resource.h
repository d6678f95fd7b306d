// A downloaded file named by its URL, as the resource manager's protocols
// create it. Pictures are decoded from it (ImageConcrete), and whoever keeps
// a counted pointer to it keeps its bytes alive.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class Resource : public Base {
  public:
    ~Resource() override = default;
    virtual const char* GetURL() = 0;
    // The data and its length; `requester` only names the caller in a log
    // line (null prints as empty).
    virtual void* GetData(const char* requester, uint32_t* size) = 0;
};

}  // namespace Quib
