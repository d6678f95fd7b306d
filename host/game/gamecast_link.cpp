/*
 * Holds one process-wide gamecast link, null until set and never deleted here.
 */
#include "host/game/gamecast_link.h"

namespace Voro {
namespace {
GamecastLink* gLink = nullptr;
}  // namespace

void SetGamecastLink(GamecastLink* link) { gLink = link; }
GamecastLink* GetGamecastLink() { return gLink; }

}  // namespace Voro
