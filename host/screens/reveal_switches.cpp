#include "host/screens/reveal_switches.h"

namespace Voro {
namespace {
RevealSwitches gSwitches;
RevealHooks gHooks;
}  // namespace

RevealSwitches& GetRevealSwitches() { return gSwitches; }
void SetRevealHooks(const RevealHooks& hooks) { gHooks = hooks; }
const RevealHooks& GetRevealHooks() { return gHooks; }

}  // namespace Voro
