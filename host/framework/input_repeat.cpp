/*
 * Forwards the mode to the installed sink; without one it is dropped, not remembered.
 */
#include "host/framework/input_repeat.h"

namespace Voro {
namespace {
RepeatModeSink gSink = nullptr;
}

void SetRepeatModeSink(RepeatModeSink sink) { gSink = sink; }
void SetInputRepeatMode(int32_t mode) {
  if (gSink != nullptr) gSink(mode);
}

}  // namespace Voro
