// Conversions of script values to integers, floats, booleans and texts, and
// the member encodings built on them.
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/string/kiv_text_copy.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_runtime.h"

namespace {

// Texts are read the way a 32-bit build read them: a value outside the
// 32-bit range stops at its end.
int32_t ParseInteger(const char* text, int base) {
    // strtoll skips leading blanks and stops at the first character that is no digit, so "12abc"
    // gives 12 and "abc" gives 0. "3000000000" fits a long long and is then cut to 2147483647.
    const long long value = std::strtoll(text, nullptr, base);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Needs at least one character after a lower-case prefix. "0x" alone and "0X1F" don't count as hex
// and are read in base 10, where both give 0.
bool IsHexText(const VyStringC& text) { return text.GetLength() > 2 && text[0] == '0' && text[1] == 'x'; }

int32_t StringToInteger(const VyStringC& text) {
    // The base is passed outright, so a leading zero does not mean octal: "010" gives 10, and
    // "0x1F" gives 31.
    return IsHexText(text) ? ParseInteger(text.c_str(), 16) : ParseInteger(text.c_str(), 10);
}

// The text of a string value or string object (empty when the object's
// owner layer is absent).
const VyStringC& StringOf(const KivValue* value) {
    // Static because the function returns a reference, which must outlive the call.
    static const VyStringC kEmpty;
    if (value->getVtblIndex() == KivVFT_StringValue) return static_cast<const KivString*>(value)->GetInternalString();
    KivStringObjectValueFn held = KivGetStringObjectValueFunction();
    const KivString* string = held != nullptr ? held(const_cast<KivValue*>(value)) : nullptr;
    return string != nullptr ? string->GetInternalString() : kEmpty;
}

int32_t FloatToInteger(float value) {
    KIV_ASSERT_AS(value <= static_cast<float>(INT32_MAX) && value >= static_cast<float>(INT32_MIN),
                  "(fVal <= (float)INT32_MAX && fVal >= (float)INT32_MIN) && \"This float value does not lie in the "
                  "integer value range; this may cause unexpected behaviour.\"");
    // Not a number has no integer: 0 rather than whatever the processor's
    // conversion makes of it.
    if (std::isnan(value)) return 0;
    // INT32_MAX has no exact float and rounds up to 2147483648, so a value of that size passes the
    // assert above. The test uses >= to catch it before the cast, which would be undefined for it.
    // The lower limit is exact as a float, so < is enough there.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value < -2147483648.0f) return INT32_MIN;
    // Drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int32_t>(value);
}

// A whole float prints without decimals at any magnitude; others with six.
void FormatFloat(float value, VyStringC& out) {
    const double d = value;
    // Infinities and not-a-number fail this test and are printed by the "%f" at the end.
    if (std::isfinite(d) && std::fmod(d, 1.0) == 0.0) {
        // The range test keeps the cast to int32_t defined. 3.0 prints as "3" here, 10000000000.0
        // takes the "%.0f" branch, and 1.5 ends up as "1.500000".
        if (d >= INT32_MIN && d <= INT32_MAX) {
            out.Sprintf("%d", static_cast<int32_t>(d));
        } else {
            out.Sprintf("%.0f", d);
        }
        return;
    }
    out.Sprintf("%f", d);
}

bool IsUnderscoreEncoded(const KivHashItem* item) {
    const VyStringC& key = item->mKey;
    if (key[0] != '_' || key.Equal("__proto__") || key.Equal("_type")) return false;
    // A member with no value still counts; only native functions are left out, so methods don't
    // appear among the encoded data.
    return item->mValue == nullptr || !item->mValue->isNativeFunction();
}

// Joins the members as name=value pairs with "&", in the order the hash gives them. Undefined
// values and values without a hash give an empty text.
VyStringC Encode(KivValue* value, bool underscoreOnly) {
    if (value->isUndefined()) return VyStringC();
    const KivNativeHash* hash = value->GetNativeHashVirtual();
    if (hash == nullptr) return VyStringC();
    // A text past the string's maximum is refused whole: the result is empty.
    VyTextBuilder out;
    bool first = true;
    VyStringC text;
    for (KivHashItem* item = hash->GetFirst(); item != nullptr && !out.Refused(); item = hash->GetNext(item)) {
        // The underscore form keeps just the names IsUnderscoreEncoded accepts. The plain form
        // drops the two prototype links and keeps everything else, including underscore names and
        // native functions.
        if (underscoreOnly ? !IsUnderscoreEncoded(item)
                           : (item->mKey.Equal("__proto__") || item->mKey.Equal("prototype"))) {
            continue;
        }
        // Tested after the filter, so a skipped member leaves no stray "&". With __proto__, a = 1
        // and a null b, the result is "a=1&b=".
        if (!first) out.Add("&");
        first = false;
        out.Add(item->mKey).Add("=");
        if (item->mValue != nullptr) {
            item->mValue->toString(text);
            out.Add(text);
        }
    }
    return out.Text();
}

}  // namespace

int32_t KivValue::toInteger() const {
    if (isUndefined()) return 0;
    switch (getVtblIndex()) {
        case KivVFT_StringValue:
        case KivVFT_StringObject:
            // Text is parsed as an integer, not as a float that is then cut: "1e3" gives 1 here
            // but 1000 in toFloat.
            return StringToInteger(StringOf(this));
        case KivVFT_Boolean:
            return static_cast<const KivBoolean*>(this)->GetBool() ? 1 : 0;
        case KivVFT_Integer:
            return static_cast<const KivInteger*>(this)->GetInt();
        case KivVFT_Float:
            return FloatToInteger(static_cast<const KivFloat*>(this)->GetFloat());
        default:
            // Objects, functions and the other remaining types count as 1, and only the none value
            // gives 0.
            return isNone() ? 0 : 1;
    }
}

float KivValue::toFloat() const {
    if (isUndefined()) return 0.0f;
    switch (getVtblIndex()) {
        case KivVFT_StringValue:
        case KivVFT_StringObject:
            // Text that does not start with a number gives 0.
            return static_cast<float>(std::atof(StringOf(this).c_str()));
        case KivVFT_Boolean:
            return static_cast<const KivBoolean*>(this)->GetBool() ? 1.0f : 0.0f;
        case KivVFT_Integer:
            // A float holds whole numbers exactly only up to 16777216, so larger integers may be
            // rounded: 16777217 becomes 16777216.
            return static_cast<float>(static_cast<const KivInteger*>(this)->GetInt());
        case KivVFT_Float:
            return static_cast<const KivFloat*>(this)->GetFloat();
        default:
            return isNone() ? 0.0f : 1.0f;
    }
}

bool KivValue::toBool() const {
    const int32_t type = getVtblIndex();
    if (IsStringType(type)) {
        const VyStringC& text = StringOf(this);
        // At version 7 any non-empty text is true, even "0" and "false". At other versions the
        // text is read as a number, so both of those are false and "1" is true.
        if (KivGetScriptVersion() == 7) return text.GetLength() != 0;
        if (IsHexText(text)) return ParseInteger(text.c_str(), 16) != 0;
        return std::atof(text.c_str()) != 0.0;
    }
    switch (type) {
        case KivVFT_Boolean:
            return static_cast<const KivBoolean*>(this)->GetBool();
        case KivVFT_Integer:
            return static_cast<const KivInteger*>(this)->GetInt() != 0;
        case KivVFT_Float:
            return static_cast<const KivFloat*>(this)->GetFloat() != 0.0f;
        default:
            // Every other type is true, whatever it holds, except none.
            return type != KivVFT_None;
    }
}

void KivValue::toString(VyStringC& out) const {
    // Comes before the type is looked at, so an undefined value never reaches a type's text
    // function or the switch.
    if (isUndefined()) {
        if (KivGetScriptVersion() == 7) {
            out = VyStringC("undefined");
        } else {
            out.Clear();
        }
        return;
    }
    const int32_t type = getVtblIndex();
    // A text function registered for the type wins over the switch, so the cases below serve only
    // types without one.
    if (KivTypeTextFn text = KivGetTypeTextFunction(type)) {
        text(this, out);
        return;
    }
    switch (type) {
        case KivVFT_StringValue:
        case KivVFT_StringObject:
            out = StringOf(this);
            return;
        case KivVFT_Boolean:
            out = VyStringC(static_cast<const KivBoolean*>(this)->GetBool() ? "true" : "false");
            return;
        case KivVFT_Integer:
            out.Sprintf("%d", static_cast<const KivInteger*>(this)->GetInt());
            return;
        case KivVFT_Float:
            FormatFloat(static_cast<const KivFloat*>(this)->GetFloat(), out);
            return;
        case KivVFT_Register:
            out = VyStringC("[Register]");
            return;
        case KivVFT_Lookup:
            out = VyStringC("[Lookup]");
            return;
        case KivVFT_NativeFunction:
            out.Sprintf("[native function 0x%p]",
                        reinterpret_cast<void*>(static_cast<const KivNativeFunction*>(this)->GetCallback()));
            return;
        case KivVFT_FrameStack:
            out = VyStringC("[FrameStack]");
            return;
        case KivVFT_Extern:
            out = VyStringC("[Extern]");
            return;
        case KivVFT_CharacterInstHandle:
            // The movie layer's hook is optional; without it the handle still gets a fixed text.
            if (KivGetMovieHooks().toText != nullptr) {
                KivGetMovieHooks().toText(const_cast<KivValue*>(this), out);
            } else {
                out = VyStringC("No Instance Name");
            }
            return;
        case KivVFT_Sound:
            out = VyStringC("[sound]");
            return;
        case KivVFT_Math:
        case KivVFT_Key:
        case KivVFT_Global:
        case KivVFT_ScriptColour:
        case KivVFT_Object:
        case KivVFT_Mouse:
        case KivVFT_LoadVars:
        case KivVFT_TextFormat:
        case KivVFT_Stage:
            out = VyStringC("[object Object]");
            return;
        case KivVFT_Prototype:
            out = VyStringC("[object (prototype)]");
            return;
        case KivVFT_MovieClip:
            out = VyStringC("[MovieClip]");
            return;
        case KivVFT_XmlNode:
        case KivVFT_Xml:
        case KivVFT_XmlAttributes:
            out = VyStringC("[object]");
            return;
        case KivVFT_Extension:
            out = VyStringC("[Extension]");
            return;
        case KivVFT_GlobalExtension:
            out = VyStringC("[GlobalExtension]");
            return;
        case KivVFT_ScriptFunction1:
        case KivVFT_ScriptFunction2:
        case KivVFT_ScriptFunctionByteCodeBlock:
            out = VyStringC("[function]");
            return;
        default:
            // Types with no case of their own, such as none, arrays and dates, end here unless a
            // text function is registered for them.
            out.Sprintf("[Type=0x%X]", static_cast<unsigned>(type));
            return;
    }
}

size_t KivValue::toString(char* buffer, size_t size) const {
    VyStringC text;
    toString(text);
    KivCopyTextBounded(buffer, text.c_str(), size);
    // This is the uncut length, so a result of `size` or more means the text was cut: "false" in a
    // 4-byte buffer leaves "fal" and returns 5.
    return static_cast<size_t>(text.GetLength());
}

// For a string the result points at the value's own text and scratch is left untouched, so it
// holds only while that string lives and is unchanged. Otherwise it points at scratch, which the
// caller must keep alive for as long as it uses the result.
const VyStringC* KivValue::GetStringOrConvert(VyStringC& scratch) const {
    if (isString() && !isUndefined()) return &StringOf(this);
    toString(scratch);
    return &scratch;
}

void KivValue::AppendToString(VyStringC& target) const {
    if (isString() && !isUndefined()) {
        target += StringOf(this);
        return;
    }
    // toString replaces what its target holds. An empty target can therefore be written directly,
    // while one with text needs the temporary below, or its contents would be lost.
    if (target.GetLength() == 0) {
        toString(target);
        return;
    }
    VyStringC text;
    toString(text);
    target += text;
}

VyStringC KivValue::EncodeMembers() { return Encode(this, false); }
VyStringC KivValue::EncodeUnderscoreMembers() { return Encode(this, true); }

// Writes members in hash order as "{a=1,b=}", where b has a null value. Unlike the encoders it
// filters out no names, and a value without a hash gives "{}".
void KivValue::DumpMembers(VyStringC& target) {
    target += "{";
    if (const KivNativeHash* hash = GetNativeHashVirtual()) {
        bool first = true;
        for (KivHashItem* item = hash->GetFirst(); item != nullptr; item = hash->GetNext(item)) {
            if (!first) target += ",";
            first = false;
            target += item->mKey;
            target += "=";
            // Each member is added as its plain text, so this method does not itself descend into
            // the members of nested objects.
            if (item->mValue != nullptr) item->mValue->AppendToString(target);
        }
    }
    target += "}";
}
