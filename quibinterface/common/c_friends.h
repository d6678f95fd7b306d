// CFriends: the messenger's friends list as names, in list order.
#pragma once

#include "quibinterface/common/adaptors/i_friends.h"

class CFriends final : public IFriends {
  public:
    void Terminate() override {}
    void Initialize() override {}
    void GetFriendsList(ISetStringVector* names) override;
};
