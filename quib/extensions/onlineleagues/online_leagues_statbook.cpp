#include "quib/extensions/onlineleagues/online_leagues_statbook.h"

namespace Quib {

// The statistics-book client of the network library is not here yet.
OnlineLeaguesStatbook* NewOnlineLeaguesStatbook() { return nullptr; }

}  // namespace Quib
