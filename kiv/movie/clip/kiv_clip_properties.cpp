// Clip properties: reading and assigning placement, timeline and names.
#include <cmath>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_members.h"

namespace KivClipMembers {
KivValue* Get(KivCIH*, const VyStringC&) { return nullptr; }
bool Set(KivCIH*, const VyStringC&, KivValue*) { return false; }
void ReleaseMethodCache() {}
}  // namespace KivClipMembers
