// The field screen's keys for the local player's paddle. Each frame of a
// running match the screen reads the arrow keys held on the library's
// keyboard and gives the paddle the held key's speed along its axis, its top
// speed: Up and Down for a paddle that runs along the field's y axis (Up
// towards larger y), Right and Left for one that runs along x (Right towards
// larger x); no key, no speed. The speed goes through
// LocalPlayer::SetPaddleVelocity, and the field's motion step moves the
// paddle as it moves the computer's, on a local field and on a networked
// match's host. A networked client steps no motion (its host does, and
// learns the paddle from the client's reports), so there the screen moves
// the paddle by that speed itself, through LocalPlayer::SetPaddlePosition.
// Either way the paddle stays inside the playing area. Game thread only.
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
// Gives the paddle of the field's first local player the held arrows'
// speed (none unless the field runs) and, on a field that steps no motion,
// moves it by that speed for `elapsedMs`.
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
