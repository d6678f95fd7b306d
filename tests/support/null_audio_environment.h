// Test binaries that start sound include this once: the sound layer's output
// goes to its null sink, never to the machine's sound device.
#pragma once

#include <gtest/gtest.h>

#include "platform/dsound/dsound.h"

namespace zqtest {

class NullAudio final : public ::testing::Environment {
 public:
  void SetUp() override {
    platform::dsound::DeviceOptions options;
    options.sink = platform::dsound::Sink::kNull;
    platform::dsound::Configure(options);
  }
};

// One registration per binary, however many files include this.
inline ::testing::Environment* const kNullAudio = ::testing::AddGlobalTestEnvironment(new NullAudio);

}  // namespace zqtest
