#include "platform/input/kept_changes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Generated runs of presses and releases (repeats among them) between
// reads. Whatever the events, the reads end on the state they left; while no
// more changes wait than two taps' worth, every change shows, one a read;
// beyond that only whole taps are dropped.
TEST(KeptChanges, EveryChangeShowsOneAReadAndTheReadsEndOnTheLastState) {
  std::mt19937 random(73);
  for (int run = 0; run < 2000; ++run) {
    dinput::KeptChanges<2> kept;
    bool down = false, shown = false;
    int changes = 0, shownChanges = 0, waiting = 0;
    bool overflowed = false;
    std::string trace;
    const int reads = 1 + int(random() % 12);
    for (int read = 0; read < reads + 5; ++read) {
      const int events = read < reads ? int(random() % 5) : 0;
      for (int e = 0; e < events; ++e) {
        const bool press = random() % 3 != 0;  // repeats of a held key too
        trace += press ? 'd' : 'u';
        kept.Change(0, press);
        if (press != down) ++changes, ++waiting;
        down = press;
      }
      overflowed = overflowed || waiting > 4;
      const bool now = kept.Show(0, kept.Down(0));
      trace += now ? 'P' : '-';
      if (now != shown) ++shownChanges;
      shown = now;
      if (waiting > 0) --waiting;
      EXPECT_FALSE(kept.Show(1, false)) << "the other index stays untouched";
    }
    EXPECT_EQ(shown, down) << trace;
    EXPECT_EQ(kept.Down(0), down) << trace;
    if (!overflowed) {
      EXPECT_EQ(shownChanges, changes) << trace;
    }
    EXPECT_LE(shownChanges, changes) << trace;
    EXPECT_EQ((changes - shownChanges) % 2, 0) << trace << ": only whole taps are dropped";
  }
}

// A state from another source (SDL's own arrays) shows when no change waits,
// and an index out of range is ignored.
TEST(KeptChanges, OtherSourcesShowWhenNothingWaitsAndOutOfRangeIsIgnored) {
  dinput::KeptChanges<4> kept;
  EXPECT_TRUE(kept.Show(2, true));
  EXPECT_FALSE(kept.Show(2, false));
  kept.Change(9, true);
  EXPECT_FALSE(kept.Down(9));
  EXPECT_TRUE(kept.Show(9, true));
  kept.Change(3, true);
  kept.Change(3, false);
  EXPECT_TRUE(kept.Show(3, false)) << "the waiting press comes first";
  EXPECT_FALSE(kept.Show(3, true)) << "then its release";
  EXPECT_TRUE(kept.Show(3, true));
}

}  // namespace
