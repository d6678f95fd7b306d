/*
 * Keeps one process-wide flag, true until set, with no locking around it.
 */
#include "host/framework/host_switches.h"

namespace Voro {
namespace {
bool gAssertionsEnabled = true;
}

bool GetAssertionsEnabled() { return gAssertionsEnabled; }
void SetAssertionsEnabled(bool enabled) { gAssertionsEnabled = enabled; }

}  // namespace Voro
