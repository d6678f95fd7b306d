// How scripts name things: paths ("a.b.c", "/a/b:c", "_root.x"), the
// with-object, the running function's scope chain, targets and target
// paths, and variables loaded from the host.
#pragma once

#include <cstdint>

#include "kiv/script/string/vy_string.h"

class KivValue;

struct KivResolvedPath {
    KivValue* target = nullptr;  // null: the path names nothing
    VyStringC member;
    bool absolute = false;    // began with "/"
    bool objectPart = false;  // some segment was looked up as an object
};

namespace KivPaths {

// Segments and member names are cut at this many characters.
constexpr int32_t kMaxSegment = 255;

// A name without path characters (".", "/", ":", "$", "-" and everything
// below "0"): with no with-object it names a member of `this` directly.
bool IsPlainName(const VyStringC& name);
void ResolvePath(KivValue* thisValue, KivValue* with, const VyStringC& path, KivResolvedPath& out);
// A clip or any value with a member table is its own target; a string names
// one by path from `thisValue`. Null when none is found.
KivValue* ResolveTarget(KivValue* thisValue, KivValue* with, KivValue* value);
// "_level0.a.b" (dotted) or "/a/b"; an unnamed clip is named
// "instance<depth>" on the way.
void GetTargetPath(KivValue* clip, bool dotted, VyStringC& out);
// Asks the host for "name=value&..." text and assigns each pair in `target`.
void LoadVariables(KivValue* target, KivValue* with, const char* url);

}  // namespace KivPaths
