// The rosters service as the adaptor sees it.
#pragma once

#include "quibinterface/common/adaptors/quib_service_base.h"

class IRosters : public QuibServiceBase {
  public:
    virtual void Initialize() = 0;
    virtual void CheckRoster(const char* suffix) = 0;
    virtual void DownloadRoster() = 0;
    virtual void CancelDownloadRoster() = 0;
    // The roster locker's persona, or null.
    virtual const char* GetLockerUser(const char* suffix) = 0;
};
