// The string methods. Texts are UTF-8 and the methods count in characters,
// except lastIndexOf and split, which work on bytes.
#include <cstring>
#include <utility>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/natives/string/kiv_string_object.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_string_value.h"

using namespace KivNative;

namespace {

constexpr int32_t kToTheEnd = 9999999;
constexpr int32_t kNoSplitLimit = 999999;

VyStringC TextOf(const KivValue* self) {
    VyStringC text;
    if (self != nullptr) self->toString(text);
    return text;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// The character at `index` of `self`, or null past either end.
bool CharacterAt(KivValue* self, int32_t count, VyStringC& out, uint32_t* codePoint) {
    KIV_ASSERT_AS(self != nullptr && self->isString(), "pThis->isString()");
    const VyStringC text = TextOf(self);
    const int32_t index = ArgInteger(count, 0, 0);
    if (index < 0) return false;
    const char* p = text.UTF8_GetPointer(index);
    if (p == nullptr || *p == '\0') return false;
    *codePoint = VyStringC::UTF8_GetCharacter(p);
    out = text.Mid(static_cast<int32_t>(p - text.c_str()), VyStringC::UTF8_GetCharacterSize(p));
    return true;
}

KivValue* CharAt(KivValue* self, int32_t count) {
    VyStringC character;
    uint32_t code = 0;
    return CharacterAt(self, count, character, &code) ? NewString(character) : Undefined();
}

KivValue* CharCodeAt(KivValue* self, int32_t count) {
    VyStringC character;
    uint32_t code = 0;
    if (!CharacterAt(self, count, character, &code)) return Undefined();
    VyStringC text;
    text.Sprintf("%d", static_cast<int32_t>(code));
    return NewString(text);
}

KivValue* Concat(KivValue* self, int32_t count) {
    VyTextBuilder text(TextOf(self));
    for (int32_t i = 0; i < count && !text.Refused(); ++i) text.Add(ArgText(count, i));
    return NewString(text.Text());
}

KivValue* FromCharCode(KivValue*, int32_t count) {
    VyTextBuilder text;
    for (int32_t i = 0; i < count && !text.Refused(); ++i) {
        char encoded[8];
        const int32_t size = VyStringC::UTF8_Encode(encoded, static_cast<uint32_t>(ArgInteger(count, i, 0)));
        text.Add(encoded, size);
    }
    return NewString(text.Text());
}

KivValue* IndexOf(KivValue* self, int32_t count) {
    if (count == 0) return Undefined();
    int32_t start = 0;
    if (count == 2) {
        KivValue* offset = Arg(count, 1);
        KIV_ASSERT_AS(offset->isInteger() || offset->isFloat(), "pStartOffset->isInteger() || pStartOffset->isFloat()");
        start = offset->toInteger();
        if (start < 0) start = 0;
    }
    const VyStringC text = TextOf(self);
    const VyStringC pattern = ArgText(count, 0);
    return NewInteger(text.UTF8_Find(pattern.c_str(), start));
}

KivValue* LastIndexOf(KivValue* self, int32_t count) {
    if (count == 0) return Undefined();
    const VyStringC text = TextOf(self);
    const VyStringC pattern = ArgText(count, 0);
    const int32_t patternLength = pattern.GetLength();
    int32_t position = text.GetLength() - patternLength;
    if (count >= 2) {
        const int32_t limit = ArgInteger(count, 1, position);
        if (limit < position) position = limit;
    }
    for (; position >= 0; --position) {
        if (std::memcmp(text.c_str() + position, pattern.c_str(), static_cast<size_t>(patternLength)) == 0) {
            return NewInteger(position);
        }
    }
    return NewInteger(-1);
}

// The characters [start, end) of `text`, both already within [0, length].
VyStringC Characters(const VyStringC& text, int32_t start, int32_t end) {
    return end > start ? text.UTF8_Mid(start, end - start) : VyStringC();
}

KivValue* Slice(KivValue* self, int32_t count) {
    if (count == 0) return Undefined();
    const VyStringC text = TextOf(self);
    const int32_t length = text.UTF8_GetLength();
    int32_t start = ArgInteger(count, 0, 0);
    int32_t end = ArgInteger(count, 1, kToTheEnd);
    if (start < 0) start += length;
    if (end < 0) end += length;
    start = Clamp(start, 0, length);
    end = Clamp(end, 0, length);
    return NewString(Characters(text, start, end));
}

KivValue* Substr(KivValue* self, int32_t count) {
    if (count == 0) return Undefined();
    const VyStringC text = TextOf(self);
    int32_t start = ArgInteger(count, 0, 0);
    const int32_t wanted = ArgInteger(count, 1, kToTheEnd);
    if (start < 0) start += text.UTF8_GetLength();
    // A start still negative shortens the count by as much (from the front).
    return NewString(text.UTF8_Mid(start, wanted));
}

KivValue* Substring(KivValue* self, int32_t count) {
    if (count == 0) return Undefined();
    const VyStringC text = TextOf(self);
    const int32_t length = text.UTF8_GetLength();
    int32_t start = ArgInteger(count, 0, 0);
    int32_t end = ArgInteger(count, 1, kToTheEnd);
    if (end < start) std::swap(start, end);
    if (start < 0) start = 0;
    if (end < 0) end = 0;
    if (end < start) std::swap(start, end);
    return NewString(Characters(text, Clamp(start, 0, length), Clamp(end, 0, length)));
}

KivValue* Split(KivValue* self, int32_t count) {
    KivArray* result = KivArray::Create();
    if (result == nullptr) return Undefined();
    if (count == 0) {
        result->SetAt(0, self);
        return result;
    }
    const VyStringC text = TextOf(self);
    const VyStringC separator = ArgText(count, 0);
    const int32_t limit = ArgInteger(count, 1, kNoSplitLimit);
    int32_t added = 0;
    if (separator.GetLength() > 0) {
        int32_t position = 0;
        while (added < limit) {
            const int32_t hit = text.Find(separator.c_str(), position);
            if (hit < 0) {
                KivString* rest = KivString::Create(text.Mid(position));
                result->SetAt(added++, rest);
                break;
            }
            result->SetAt(added++, KivString::Create(text.Mid(position, hit - position)));
            position = hit + separator.GetLength();
        }
    } else {
        const char* p = text.c_str();
        while (*p != '\0' && added < limit) {
            const int32_t size = VyStringC::UTF8_GetCharacterSize(p);
            result->SetAt(added++, KivString::Create(text.Mid(static_cast<int32_t>(p - text.c_str()), size)));
            p += size;
        }
    }
    return result;
}

// Only A-Z and a-z change; bytes of multi-byte characters stay as they are.
KivValue* ToLowerCase(KivValue* self, int32_t) {
    VyStringC text = TextOf(self);
    text.MakeLower();
    return NewString(text);
}

KivValue* ToUpperCase(KivValue* self, int32_t) {
    VyStringC text = TextOf(self);
    text.MakeUpper();
    return NewString(text);
}

enum Method {
    kCharAt, kCharCodeAt, kConcat, kFromCharCode, kIndexOf, kLastIndexOf, kSlice, kSplit, kSubstr, kSubstring,
    kToLowerCase, kToUpperCase, kCount
};

constexpr KivNativeMethod kMethods[kCount] = {
    {"charAt", CharAt},         {"charCodeAt", CharCodeAt},   {"concat", Concat},   {"fromCharCode", FromCharCode},
    {"indexOf", IndexOf},       {"lastIndexOf", LastIndexOf}, {"slice", Slice},     {"split", Split},
    {"substr", Substr},         {"substring", Substring},     {"toLowerCase", ToLowerCase},
    {"toUpperCase", ToUpperCase},
};
KivNativeFunction* sFunctions[kCount] = {};
KivNativeMethodTable sTable(kMethods, kCount, sFunctions);

}  // namespace

namespace KivStringNatives {

KivValue* GetMember(KivValue* object, const VyStringC& name) {
    if (object == nullptr) return nullptr;
    if (name.Equal("length")) return NewInteger(TextOf(object).UTF8_GetLength());
    if (KivNativeFunction* function = sTable.Lookup(name)) return function;
    if (name.EqualNoCase("length") || sTable.MatchesOnlyIgnoringCase(name)) KivReportIncorrectCase("KivString", name);
    return nullptr;
}

void ReleaseStatics() { sTable.Release(); }

}  // namespace KivStringNatives
