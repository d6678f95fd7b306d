// The network library's online-leagues handle as a counted SDK object: the
// manager, its league object and every request in flight hold it, so a
// request that outlives the manager can still cancel its completion.
#pragma once

#include "pellnet/onlineleaguesapi.h"
#include "quib/core/base/base.h"

namespace Quib {

class OnlineLeaguesApiHandle final : public Base {
  public:
    // Creates the library handle inside the default memory group; Get()
    // is null when that failed.
    explicit OnlineLeaguesApiHandle(LobbyApiRefT* lobby);
    ~OnlineLeaguesApiHandle() override;
    OnlineLeaguesApiRefT* Get() const { return m_pApi; }

  private:
    OnlineLeaguesApiRefT* m_pApi = nullptr;
};

}  // namespace Quib
