// The gamecast of a networked match (a live broadcast of its state): the
// field records numbered stats and says when they may or must go out. The
// SDK's gamecast installs a link here while it has a manager; without one
// the field records nothing.
#pragma once

#include <cstdint>

namespace Voro {

class GamecastLink {
 public:
  virtual void ClearStats() = 0;
  virtual void RecordStat(uint32_t index, int32_t value) = 0;
  virtual void AllowBroadcast() = 0;
  virtual void ForceBroadcast() = 0;
  virtual ~GamecastLink() = default;
};

void SetGamecastLink(GamecastLink* link);
GamecastLink* GetGamecastLink();

}  // namespace Voro
