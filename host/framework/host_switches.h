// The host's assertion switch: on unless the options file turns it off. The
// host's heaps and debug strategies raise their checks only while it is on.
#pragma once

namespace Voro {

bool GetAssertionsEnabled();
void SetAssertionsEnabled(bool enabled);

}  // namespace Voro
