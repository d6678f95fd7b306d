/*
 * Turns the names scripts use into values, and clips back into names. ResolvePath splits a path
 * into a target object and a final member name without looking that member up; ResolveTarget does
 * the last lookup and accepts only something that can itself be a target. GetTargetPath goes the
 * other way, climbing the display-list parents, and may name clips as it does so. LoadVariables
 * decodes the host's text and passes each pair to the interpreter for assignment. The hooks are
 * fetched on each call and tested for null before use.
 */
#include "kiv/script/interp/kiv_variables.h"

#include <cstdio>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/function/kiv_clip_hooks.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

bool IsHandle(const KivValue* value) { return value != nullptr && value->isCIH(true); }

// Gives kOther for null, for a value that is no clip handle, and when the hook is not set, so
// callers need no tests of their own.
KivClipKind KindOf(KivValue* value) {
    const KivClipHooks& hooks = KivGetClipHooks();
    return hooks.kindOf != nullptr && IsHandle(value) ? hooks.kindOf(value) : KivClipKind::kOther;
}

// A member of `object` as a path segment names it (null: nothing).
KivValue* Segment(KivValue* object, const char* text, KivValue* with) {
    if (object == nullptr) return nullptr;
    return KivValue::LookupMember(object, VyStringC(text), with);
}

// At most `limit` characters of `text`.
VyStringC Cut(const char* text, int32_t limit) {
    char buffer[KivPaths::kMaxSegment + 1];
    const size_t length = strnlen(text, static_cast<size_t>(limit));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return VyStringC(buffer);
}

}  // namespace

namespace KivPaths {

bool IsPlainName(const VyStringC& name) {
    const char* text = name.c_str();
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        // The unsigned cast matters: as signed chars, bytes from 0x80 up would be negative and
        // fail the "below '0'" test.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < '0' || c == ':') return false;
    }
    return true;
}

// `out` is reset first, so each early return leaves a null target, which callers read as "names
// nothing". For "a.b.c" the loop looks up "a", then "b" in it, and ends with the value of "a.b" as
// target and "c" as member.
void ResolvePath(KivValue* thisValue, KivValue* with, const VyStringC& path, KivResolvedPath& out) {
    out = KivResolvedPath{};
    // With a with-object present even a plain name must take the long way, since the target is
    // then the with-object and not `this`.
    if (with == nullptr && IsPlainName(path)) {
        out.target = thisValue;
        out.member = path;
        return;
    }
    const char* text = path.c_str();
    const int32_t length = path.GetLength();
    int32_t i = 0;
    KivValue* current = thisValue;
    // Only a leading "/" is special. Later ones stay in the segment, so "/a/b:c" looks up "a/b" in
    // one piece and leaves "c" as the member.
    if (length > 0 && text[0] == '/') {
        const KivClipHooks& hooks = KivGetClipHooks();
        current = hooks.simulationRoot != nullptr ? hooks.simulationRoot() : nullptr;
        out.absolute = true;
        i = 1;
    }
    char segment[kMaxSegment + 1];
    int32_t used = 0;
    bool firstSegment = true;
    bool passedDot = false;
    // Characters past the limit are dropped silently, which keeps the last place in the buffer
    // free for the terminator.
    auto add = [&segment, &used](char c) {
        if (used < kMaxSegment) segment[used++] = c;
    };
    for (; i < length; ++i) {
        const char c = text[i];
        // Two dots are kept as text, not taken as separators, so "../x" reaches the lookup or the
        // member name whole.
        if (c == '.' && i + 1 < length && text[i + 1] == '.') {
            add('.');
            add('.');
            ++i;
            continue;
        }
        if (c == '.') {
            if (i + 1 == length) return;  // a path ending in "." names nothing
            segment[used] = '\0';
            // The with-object is offered to the first lookup only; later segments are members of
            // what was already found.
            current = Segment(current, segment, firstSegment ? with : nullptr);
            if (current == nullptr) return;
            out.objectPart = true;
            firstSegment = false;
            passedDot = true;
            used = 0;
            continue;
        }
        if (c == ':') {
            segment[used] = '\0';
            KivValue* found = Segment(current, segment, firstSegment ? with : nullptr);
            used = 0;
            if (found != nullptr) {
                out.target = found;
                out.objectPart = true;
                // All that follows the colon becomes the member, unsplit: "a:b.c" gives the target
                // "a" and the member "b.c".
                out.member = Cut(text + i + 1, kMaxSegment);
                return;
            }
            // A failed lookup before a colon does not end the walk. The segment is discarded and
            // `current` stays, so if "a" is not found, "a:x" goes on as plain "x".
            continue;
        }
        add(c);
    }
    segment[used] = '\0';
    // Until a dot has been passed, the with-object takes the place of `current`, even after a
    // leading "/". With one present, "x" targets it, while "a.x" targets the value of "a".
    out.target = with != nullptr && !passedDot ? with : current;
    out.member = VyStringC(segment);
}

KivValue* ResolveTarget(KivValue* thisValue, KivValue* with, KivValue* value) {
    if (value == nullptr) return nullptr;
    if (IsHandle(value) || value->ContainsNativeHashVirtual()) return value;
    if (!value->isString()) {
        KIV_ASSERT_AS(false, "NOT_REACHED");
        return nullptr;
    }
    VyStringC text;
    value->toString(text);
    // An empty string stands for `this`, before any with-object is considered.
    if (text.GetLength() == 0) return thisValue;
    KivResolvedPath path;
    ResolvePath(thisValue, with, text, path);
    if (path.target == nullptr) return nullptr;
    // A path such as "/" leaves no member, so the target itself is the answer.
    if (path.member.GetLength() == 0) return path.target;
    KivValue* found = KivValue::LookupMember(path.target, path.member);
    // A path that leads to a number or plain string gives null, not that value.
    return found != nullptr && (IsHandle(found) || found->ContainsNativeHashVirtual()) ? found : nullptr;
}

namespace {

// Recurses to the parent before adding its own name, so the text comes out outermost first.
void AppendPath(KivValue* clip, bool dotted, VyTextBuilder& out, int32_t depth) {
    const KivClipHooks& hooks = KivGetClipHooks();
    const KivMovieHooks& movie = KivGetMovieHooks();
    const KivClipKind kind = KindOf(clip);
    KIV_ASSERT_AS(kind == KivClipKind::kSprite || kind == KivClipKind::kButton || kind == KivClipKind::kLevelRoot ||
                      kind == KivClipKind::kLevel || kind == KivClipKind::kDynamicText,
                  "pCIH->IsSprite() || pCIH->IsButton() || pCIH->IsLevelRoot() || pCIH->IsDynamicText()");
    KivValue* parent = movie.displayListParent != nullptr ? movie.displayListParent(clip) : nullptr;
    const int32_t clipDepth = hooks.depthOf != nullptr ? hooks.depthOf(clip) : 0;
    char number[32];
    // The depth limit bounds the recursion; a clip reached at 256 is written as if it had no
    // parent.
    if (parent != nullptr && depth < 256) {
        AppendPath(parent, dotted, out, depth + 1);
        VyStringC name;
        if (hooks.instanceName != nullptr) hooks.instanceName(clip, name);
        if (name.GetLength() == 0) {
            std::snprintf(number, sizeof number, "instance%ld", static_cast<long>(clipDepth));
            name = VyStringC(number);
            // The made-up name is stored in the clip and in the parent's member table, so the path
            // written out can be looked up later.
            if (hooks.setInstanceName != nullptr) hooks.setInstanceName(clip, name);
            if (KivNativeHash* hash = parent->GetNativeHashVirtual()) hash->Set(name, clip);
        }
        out.Add(dotted ? "." : "/").Add(name);
        return;
    }
    // A root at depth 0 adds nothing in slash form, giving "/a/b", while one at depth 1 gives
    // "_level1/a/b". The dotted form names the level in both cases.
    if (dotted || clipDepth != 0) {
        std::snprintf(number, sizeof number, "_level%d", static_cast<int>(clipDepth));
        out.Add(number);
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "a+b%21" becomes "a b!", as 2 * 16 + 1 is 33. A "%" without two hex digits after it within
// `length` is kept as it stands, so "50%" is unchanged.
VyStringC Unescape(const char* text, int32_t length) {
    VyStringC out("");
    char buffer[2] = {0, 0};
    for (int32_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            const int high = i + 1 < length ? HexDigit(text[i + 1]) : -1;
            const int low = i + 2 < length ? HexDigit(text[i + 2]) : -1;
            if (high >= 0 && low >= 0) {
                c = static_cast<char>(high * 16 + low);
                i += 2;
            }
        }
        buffer[0] = c;
        out += buffer;
    }
    return out;
}

}  // namespace

void GetTargetPath(KivValue* clip, bool dotted, VyStringC& out) {
    out = VyStringC("");
    if (clip == nullptr) return;
    // A path past the string's maximum is refused whole: the empty text.
    VyTextBuilder path;
    AppendPath(clip, dotted, path, 0);
    if (path.Refused()) return;
    out = path.Text();
    // Only a root at depth 0 leaves the slash form empty, and it is written as "/".
    if (!dotted && out.GetLength() == 0) out = VyStringC("/");
    KIV_ASSERT_AS(!dotted || out.GetLength() != 0, "sBuf.Size() != 0");
}

void LoadVariables(KivValue* target, KivValue* with, const char* url) {
    const KivUserFunctions& host = gKivFuncs;
    KivValue* loaded = nullptr;
    if (url != nullptr) {
        if (host.pfnLoadVariables != nullptr) loaded = host.pfnLoadVariables(url);
    } else {
        KIV_ASSERT_AS(host.pfnLoadVariablesNULL != nullptr, "gKivFuncs.pfnLoadVariablesNULL");
        if (host.pfnLoadVariablesNULL != nullptr) loaded = host.pfnLoadVariablesNULL();
    }
    if (loaded == nullptr) return;
    // Holds the text value through the assignments; the loop's early exit still reaches the
    // matching Release.
    loaded->AddRef();
    VyStringC text;
    loaded->toString(text);
    const char* at = text.c_str();
    const char* end = at + text.GetLength();
    while (at < end) {
        const char* amp = static_cast<const char*>(std::memchr(at, '&', static_cast<size_t>(end - at)));
        const char* pairEnd = amp != nullptr ? amp : end;
        // The search stops at this pair's end so that it can't pick up the next pair's "=". The
        // first "=" splits, so "x=1=2" gives x the value "1=2".
        const char* equals = static_cast<const char*>(std::memchr(at, '=', static_cast<size_t>(pairEnd - at)));
        // A piece without "=" ends the whole load: "a=1&b&c=3" assigns only a.
        if (equals == nullptr) break;
        VyStringC name = Unescape(at, static_cast<int32_t>(equals - at));
        if (name.GetLength() == 0) {
            KivDebugPrintf(4, "loadVariable for '%s' returned empty variable name\n", url != nullptr ? url : "");
        } else {
            // Unescaping comes after the split, so an encoded "%26" in a value is data and does
            // not start a new pair.
            KivString* value = KivString::Create(Unescape(equals + 1, static_cast<int32_t>(pairEnd - equals - 1)));
            gKivActionInterpreter.AssignVariable(target, with, name, value, KivVar::kSearch | KivVar::kScope);
        }
        at = pairEnd + (amp != nullptr ? 1 : 0);
    }
    loaded->Release();
}

}  // namespace KivPaths
