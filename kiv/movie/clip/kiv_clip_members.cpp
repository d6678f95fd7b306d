// What scripts see on a handle: clip properties, methods and event handlers.
#include "kiv/movie/clip/kiv_clip_members.h"

#include "kiv/movie/clip/kiv_cih.h"

KivValue* KivCIH::GetMember(const VyStringC& name) { return KivClipMembers::Get(this, name); }
bool KivCIH::SetMember(const VyStringC& name, KivValue* value) { return KivClipMembers::Set(this, name, value); }
