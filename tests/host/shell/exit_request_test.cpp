// An exit the game requests through IVoro waits for its next ResumeQUIB,
// which then asks the game to exit instead of restoring the device, unless a
// match is running.
#include <gtest/gtest.h>

#include "host/media/soundtrack.h"
#include "host/shell/voro_interfaces.h"
#include "tests/quib/core/facade/facade_fixture.h"
#include "tests/support/quiet_zarn.h"

namespace {

class ExitRequestTest : public QuibTest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    facade = Create();
    voro = VORO_GetInterface();
    voro->Register(&zarn);
  }
  Quib::FacadeConcrete* facade = nullptr;
  IVoro* voro = nullptr;
  zqtest::QuietZarn zarn;
};

TEST_F(ExitRequestTest, TheNextResumeAsksTheGameToExit) {
  voro->RequestExit();
  EXPECT_TRUE(facade->GetIgnoreStateChanges());
  voro->ResumeQUIB();
  EXPECT_EQ(zarn.setStateCalls, 1);
  EXPECT_EQ(zarn.lastSetState, zarn::kStateExit);
  EXPECT_FALSE(facade->GetIgnoreStateChanges());
}

TEST_F(ExitRequestTest, DuringAMatchTheRequestIsDroppedAndForgotten) {
  zarn.state = zarn::kStateMatchRunning;
  voro->RequestExit();
  voro->ResumeQUIB();
  EXPECT_EQ(zarn.setStateCalls, 0);
  EXPECT_FALSE(facade->GetIgnoreStateChanges());
}

TEST_F(ExitRequestTest, ResumingRestartsTheSoundtrackEitherWay) {
  Voro::SoundTrack& track = Voro::SoundTrack::GetInstance();
  track.Pause();
  ASSERT_TRUE(track.IsStopped());
  voro->RequestExit();
  voro->ResumeQUIB();
  EXPECT_FALSE(track.IsStopped()) << "after an exit request";
  track.Pause();
  voro->ResumeQUIB();
  EXPECT_FALSE(track.IsStopped()) << "after a device reset";
  track.Pause();
}

}  // namespace
