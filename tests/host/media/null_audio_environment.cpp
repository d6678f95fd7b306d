// The media tests play into the sound layer's null sink, never into the
// machine's sound device.
#include <gtest/gtest.h>

#include "platform/dsound/dsound.h"

namespace {

namespace ds = platform::dsound;

class NullAudio final : public ::testing::Environment {
 public:
  void SetUp() override {
    ds::DeviceOptions options;
    options.sink = ds::Sink::kNull;
    ds::Configure(options);
  }
};

[[maybe_unused]] ::testing::Environment* const kNullAudio = ::testing::AddGlobalTestEnvironment(new NullAudio);

}  // namespace
