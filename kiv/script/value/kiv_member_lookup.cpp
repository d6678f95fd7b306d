// Member lookup: the special names (this, _root, _levelN, super, ...), then
// the value's own members and its __proto__ chain, then the global extension
// objects and _global. Also the class tests that walk the chain.
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

// Scripts can make __proto__ chains circular; every walk stops after this
// many steps.

enum class Special {
    // kNone marks an ordinary name, which goes on to the member search; any other value is
    // answered by AnswerSpecial without looking at members.
    kNone, kThis, kRoot, kParent, kGlobal, kTarget, kSuper, kExtern, kKey, kMath, kMouse, kStage, kString,
    kAlternateInput, kLevel
};

// The special names; `level` receives the number of _level0.._level24.
Special FindSpecial(const VyStringC& name, int32_t* level) {
    const int32_t length = name.GetLength();
    // The bounds are the shortest and longest entries, "Key" with 3 letters and "AlternateInput"
    // with 14. A new special name outside this range needs the bounds moved too, or it is turned
    // away here.
    if (length < 3 || length > 14) return Special::kNone;
    const char* text = name.c_str();
    struct Entry {
        const char* text;
        int32_t length;
        Special special;
    };
    // Every name a script reads comes through here: the length is compared
    // before any text.
    static constexpr Entry kNames[] = {
        {"this", 4, Special::kThis},          {"_root", 5, Special::kRoot},     {"_parent", 7, Special::kParent},
        {"_global", 7, Special::kGlobal},     {"_target", 7, Special::kTarget}, {"super", 5, Special::kSuper},
        {"extern", 6, Special::kExtern},      {"Key", 3, Special::kKey},        {"Math", 4, Special::kMath},
        {"Mouse", 5, Special::kMouse},        {"Stage", 5, Special::kStage},    {"String", 6, Special::kString},
        {"AlternateInput", 14, Special::kAlternateInput},
    };
    for (const Entry& entry : kNames) {
        // The comparison is exact, unlike member names, which fold ASCII case: "key" or "_ROOT" is
        // no special name and is searched as a member.
        if (entry.length == length && std::memcmp(text, entry.text, static_cast<size_t>(length)) == 0) {
            return entry.special;
        }
    }
    // Past this test the length is 6, 7 or 8, so there are at most two characters after the
    // prefix.
    if (std::strncmp(text, "_level", 6) != 0 || length > 8) return Special::kNone;
    // "_level0".."_level24": no sign, no leading zero, nothing after.
    const char* digits = text + 6;
    // A bare "_level" ends here as well, since its first digit position holds the terminating
    // null.
    if (digits[0] < '0' || digits[0] > '9') return Special::kNone;
    // "_level05" is refused for its leading zero and "_level1x" for its second character; both
    // become ordinary member names.
    if (length == 8 && (digits[0] == '0' || digits[1] < '0' || digits[1] > '9')) return Special::kNone;
    // "_level7" has length 7 and gives 7; "_level24" has length 8 and gives 2 * 10 + 4 = 24.
    // "_level25" passes the digit tests and fails the range test that follows.
    const int32_t n = length == 7 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
    if (n > 24) return Special::kNone;
    *level = n;
    return Special::kLevel;
}

KivValue* ProtoOf(KivValue* value) {
    // Null, a value without a member table and a table without a __proto__ all give null, so the
    // chain walks need no other end test.
    KivNativeHash* hash = value != nullptr ? value->GetNativeHashVirtual() : nullptr;
    return hash != nullptr ? hash->Get__Proto__() : nullptr;
}

// True when `target` is `value` or on its __proto__ chain.
bool IsOnChain(KivValue* value, KivValue* target) {
    int32_t steps = 0;
    // The value itself is compared before its first __proto__. A null target is never found,
    // because the loop stops at null before comparing.
    for (KivValue* v = value; v != nullptr && steps < kKivMaxNesting; v = ProtoOf(v), ++steps) {
        if (v == target) return true;
    }
    return false;
}

bool IsHandle(const KivValue* value) { return value != nullptr && value->isCIH(true); }

KivValue* TopParent(KivValue* handle) {
    const KivMovieHooks& movie = KivGetMovieHooks();
    // Without the host's parent hook the handle counts as its own top.
    if (movie.displayListParent == nullptr) return handle;
    int32_t steps = 0;
    // Climbs the display list until a clip has no parent and returns the last one reached. The
    // step limit bounds the climb if the parent links ever form a loop.
    for (KivValue* parent = movie.displayListParent(handle); parent != nullptr && steps < 4096;
         parent = movie.displayListParent(handle), ++steps) {
        handle = parent;
    }
    return handle;
}

// Picks the most specific of three candidates: the innermost `with` object, then the object of the
// access, then the current `this`. The first two win only when they are the current `this` or
// inherit from it. With `this` = A and B.__proto__ = A, a lookup inside `with (B)` answers B; for
// an unrelated C it falls through.
KivValue* ResolveThis(KivValue* object) {
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    KivValue* thisTop = hooks.thisTop != nullptr ? hooks.thisTop() : nullptr;
    KivValue* withTop = hooks.withTop != nullptr ? hooks.withTop() : nullptr;
    if (withTop != nullptr && !withTop->isUndefined()) {
        KIV_ASSERT_AS(withTop->ContainsNativeHashVirtual(), "pWithStkTop->ContainsNativeHashVirtual()");
        if (withTop == thisTop || IsOnChain(ProtoOf(withTop), thisTop)) return withTop;
    }
    if (object != nullptr && (object == thisTop || IsOnChain(ProtoOf(object), thisTop))) return object;
    return thisTop;
}

KivValue* ProtoOrUndefined(KivValue* value) {
    KivValue* proto = ProtoOf(value);
    return proto != nullptr ? proto : KivValueStatics::Undefined();
}

// Starts one step up from the current `this` (t), at r = t.__proto__, and decides whether `super`
// is r or the prototype above it. The order of the tests matters, since a value can satisfy
// several of them.
KivValue* ResolveSuper(KivValue* object) {
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    KivValue* t = hooks.thisTop != nullptr ? hooks.thisTop() : nullptr;
    KivValue* r = ProtoOf(t);
    // This also covers a missing `this`, so t is not null in the rest of the method. The answer is
    // the undefined value here, not null.
    if (r == nullptr) return KivValueStatics::Undefined();
    // Applies to script objects that inherit from MovieClip but are not clip handles, when the
    // access is on something other than `this`. Outside a constructor the answer is r; inside one
    // it moves a step higher, to r's own __proto__, which may be null.
    if (object != t && !IsHandle(t) && t->InheritsFromMovieClip()) {
        const bool underConstruction = t->isObject() && static_cast<KivObject*>(t)->IsInConstructor();
        if (!underConstruction) return r;
        KivValue* rp = ProtoOf(r);
        return r->GetNativeHashVirtual() != nullptr ? rp : r;
    }
    if (t->isPrototype()) return r;
    // A prototype that records a super constructor is itself the answer, except when the innermost
    // `with` object is `this`. Then a handle outside its constructor, or a non-handle with the
    // extends flag, goes one step further up.
    if (r->isPrototype() && static_cast<KivPrototype*>(r)->HasSuperConstructor()) {
        KivValue* withTop = hooks.withTop != nullptr ? hooks.withTop() : nullptr;
        if (withTop == t) {
            const KivMovieHooks& movie = KivGetMovieHooks();
            const bool handleNotInCtor = IsHandle(t) && (movie.isInCtor == nullptr || !movie.isInCtor(t));
            if (handleNotInCtor || (!IsHandle(t) && t->GetExtendsFlagVirtual())) return ProtoOf(r);
        }
        return r;
    }
    // The ordinary case: with t -> r -> q along __proto__, `super` is q, and the undefined value
    // when r has no __proto__.
    return ProtoOrUndefined(r);
}

// Tries the clip the lookup runs on, then the clip whose script is running, then the level-zero
// clip. A plain object as scope therefore still gets the root of the running clip.
KivValue* ResolveRoot(KivValue* p) {
    if (IsHandle(p)) return TopParent(p);
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    KivValue* clip = hooks.runningClip != nullptr ? hooks.runningClip() : nullptr;
    if (IsHandle(clip)) return TopParent(clip);
    const KivMovieHooks& movie = KivGetMovieHooks();
    return movie.levelZeroClip != nullptr ? movie.levelZeroClip() : nullptr;
}

// The result is final, null included: LookupMember returns it without trying the member tables.
// `this` and `super` are resolved from `object`, while _root and _parent use `p`, the scope when
// one is given.
KivValue* AnswerSpecial(Special special, int32_t level, KivValue* object, KivValue* p) {
    const KivMovieHooks& movie = KivGetMovieHooks();
    switch (special) {
        case Special::kTarget:
            // A member stored under "_target" cannot be read through LookupMember, because this
            // null ends the lookup.
            return nullptr;
        case Special::kThis:
            return ResolveThis(object);
        case Special::kRoot:
            return ResolveRoot(p);
        case Special::kParent:
            return IsHandle(p) && movie.displayListParent != nullptr ? movie.displayListParent(p) : nullptr;
        case Special::kLevel:
            return movie.levelRoot != nullptr ? movie.levelRoot(level) : nullptr;
        case Special::kKey:
            return KivValueStatics::Key();
        case Special::kMath:
            return KivValueStatics::Math();
        case Special::kMouse:
            return KivValueStatics::Mouse();
        case Special::kStage:
            return KivValueStatics::Stage();
        case Special::kGlobal:
            return KivValueStatics::Global();
        case Special::kExtern:
            return KivValueStatics::Extern();
        case Special::kString:
            return KivValueStatics::StringClassValue();
        case Special::kSuper:
            return ResolveSuper(object);
        case Special::kAlternateInput:
            KIV_ASSERT_AS(false,
                          "0 && \"KIV-Warning-AlternateInput object cannot be used as it is compiled out, make sure "
                          "to compile with KIV_ALTERNATE_INPUT defined in Kivdefine.h\"");
            return nullptr;
        case Special::kNone:
            break;
    }
    return nullptr;
}

// The member table to search for `value`: its own, or for a button handle
// without one, the button instance's.
KivNativeHash* SearchHashOf(KivValue* value) {
    KivNativeHash* hash = value->GetNativeHashVirtual();
    // IsEmpty means that no slot array exists, so a handle holding nothing but a __proto__ counts
    // as empty too. The button's table then replaces it, and the chain continues from the button's
    // __proto__.
    if (IsHandle(value) && (hash == nullptr || hash->IsEmpty())) {
        const KivMovieHooks& movie = KivGetMovieHooks();
        if (KivNativeHash* button = movie.buttonHash != nullptr ? movie.buttonHash(value) : nullptr) return button;
    }
    return hash;
}

KivValue* SearchChain(KivValue* value, const VyStringC& name) {
    int32_t steps = 0;
    // The button substitution applies to the starting value alone; later links use their own
    // tables. The step limit keeps a circular chain, such as A -> B -> A, from looping forever on
    // a name that neither holds.
    for (KivNativeHash* hash = SearchHashOf(value); hash != nullptr && steps < kKivMaxNesting; ++steps) {
        if (KivValue* found = hash->Lookup(name)) return found;
        KivValue* proto = hash->Get__Proto__();
        hash = proto != nullptr ? proto->GetNativeHashVirtual() : nullptr;
    }
    KIV_ASSERT_MSG(steps < kKivMaxNesting, "__proto__ chain too long or circular");
    return nullptr;
}

// Looks in the owner's own table without following __proto__.
KivValue* SearchHash(KivValue* owner, const VyStringC& name) {
    KivNativeHash* hash = owner != nullptr ? owner->GetNativeHashVirtual() : nullptr;
    return hash != nullptr ? hash->Lookup(name) : nullptr;
}

}  // namespace

// Special names come first, so they are answered even without an object and cannot be shadowed by
// a member. After them the order is the chain of `p`, the global extension objects, then _global;
// the first hit wins.
KivValue* KivValue::LookupMember(KivValue* object, const VyStringC& name, KivValue* scope) {
    KivValue* p = scope != nullptr ? scope : object;
    int32_t level = 0;
    const Special special = FindSpecial(name, &level);
    if (special != Special::kNone) return AnswerSpecial(special, level, object, p);
    if (p == nullptr || p->isUndefined()) return nullptr;
    if (KivValue* found = SearchChain(p, name)) return found;
    if (KivValue* found = SearchHash(KivValueStatics::GlobalExtensionRegistry(), name)) return found;
    // _global is skipped when the caller passes the same value as object and scope. With object A
    // and a null scope the search still starts at A, but a miss goes on to _global.
    if (object != scope) return SearchHash(KivValueStatics::Global(), name);
    return nullptr;
}

bool KivValue::IsSpecialMemberName(const VyStringC& name) {
    int32_t level = 0;
    // Uses the same matcher as LookupMember, so both agree on which names bypass the member
    // tables.
    return FindSpecial(name, &level) != Special::kNone;
}

bool KivValue::IsClassValue() const {
    // The test goes by the value's kind, not by its __proto__ chain. A new kind answers false
    // until it is listed here.
    switch (getVtblIndex()) {
        case KivVFT_StringValue:
        case KivVFT_NativeFunction:
        case KivVFT_Sound:
        case KivVFT_Array:
        case KivVFT_ScriptColour:
        case KivVFT_Object:
        case KivVFT_Date:
        case KivVFT_MovieClip:
        case KivVFT_Xml:
        case KivVFT_LoadVars:
        case KivVFT_TextFormat:
        case KivVFT_Error:
        case KivVFT_StringObject:
        case KivVFT_ScriptFunction1:
        case KivVFT_ScriptFunction2:
            return true;
        default:
            return false;
    }
}

bool KivValue::InheritsFromMovieClip() {
    KivValue* movieClip = KivValueStatics::MovieClipPrototype();
    KivValue* object = KivValueStatics::ObjectPrototype();
    // While no MovieClip prototype exists nothing can inherit from it, and the walk would have no
    // target.
    if (movieClip == nullptr) return false;
    // The MovieClip prototype counts as inheriting from itself; the loop below starts one step up
    // and would miss it.
    if (this == movieClip) return true;
    int32_t steps = 0;
    for (KivValue* v = ProtoOf(this); v != nullptr && steps < kKivMaxNesting; v = ProtoOf(v), ++steps) {
        if (v == movieClip) return true;
        // Reaching the Object prototype settles the answer as no, which saves the rest of the walk
        // for plain objects.
        if (v == object) return false;
    }
    return false;
}
