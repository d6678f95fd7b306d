// The statistics book of online leagues: one user's league statistics as
// labelled rows of the server's "olstats" view, read through the network
// library's statistics-book client. Display rows come first; after the first
// row marked "~" come administrative rows that carry named parameters.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/extensions/onlineleagues/online_leagues_callback.h"

namespace Quib {

class Operation;

class OnlineLeaguesStatbook : public Base {
  public:
    ~OnlineLeaguesStatbook() override = default;
    virtual Operation* LoadUserStats(const char* userName, OnlineLeaguesCallback* callback) = 0;
    virtual uint32_t GetNumRows() = 0;
    virtual int32_t FindAdminRow(const char* name) = 0;
    virtual const char* GetRowName(uint32_t row) = 0;
    virtual const char* GetRowDescription(uint32_t row) = 0;
    virtual const char* GetRowValue(uint32_t row) = 0;
};

// The manager's statistics book (default memory strategy), or null.
OnlineLeaguesStatbook* NewOnlineLeaguesStatbook();

}  // namespace Quib
