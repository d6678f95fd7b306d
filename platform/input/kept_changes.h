// Buttons and keys whose changes wait between two reads. A program reads its
// devices once a frame, while SDL's events arrive in between: a press and
// its release inside one frame would cancel out. Here each change a read has
// not shown yet waits, so such a tap shows as a press at one read and a
// release at the next. Beyond two taps' worth waiting, whole taps are dropped
// (a press and its release together), so what is shown still ends on the
// state the events left. Not thread-safe: SDL's event watch and the reads run
// on the thread that pumps SDL's events.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dinput {

template <size_t N>
class KeptChanges {
 public:
  // A press (`down`) or release of `index` as an event tells it; a repeat of
  // the state it has changes nothing.
  void Change(size_t index, bool down) {
    if (index >= N || mDown[index] == down) return;
    mDown[index] = down;
    uint8_t& waiting = mWaiting[index];
    waiting = waiting < kMostWaiting ? waiting + 1 : waiting - 1;
  }
  // The state the events left.
  bool Down(size_t index) const { return index < N && mDown[index]; }
  // What a read shows of `index`: the next change waiting, else `now` (the
  // state from all sources, these events among them).
  bool Show(size_t index, bool now) {
    if (index >= N) return now;
    if (mWaiting[index] > 0) {
      --mWaiting[index];
      mShown[index] = !mShown[index];
    } else {
      mShown[index] = now;
    }
    return mShown[index];
  }

 private:
  // Two taps: a press and a release each.
  static constexpr uint8_t kMostWaiting = 4;
  bool mDown[N] = {};
  bool mShown[N] = {};
  uint8_t mWaiting[N] = {};  // changes of mDown that no read has shown
};

}  // namespace dinput
