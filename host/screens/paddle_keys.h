// The field screen's keys for the local player's paddle. Each frame of a
// running match the screen reads the arrow keys held on the library's
// keyboard and moves the paddle along its axis at the paddle's top speed:
// Up and Down for a paddle that runs along the field's y axis (Up towards
// larger y), Right and Left for one that runs along x (Right towards larger
// x). The move goes through LocalPlayer::SetPaddlePosition and stays inside
// the playing area, so it is the same on a local field, on a host's and on
// a networked client's, whose host steps the match and learns the paddle
// from the client's reports. Game thread only.
#pragma once

#include <cstdint>

#include "host/framework/process_manager.h"

namespace Voro {

class Field;

struct HeldArrows {
  bool up = false, down = false, left = false, right = false;
};

// The arrows held on the first keyboard now; none without a keyboard.
HeldArrows ReadHeldArrows();
// Moves the paddle of the field's first local player for `elapsedMs` of
// the held arrows; nothing unless the field runs.
void MovePaddleByArrows(Field* field, const HeldArrows& keys, uint32_t elapsedMs);

// The per-frame reader of one field screen's model: added to the screen's
// process handlers with the model, removed before the model goes.
class PaddleKeys final : public ProcessHandler {
 public:
  explicit PaddleKeys(Field* field);
  void Process() override;

 private:
  Field* m_pField;
  uint64_t m_LastMs;
};

}  // namespace Voro
