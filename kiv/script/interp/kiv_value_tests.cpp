/*
 * Decides whether a value reads as a number, whether two values are equal under the loose or the
 * strict rule, and what type text a value gives. Both equality tests first ask whether each side
 * reads as undefined, then narrow by kind, and fall back to comparing pointers when no kind rule
 * applies. Nothing is stored here, but the script version and the movie and clip hooks are read on
 * each call, so the answer for the same pair can change with them.
 */
#include "kiv/script/interp/kiv_value_tests.h"

#include <cmath>
#include <cstdlib>

#include "kiv/script/function/kiv_clip_hooks.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_runtime.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Needs a lowercase "x" and at least one digit after it: "0xFf" passes, while "0x", "0X1F" and
// "-0x1" do not.
bool IsHexText(const char* text, int length) {
    if (length < 3 || text[0] != '0' || text[1] != 'x') return false;
    for (int i = 2; i < length; ++i) {
        const char c = text[i];
        if (!IsDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

bool Version7() { return KivGetScriptVersion() == 7; }

// A level root's handle (no display-list parent) reads as undefined.
bool ReadsUndefined(KivValue* value) {
    if (value->isUndefined()) return true;
    if (!value->isCIH(false)) return false;
    auto parent = KivGetMovieHooks().displayListParent;
    // Without the hook no clip handle reads as undefined.
    return parent != nullptr && parent(value) == nullptr;
}

bool IsPrimitive(const KivValue* v) { return v->isInteger() || v->isFloat() || v->isBoolean() || v->isString(); }

bool Near(float x, float y) { return std::fabs(x - y) < 0.001f; }

// Tells Equals2 whether to compare with an integer as floats. Text counts only if it contains a
// dot, so "3.0" takes the float route and "3" the integer one.
bool FloatLike(KivValue* v) {
    if (v->isFloat()) return true;
    if (!v->isString()) return false;
    VyStringC text;
    v->toString(text);
    return text.Find('.') >= 0;
}

bool SameText(const KivValue* a, const KivValue* b) {
    VyStringC ta, tb;
    a->toString(ta);
    b->toString(tb);
    return ta.Equal(tb);
}

}  // namespace

namespace KivValueTests {

// Checks the form of the text only and converts nothing. The first and last characters are tested
// up front, so the loop starts at the second; a lone "+" or "." passes.
bool IsNumberText(const char* text, int length) {
    if (length <= 0) return false;
    if (IsHexText(text, length)) return true;
    const char last = text[length - 1];
    const char first = text[0];
    if (!IsDigit(last) && last != '+' && last != '-' && last != 'e' && last != '.') return false;
    if (!IsDigit(first) && first != '+' && first != '-' && first != '.') return false;
    const bool signed_ = first == '+' || first == '-';
    bool dotSeen = first == '.';
    for (int i = 1; i < length; ++i) {
        const char c = text[i];
        if (IsDigit(c)) continue;
        if (c == '.' && !dotSeen) {
            dotSeen = true;
            continue;
        }
        // An "e" is refused directly after a one-character start or after a sign and one
        // character: "12e5" passes, "1e5" and "-1e5" do not.
        if (c == 'e' && i != 1 && !(signed_ && i == 2)) {
            if (i + 1 < length) {
                const char next = text[i + 1];
                if (next != '+' && next != '-' && !IsDigit(next)) return false;
                // Steps over the sign or digit just checked, since a sign here would fail the
                // loop's other tests.
                ++i;
            }
            continue;
        }
        return false;
    }
    return true;
}

bool IsNumber(const KivValue* value) {
    if (value->isInteger() || value->isFloat()) return true;
    if (!value->isString()) return value->isUndefined() ? !Version7() : false;
    VyStringC text;
    value->toString(text);
    return IsNumberText(text.c_str(), text.GetLength());
}

bool Equals2(KivValue* a, KivValue* b) {
    const bool ua = ReadsUndefined(a);
    const bool ub = ReadsUndefined(b);
    if (Version7() && (ua || ub)) return ua && ub;
    // Once a non-primitive is involved, values of different kinds match only if both read as
    // undefined, such as a level root and undefined before version 7.
    if ((!IsPrimitive(a) || !IsPrimitive(b)) && a->getVtblIndex() != b->getVtblIndex() && !(a->isString() && b->isString()))
        return ua && ub;
    if (ub) return true;
    if (a->isInteger() && b->isInteger()) return a->toInteger() == b->toInteger();
    if (a->isFloat() && b->isFloat()) return a->toFloat() == b->toFloat();
    if (a->isString() && b->isString()) return SameText(a, b);
    const bool aNum = a->isInteger() || a->isFloat();
    const bool bNum = b->isInteger() || b->isFloat();
    if ((aNum && IsNumber(b)) || (bNum && IsNumber(a))) {
        // A fractional side forces the float comparison, so integer 2 does not match 2.5 by losing
        // the fraction.
        if (b->isInteger()) return FloatLike(a) ? Near(a->toFloat(), b->toFloat()) : a->toInteger() == b->toInteger();
        if (a->isInteger()) return FloatLike(b) ? Near(a->toFloat(), b->toFloat()) : a->toInteger() == b->toInteger();
        return Near(a->toFloat(), b->toFloat());
    }
    if (b->isString() && !a->isBoolean()) return SameText(a, b);
    if (b->isBoolean() && !a->isString()) return a->toInteger() == b->toInteger();
    if (a->isBoolean() && !b->isString()) return a->toInteger() == b->toInteger();
    // A boolean against a string also ends here, so their texts are never compared.
    return a == b;
}

bool StrictEquals(KivValue* a, KivValue* b) {
    const bool ua = ReadsUndefined(a);
    const bool ub = ReadsUndefined(b);
    if (Version7() && (ua || ub)) return ua && ub;
    const bool bothNumbers = (a->isInteger() || a->isFloat()) && (b->isInteger() || b->isFloat());
    // Integer and float are the one pair of different kinds let through.
    if (!bothNumbers && a->getVtblIndex() != b->getVtblIndex()) return false;
    if (b->isString()) {
        VyStringC ta, tb;
        a->toString(ta);
        b->toString(tb);
        return ta.GetLength() == tb.GetLength() && ta.EqualNoCase(tb);
    }
    if (b->isBoolean() || b->isInteger()) {
        return a->isInteger() ? a->toInteger() == b->toInteger() : Near(static_cast<float>(b->toInteger()), a->toFloat());
    }
    if (b->isFloat()) {
        return a->isInteger() ? Near(b->toFloat(), static_cast<float>(a->toInteger())) : Near(b->toFloat(), a->toFloat());
    }
    return a == b;
}

// The tests run in order and the first match wins. The result is a string literal, so callers must
// not free it; a value no test matches gives "".
const char* TypeName(KivValue* value) {
    if (value->isUndefined()) return "undefined";
    if (value->isInteger() || value->isFloat()) return "number";
    if (value->isBoolean()) return "boolean";
    if (value->isString()) return "string";
    if (value->isObject() || value->isArray()) return "object";
    if (value->isCIH(false)) {
        // A level's holder reads as nothing until a movie is loaded into it.
        const KivClipHooks& hooks = KivGetClipHooks();
        if (hooks.kindOf != nullptr && hooks.kindOf(value) == KivClipKind::kLevel) return "undefined";
        return value->InheritsFromMovieClip() ? "movieclip" : "object";
    }
    if (value->isScriptFunction() || value->isNativeFunction()) return "function";
    return "";
}

}  // namespace KivValueTests
