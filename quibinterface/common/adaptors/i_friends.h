// IFriends: the messenger's friends as names.
#pragma once

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetStringVector;

class IFriends : public QuibServiceBase {
  public:
    virtual void Initialize() = 0;
    virtual void GetFriendsList(ISetStringVector* names) = 0;
};
