// Color (type 18), Sound (type 13) and TextFormat (type 28): made by `new`.
#pragma once

#include <cstdint>

#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_object.h"

class KivScriptColour : public KivObject {
  public:
    // Keeps `target` only when it is a handle of a sprite or dynamic text.
    explicit KivScriptColour(KivValue* target);
    KivValue* GetMember(const VyStringC& name) override;
    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;
    KivValue* GetTarget() const { return mpTarget; }

  private:
    KivValue* mpTarget = nullptr;  // one reference
};

// A Sound keeps the movie of the clip it was made on for its whole life,
// also once that clip is removed, given another movie or its level emptied:
// the attached sound and name lie in that movie, so they stay valid with it.
class KivSound : public KivObject {
  public:
    // `clip` must be a handle with a bound sprite instance; its movie is held
    // until DestroyGCPointers.
    explicit KivSound(KivValue* clip);
    KivValue* GetMember(const VyStringC& name) override;
    void DestroyGCPointers() override;

    void* GetMovie() const { return mpMovie; }
    void* GetAttachedSound() const { return mpSound; }
    const char* GetAttachedName() const { return mpName; }
    void Attach(void* sound, const char* name) {
        mpSound = sound;
        mpName = name;
    }

  private:
    void* mpMovie = nullptr;       // one hold (KivMediaHooks::holdSpriteMovie)
    void* mpSound = nullptr;       // the host's sound of a character of mpMovie
    const char* mpName = nullptr;  // the export name, in mpMovie's bytes
};

struct KivTextFormatRecord {
    enum Align : int32_t { kLeft = 0, kRight = 1, kCenter = 2, kNone = 3 };
    static constexpr uint32_t kBold = 1u << 0;
    static constexpr uint32_t kItalic = 1u << 4;
    static constexpr uint32_t kUnderline = 1u << 8;
    static constexpr uint32_t kBoldSet = 1u << 16;
    static constexpr uint32_t kItalicSet = 1u << 20;
    static constexpr uint32_t kUnderlineSet = 1u << 24;
    static constexpr uint32_t kConstructed = 1u << 1;

    VyStringC font;
    float fSize = -1.0f;
    int32_t colour = -1;
    int32_t align = kNone;
    uint32_t flags = kConstructed;
    int32_t indent = -1;
    int32_t leftMargin = -1;
    int32_t rightMargin = -1;

    // Copies every field of `from` that is set; an empty font never
    // overrides.
    void Merge(const KivTextFormatRecord& from) {
        if (!from.font.IsEmpty()) font = from.font;
        if (from.fSize != -1.0f) fSize = from.fSize;
        if (from.colour != -1) colour = from.colour;
        if (from.align != kNone) align = from.align;
        if (from.flags != kConstructed) flags = from.flags;
        if (from.indent != -1) indent = from.indent;
        if (from.leftMargin != -1) leftMargin = from.leftMargin;
        if (from.rightMargin != -1) rightMargin = from.rightMargin;
    }
};

class KivTextFormat : public KivObject {
  public:
    KivTextFormat() : KivObject(KivVFT_TextFormat, 8) {}
    explicit KivTextFormat(const KivTextFormatRecord& record) : KivObject(KivVFT_TextFormat, 8), mTextFormat(record) {}
    // `new TextFormat(font, size, colour, bold, italic, underline, url,
    // target, align, leftMargin, rightMargin, indent, leading)`.
    static KivTextFormat* CreateFromArguments(int32_t count);

    KivValue* GetMember(const VyStringC& name) override;
    bool SetMember(const VyStringC& name, KivValue* value) override;
    KivTextFormatRecord& Record() { return mTextFormat; }

  private:
    KivTextFormatRecord mTextFormat;
};

namespace KivMediaNatives {
void ReleaseStatics();
}  // namespace KivMediaNatives
