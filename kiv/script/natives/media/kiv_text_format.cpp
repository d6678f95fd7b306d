// TextFormat: a record of text attributes that scripts fill and text fields
// read and apply. Unset fields read as the undefined value.
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/media/kiv_media_objects.h"

using namespace KivNative;

void KivMediaColourSoundReleaseStatics();

namespace {

using TF = KivTextFormatRecord;

constexpr const char* kUnimplemented[] = {"blockIndent", "bullet", "leading", "tabStops", "target", "url"};

// The assertion text naming an unimplemented property, as the reports word it.
void ReportUnimplemented(const char* property) {
#if defined(ZQ_DEBUG)
    VyStringC text;
    text.Sprintf("!pName->EqualNoCase(\"%s\") && \"TextFormat: %s is unimplemented property.\\n\"", property, property);
    KivReportAssert(text.c_str(), __FILE__, __LINE__);
#else
    (void)property;
#endif
}

const char* UnimplementedMatch(const VyStringC& name) {
    for (const char* property : kUnimplemented) {
        if (name.EqualNoCase(property)) return property;
    }
    return nullptr;
}

int32_t AlignOfText(const VyStringC& text, int32_t unchanged) {
    if (text.Equal("left") || text.Equal("true")) return TF::kLeft;
    if (text.Equal("center")) return TF::kCenter;
    if (text.Equal("right")) return TF::kRight;
    return unchanged;
}

// 0: set and off; 1: set and on; anything else leaves it unset.
void ApplyStyleArgument(TF& record, KivValue* argument, uint32_t bit, uint32_t setBit) {
    if (argument == nullptr || argument->isUndefined()) return;
    const int32_t n = argument->toInteger();
    if (n == 0) record.flags = (record.flags | setBit) & ~bit;
    if (n == 1) record.flags |= setBit | bit;
}

KivValue* StyleValue(const TF& record, uint32_t bit, uint32_t setBit) {
    return (record.flags & setBit) != 0 ? NewBoolean((record.flags & bit) != 0) : Undefined();
}

KivValue* OptionalInteger(int32_t value) { return value == -1 ? Undefined() : NewInteger(value); }

}  // namespace

KivTextFormat* KivTextFormat::CreateFromArguments(int32_t count) {
    KivTextFormat* format = new KivTextFormat();
    if (format == nullptr) return nullptr;
    TF& r = format->mTextFormat;
    auto defined = [count](int32_t i) {
        KivValue* v = Arg(count, i);
        return v != nullptr && !v->isUndefined() ? v : nullptr;
    };
    if (KivValue* font = defined(0)) font->toString(r.font);
    if (KivValue* size = defined(1)) r.fSize = size->toFloat();
    if (KivValue* colour = defined(2)) r.colour = colour->toInteger();
    ApplyStyleArgument(r, Arg(count, 3), TF::kBold, TF::kBoldSet);
    ApplyStyleArgument(r, Arg(count, 4), TF::kItalic, TF::kItalicSet);
    ApplyStyleArgument(r, Arg(count, 5), TF::kUnderline, TF::kUnderlineSet);
    if (KivValue* align = defined(8)) {
        VyStringC text;
        align->toString(text);
        r.align = AlignOfText(text, TF::kNone);
    }
    if (KivValue* left = defined(9)) r.leftMargin = left->toInteger();
    if (KivValue* right = defined(10)) r.rightMargin = right->toInteger();
    if (KivValue* indent = defined(11)) r.indent = indent->toInteger();
    return format;
}

KivValue* KivTextFormat::GetMember(const VyStringC& name) {
    const TF& r = mTextFormat;
    if (name.Equal("align")) {
        switch (r.align) {
            case TF::kLeft: return NewString("left");
            case TF::kRight: return NewString("right");
            case TF::kCenter: return NewString("center");
            default: return Undefined();
        }
    }
    if (name.Equal("bold")) return StyleValue(r, TF::kBold, TF::kBoldSet);
    if (name.Equal("italic")) return StyleValue(r, TF::kItalic, TF::kItalicSet);
    if (name.Equal("underline")) return StyleValue(r, TF::kUnderline, TF::kUnderlineSet);
    if (name.Equal("color")) return r.colour == -1 ? Undefined() : NewInteger(r.colour & 0xFFFFFF);
    if (name.Equal("font")) return r.font.GetLength() == 0 ? Undefined() : NewString(r.font);
    if (name.Equal("indent")) return OptionalInteger(r.indent);
    if (name.Equal("leftMargin")) return OptionalInteger(r.leftMargin);
    if (name.Equal("rightMargin")) return OptionalInteger(r.rightMargin);
    if (name.Equal("size")) {
        if (r.fSize == -1.0f) return Undefined();
        KIV_ASSERT_AS(r.fSize <= 127.0f,
                      "mTextFormat.fSize <= 127.0f && \"Flash locks textformat's size property to 127. It is "
                      "recommended to reduce the size.\"");
        return NewFloat(r.fSize);
    }
    if (const char* property = UnimplementedMatch(name)) ReportUnimplemented(property);
    return nullptr;
}

bool KivTextFormat::SetMember(const VyStringC& name, KivValue* value) {
    TF& r = mTextFormat;
    VyStringC text;
    if (value != nullptr) value->toString(text);
    if (name.Equal("align")) {
        r.align = text.Equal("false") || text.Equal("none") ? static_cast<int32_t>(TF::kNone) : AlignOfText(text, r.align);
        return true;
    }
    if (name.Equal("bold")) {
        if (text.Equal("true")) r.flags |= TF::kBoldSet | TF::kBold;
        if (text.Equal("false")) r.flags = (r.flags | TF::kBoldSet) & ~TF::kBold;
        return true;
    }
    if (name.Equal("italic")) {
        if (text.Equal("true")) {
            r.flags |= TF::kItalicSet | TF::kItalic;
        } else if (text.Equal("false")) {
            r.flags = (r.flags | TF::kItalicSet) & ~TF::kItalic;
        } else {
            r.flags &= ~TF::kItalic;
        }
        return true;
    }
    if (name.Equal("underline")) {
        if (text.Equal("true")) {
            r.flags |= TF::kUnderlineSet | TF::kUnderline;
        } else if (text.Equal("false")) {
            r.flags = (r.flags | TF::kUnderlineSet) & ~TF::kUnderline;
        } else {
            r.flags = (r.flags | TF::kUnderlineSet) ^ TF::kUnderline;
        }
        return true;
    }
    const int32_t integer = value != nullptr ? value->toInteger() : 0;
    if (name.Equal("color")) {
        r.colour = integer & 0xFFFFFF;
        return true;
    }
    if (name.Equal("font")) {
        r.font = text;
        return true;
    }
    if (name.Equal("indent")) {
        r.indent = integer;
        return true;
    }
    if (name.Equal("leftMargin")) {
        r.leftMargin = integer;
        return true;
    }
    if (name.Equal("rightMargin")) {
        r.rightMargin = integer;
        return true;
    }
    if (name.Equal("size")) {
        const float size = value != nullptr ? value->toFloat() : 0.0f;
        KIV_ASSERT_AS(size <= 127.0f,
                      "pValue->toFloat() <= 127.0f && \"Flash locks textformat's size property to 127. It is "
                      "recommended to reduce the size.\"");
        r.fSize = size;
        return true;
    }
    for (const char* property : kUnimplemented) {
        if (name.Equal(property)) return true;
    }
    if (UnimplementedMatch(name) != nullptr) {
        KivDebugPrintf(3, "TextFormat: Incorrect case or unimplemented property '%s'.\n", name.c_str());
        KIV_ASSERT_AS(false, "0");
    }
    return false;
}

void KivMediaNatives::ReleaseStatics() { KivMediaColourSoundReleaseStatics(); }
