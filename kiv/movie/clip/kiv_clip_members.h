// The script members of handles: movie-clip properties (units and clamps),
// the clip methods, event-handler assignment and the global functions
// reachable through a clip. A null answer from Get means "not a special
// member" (the interpreter then reads the member table); Set answers
// whether the assignment was consumed.
#pragma once

class KivCIH;
class KivValue;
class VyStringC;

namespace KivClipMembers {

KivValue* Get(KivCIH* clip, const VyStringC& name);
bool Set(KivCIH* clip, const VyStringC& name, KivValue* value);
// Releases the method function objects (runtime shut-down).
void ReleaseMethodCache();

}  // namespace KivClipMembers
