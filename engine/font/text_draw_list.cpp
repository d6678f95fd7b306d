// Text draw lists: buffers, appending, the state rules, copying with cache
// references, closing (layout) and compiling through the renderer.
#include "engine/font/text_draw_list.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/font/baseline.h"
#include "engine/font/font.h"
#include "engine/font/font_globals.h"
#include "engine/font/layout.h"
#include "engine/stdc/wstring_print.h"

namespace qv::graphics::font {

namespace {

// Keeps one text in three parallel buffers (characters, cache references, quads) that share one
// index, and moves it from open to closed to compiled. Append fills entries and marks the list
// dirty; Close lays a dirty list out with a pass chosen by the justification; Compile trades the
// quad records for the renderer's own object. The right and centred passes come back here to
// measure, release and place glyphs. A slot other than -1 is a cache reference the list owes back
// to its font, so references are released before buffers are cleared or freed. Reset is the way
// from compiled back to open.
const char kInitTag[] = "qv::graphics::font::TextDrawList::Initialize";
const char kResetTag[] = "qv::graphics::font::TextDrawList::Reset";
const char kCopyTag[] = "qv::graphics::font::TextDrawList::Copy";
const char kCloseTag[] = "qv::graphics::font::TextDrawList::Close";

// Can still return null after the assertion has reported, so callers test the result before using
// it.
IFontRenderer* RequireRenderer() {
    IFontRenderer* renderer = GetRenderer();
    QV_ASSERT_MSG(renderer != 0, "No renderer interface available.");
    return renderer;
}

// Counts 16-bit units, not code points: a surrogate pair counts as two, which matches the one
// buffer entry per unit that Append uses. The text must be non-null and terminated.
int32_t WideLength(const char16_t* text) {
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

// --- Memory ------------------------------------------------------------------------

TextDrawList* TextDrawList::Initialize(void* memory, int32_t maxStringLength) {
    TextDrawList* textDrawList = static_cast<TextDrawList*>(memory);
    QV_ASSERT_MSG(textDrawList != NULL, "Memory allocation failure.");
    QV_ASSERT_MSG(IsInitted(), "You must call qv::graphics::font::Init() before using any Tessaform font functions.");
    QV_ASSERT_MSG(maxStringLength >= 0, "String length cannot be negative.");
    if (textDrawList == nullptr) return nullptr;
    // The constructor leaves the buffer pointers null, which is how Reset knows that it has to
    // allocate them.
    textDrawList = new (memory) TextDrawList();
    // One entry more for the terminator: 5 characters need 6 entries, and an empty list still has
    // 1. A negative length counts as 0.
    textDrawList->mBufferLength = (maxStringLength >= 0 ? maxStringLength : 0) + 1;
    // Needs mBufferLength, which sizes the buffers, so it comes after the line above.
    textDrawList->Reset();
    // Assigned directly because SetTransform would also clear mAtNearPlane, which stays true for a
    // new list.
    textDrawList->mTransform = math::GetMatrix44Affine_Identity();
    return textDrawList;
}

// Runs the whole life cycle in one call. Setting the baseline marks the list dirty, so Close
// performs a layout even for null or empty text. If the renderer cannot compile, the list is still
// returned, closed but not compiled; IsCompiled tells the two apart.
TextDrawList* TextDrawList::Initialize(void* memory, Baseline* baseline, Layout* layout, Font* font, float size,
                                       uint32_t color, const char16_t* text) {
    TextDrawList* list = Initialize(memory, text ? WideLength(text) : 0);
    if (list == nullptr) return nullptr;
    list->SetBaseline(baseline);
    list->SetLayout(layout);
    list->Open();
    list->Append(font, size, color, text);
    list->Close(nullptr, nullptr);
    list->Compile();
    return list;
}

TextDrawList* TextDrawList::Initialize(void* memory, Baseline* baseline, Layout* layout, Font* font, float size,
                                       uint32_t color, const char* text) {
    // One entry per byte, because the narrow Append widens byte by byte; a multi-byte sequence
    // therefore takes several entries.
    TextDrawList* list = Initialize(memory, text ? static_cast<int32_t>(std::strlen(text)) : 0);
    if (list == nullptr) return nullptr;
    list->SetBaseline(baseline);
    list->SetLayout(layout);
    list->Open();
    list->Append(font, size, color, text);
    list->Close(nullptr, nullptr);
    list->Compile();
    return list;
}

TextDrawList* TextDrawList::Initialize(void* memory, const TextDrawList& other) {
    if (memory == nullptr) return nullptr;
    // Copy overwrites the buffer pointers without freeing them, so it is given a newly constructed
    // list that owns nothing.
    TextDrawList* list = new (memory) TextDrawList();
    list->Copy(other);
    return list;
}

// Gives back the reference of one entry. Slot becomes -1 afterwards, so a second call for the same
// index releases nothing. The index is not checked, and both mString and mCacheInfo must exist.
void TextDrawList::ReleaseSlot(int32_t i) {
    CacheInfo& info = mCacheInfo[i];
    if (info.slot != -1 && info.font != nullptr) info.font->ReleaseCachedGlyph(info.slot, mString[i]);
    info.slot = -1;
}

// The walk ends at the terminator, so this has to run before the string is cleared: with a zero in
// entry 0 the length would be 0 and the held references would be lost.
void TextDrawList::ReleaseHeldSlots() {
    if (mCacheInfo == nullptr || mString == nullptr) return;
    const int32_t length = GetLength();
    for (int32_t i = 0; i < length; ++i) ReleaseSlot(i);
}

// Overwrites entries without releasing their slots; callers release first. Buffers are tested one
// by one since some may be missing.
void TextDrawList::ClearEntries(int32_t from) {
    for (int32_t i = from; i < mBufferLength; ++i) {
        if (mString) mString[i] = 0;
        // Assigned rather than zeroed: an empty entry needs slot -1, while zero bytes would read
        // as slot 0.
        if (mCacheInfo) mCacheInfo[i] = CacheInfo{};
        if (mRenderInfo) {
            std::memset(&mRenderInfo[i], 0, sizeof(RenderInfo));
            mRenderInfo[i].texture = nullptr;
        }
    }
}

// Empties the list and reopens it from whatever state it is in, reusing buffers that exist.
// Capacity, baseline, layout, transform and colour are kept.
void TextDrawList::Reset() {
    const size_t n = static_cast<size_t>(mBufferLength > 0 ? mBufferLength : 1);
    if (mString == nullptr) mString = static_cast<char16_t*>(AllocateFontMem(n * sizeof(char16_t), 2, kResetTag));
    QV_ASSERT_MSG(mString != 0, "Memory allocation failure.");
    if (mCacheInfo != nullptr) {
        // Just existing buffers can hold references; a newly allocated one contains raw memory
        // that must not be read before ClearEntries has filled it.
        ReleaseHeldSlots();
    } else {
        mCacheInfo = static_cast<CacheInfo*>(AllocateFontMem(n * sizeof(CacheInfo), alignof(CacheInfo), kResetTag));
        QV_ASSERT_MSG(mCacheInfo != 0, "Memory allocation failure.");
    }
    if (mCompiled && mCompiledDrawList != nullptr) {
        IFontRenderer* renderer = RequireRenderer();
        if (renderer) renderer->ReleaseDrawList(mCompiledDrawList);  // without one it is lost, not misread
        mCompiledDrawList = nullptr;
    }
    // Compile frees the records, so a list that was compiled gets a new buffer here.
    if (mRenderInfo == nullptr) {
        mRenderInfo = static_cast<RenderInfo*>(AllocateFontMem(n * sizeof(RenderInfo), alignof(RenderInfo), kResetTag));
        QV_ASSERT_MSG(mRenderInfo != 0, "Memory allocation failure.");
    }
    ClearEntries(0);
    // Cleared last because the release of the compiled object above depends on mCompiled. With
    // mDirty false, closing the list unchanged skips the layout.
    mDirty = mCompiled = mClosed = false;
}

// Releases what the list owns but not the memory of the list itself. References go first, because
// giving them back needs both the string and the cache info. All pointers and flags are cleared,
// so a second call finds nothing to release.
void TextDrawList::Destroy() {
    ReleaseHeldSlots();
    if (mCompiled) {
        IFontRenderer* renderer = RequireRenderer();
        if (renderer && mCompiledDrawList) renderer->ReleaseDrawList(mCompiledDrawList);
    }
    if (mRenderInfo) FreeFontMem(mRenderInfo);
    if (mCacheInfo) FreeFontMem(mCacheInfo);
    if (mString) FreeFontMem(mString);
    mRenderInfo = nullptr;
    mCompiledDrawList = nullptr;
    mCacheInfo = nullptr;
    mString = nullptr;
    mCompiled = mClosed = mDirty = false;
}

// Expects a target that owns no buffers, since its pointers are replaced and not freed. Baseline
// and layout are shared pointers, while characters, records and the compiled object are
// duplicated.
void TextDrawList::Copy(const TextDrawList& other) {
    mTransform = other.mTransform;
    mBaseline = other.mBaseline;
    mLayout = other.mLayout;
    mColor = other.mColor;
    mRenderSpace = other.mRenderSpace;
    mAtNearPlane = other.mAtNearPlane;
    mDirty = other.mDirty;
    mClosed = other.mClosed;
    mBufferLength = other.mBufferLength;
    mDepthCompare = other.mDepthCompare;
    mCompiled = false;
    mCompiledDrawList = nullptr;
    mRenderInfo = nullptr;
    const size_t n = static_cast<size_t>(mBufferLength > 0 ? mBufferLength : 1);
    // A compiled source has no quad records left, so its compiled object is cloned instead. If
    // that yields nothing, the copy is not marked compiled and has no records until Reset
    // allocates them.
    if (other.mCompiled) {
        IFontRenderer* renderer = RequireRenderer();
        if (renderer && other.mCompiledDrawList) {
            mCompiledDrawList = renderer->CloneDrawList(other.mCompiledDrawList);
            mCompiled = mCompiledDrawList != nullptr;
        }
    } else {
        mRenderInfo = static_cast<RenderInfo*>(AllocateFontMem(n * sizeof(RenderInfo), alignof(RenderInfo), kCopyTag));
        QV_ASSERT_MSG(mRenderInfo != 0, "Memory allocation failure.");
        if (mRenderInfo && other.mRenderInfo) std::memcpy(mRenderInfo, other.mRenderInfo, n * sizeof(RenderInfo));
    }
    mString = static_cast<char16_t*>(AllocateFontMem(n * sizeof(char16_t), 2, kCopyTag));
    mCacheInfo = static_cast<CacheInfo*>(AllocateFontMem(n * sizeof(CacheInfo), alignof(CacheInfo), kCopyTag));
    QV_ASSERT_MSG(mCacheInfo != 0 && mString != 0, "Memory allocation failure.");
    // After a failed allocation, whatever buffer was obtained is still given empty contents, so
    // that length and slots read as none instead of raw memory.
    if (mString == nullptr || mCacheInfo == nullptr || other.mString == nullptr || other.mCacheInfo == nullptr) {
        if (mString) std::memset(mString, 0, n * sizeof(char16_t));
        if (mCacheInfo)
            for (size_t i = 0; i < n; ++i) mCacheInfo[i] = CacheInfo{};
        return;
    }
    // The characters must be in place before the loop, which passes them along with the slots when
    // it clones references.
    std::memcpy(mString, other.mString, n * sizeof(char16_t));
    const int32_t length = other.GetLength();
    for (int32_t i = 0; i < mBufferLength; ++i) {
        if (i < length) {
            // Copying the slot number alone would leave two lists releasing one reference;
            // CloneCachedGlyph takes the copy's own.
            mCacheInfo[i] = other.mCacheInfo[i];
            if (mCacheInfo[i].slot != -1 && mCacheInfo[i].font)
                mCacheInfo[i].font->CloneCachedGlyph(mCacheInfo[i].slot, mString[i]);
        } else {
            mCacheInfo[i] = CacheInfo{};
        }
    }
}

// --- State -------------------------------------------------------------------------

void TextDrawList::SetBaseline(Baseline* baseline) {
    QV_ASSERT_MSG(!mCompiled, "Cannot change the layout of a compiled TextDrawList.");
    QV_ASSERT_MSG(!mClosed, "Cannot change the layout of a closed TextDrawList; call Open() first.");
    // Repeats the asserted conditions so that a refused call also leaves the list unchanged.
    if (mCompiled || mClosed) return;
    mBaseline = baseline;
    // Forces the next Close to lay the text out again, even if no characters were added.
    mDirty = true;
}

void TextDrawList::SetLayout(Layout* layout) {
    QV_ASSERT_MSG(!mCompiled, "Cannot change the layout of a compiled TextDrawList.");
    QV_ASSERT_MSG(!mClosed, "Cannot change the layout of a closed TextDrawList; call Open() first.");
    if (mCompiled || mClosed) return;
    // The pointer is stored, not the settings: Close reads the justification and FinalizeLayout
    // the clip rectangle through it, so the object must live until the layout has run.
    mLayout = layout;
    mDirty = true;
}

// Turns closed back into open and keeps the text, so Append continues at its end. mDirty is
// untouched: opening and closing without a change does not repeat the layout.
bool TextDrawList::Open() {
    QV_ASSERT_MSG(!mCompiled, "Cannot reopen a compiled TextDrawList.");
    if (mCompiled) return false;
    mClosed = false;
    return true;
}

// Adds as many characters as fit and returns that number, so a result below the text's length
// means it was cut. Font, size and colour are stored per character, which lets one list mix them.
int32_t TextDrawList::Append(Font* font, float size, uint32_t color, const char16_t* text) {
    QV_ASSERT_MSG(font != 0, "Cannot append text without a font.");
    QV_ASSERT_MSG(mCacheInfo != 0, "Missing cache info buffer.");
    if (text == nullptr) return 0;
    QV_ASSERT_MSG(!mCompiled, "Cannot modify a compiled TextDrawList.");
    if (mCompiled) return 0;
    QV_ASSERT_MSG(!mClosed, "Cannot modify a closed TextDrawList; Call Open() first.");
    if (mClosed || !HasBuffers()) return 0;
    const int32_t first = GetLength();
    int32_t i = first;
    // May run into the last entry; the step back below then gives it up. With 4 entries and an
    // empty list, "abcde" fills 0 to 3, i goes from 4 to 3, the terminator replaces 'd', and 3 is
    // returned.
    while (text[i - first] != 0 && i < mBufferLength) {
        mString[i] = text[i - first];
        mCacheInfo[i].font = font;
        mCacheInfo[i].size = size;
        mRenderInfo[i].texture = nullptr;
        mRenderInfo[i].color = color;
        ++i;
    }
    if (i == mBufferLength) --i;  // the last place belongs to the terminator
    mString[i] = 0;
    // The terminator's entry carries no font or slot, including when a character was written there
    // a moment ago.
    mCacheInfo[i].font = nullptr;
    mCacheInfo[i].slot = -1;
    const int32_t appended = i - first;
    // A full list or an empty text adds nothing, and then an existing layout stays valid.
    if (appended > 0) mDirty = true;
    return appended;
}

int32_t TextDrawList::Append(Font* font, float size, uint32_t color, const char* text) {
    QV_ASSERT_MSG(font != 0, "Cannot append text without a font.");
    if (text == nullptr) return 0;
    const size_t length = std::strlen(text);
    auto* wide = static_cast<char16_t*>(
        AllocateFontMem((length + 1) * sizeof(char16_t), 2, "qv::graphics::font::TextDrawList::Append"));
    QV_ASSERT_MSG(wide != 0, "Memory allocation failure.");
    if (wide == nullptr) return 0;
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes 0x00E9, where a
    // signed char would give 0xFFE9. The loop includes index length, which copies the terminator.
    for (size_t i = 0; i <= length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    const int32_t appended = Append(font, size, color, wide);
    FreeFontMem(wide);
    return appended;
}

// Formats into a temporary buffer of the list's length plus a terminator
// and appends the text.
template <typename Char, typename Print>
int32_t TextDrawList::AppendPrinted(Font* font, float size, uint32_t color, Print print) {
    if (mBufferLength <= 0) return 0;
    auto* buffer = static_cast<Char*>(AllocateFontMem((static_cast<size_t>(mBufferLength) + 1) * sizeof(Char),
                                                      alignof(Char), "qv::graphics::font::TextDrawList::AppendV"));
    QV_ASSERT_MSG(buffer != 0, "Memory allocation failure.");
    if (buffer == nullptr) return 0;
    buffer[0] = 0;
    // Together with the first zero this keeps the buffer terminated even if the printer writes
    // nothing or uses up the whole length it was told.
    buffer[mBufferLength] = 0;
    // The limit equals the list's entry count, terminator included, so formatted text is cut at
    // the capacity of an empty list; Append cuts it further if characters are already present.
    print(buffer, static_cast<uint32_t>(mBufferLength));
    // The type of Char selects the overload, so narrow output is widened there and 16-bit output
    // goes in directly.
    const int32_t appended = Append(font, size, color, buffer);
    FreeFontMem(buffer);
    return appended;
}

// Formatting consumes args, so the caller must not read from it again without a new va_start, and
// still owes the va_end.
int32_t TextDrawList::AppendV(Font* font, float size, uint32_t color, const char* format, va_list args) {
    if (format == nullptr) return 0;
    return AppendPrinted<char>(font, size, color,
                               [&](char* buffer, uint32_t length) { std::vsnprintf(buffer, length, format, args); });
}

int32_t TextDrawList::AppendF(Font* font, float size, uint32_t color, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t appended = AppendV(font, size, color, format, args);
    va_end(args);
    return appended;
}

// Same path as the narrow version, but with a 16-bit buffer, so no widening copy is made.
int32_t TextDrawList::AppendV(Font* font, float size, uint32_t color, const char16_t* format, va_list args) {
    if (format == nullptr) return 0;
    return AppendPrinted<char16_t>(font, size, color, [&](char16_t* buffer, uint32_t length) {
        core::stdc::Wvsnprintf(buffer, length, format, args);
    });
}

int32_t TextDrawList::AppendF(Font* font, float size, uint32_t color, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t appended = AppendV(font, size, color, format, args);
    va_end(args);
    return appended;
}

// --- Layout --------------------------------------------------------------------------

void TextDrawList::Close(LayoutResult* result, GlyphProperty* properties) {
    // On this return and on the one for an unchanged list, result and properties are not written.
    if (mClosed || mCompiled) return;
    if (!mDirty) {
        mClosed = true;
        return;
    }
    QV_ASSERT_MSG(mCacheInfo != 0, "Missing cache info buffer.");
    if (!HasBuffers()) return;

    Baseline* baseline = nullptr;
    if (mBaseline != nullptr) {
        // The layout works on a clone, so the caller's baseline object is not the one handed to
        // the passes.
        baseline = mBaseline->Clone();
    } else {
        void* memory = AllocateFontMem(sizeof(HorizontalBaseline), alignof(HorizontalBaseline), kCloseTag);
        baseline = HorizontalBaseline::Create(memory, 0.0f, 0.0f);
        const int32_t length = GetLength();
        for (int32_t i = 0; baseline && i < length; ++i) {
            if (mCacheInfo[i].font == nullptr) continue;
            // Without a baseline of its own, the list takes its line spacing from the first
            // character that has a font; larger text further on does not widen it. Empty text sets
            // no spacing.
            baseline->SetNextLineOffset(0.0f, mCacheInfo[i].font->GetLeadingDistance(mCacheInfo[i].size));
            break;
        }
    }
    QV_ASSERT_MSG(baseline != 0, "Memory allocation failure.");
    if (baseline == nullptr) return;

    LayoutResult layoutResult;
    // Leaves the box at zeros when no glyph is visible, because GetBoundingBox does not write in
    // that case.
    std::memset(&layoutResult, 0, sizeof(layoutResult));
    // A list without a layout is treated as left justified: -1 is left, 0 centred, 1 right.
    const int32_t justification = mLayout ? mLayout->mJustification : -1;
    // One record more than there are characters, for the terminator: "abc" gives 4. A caller's
    // properties array is used in place without a size check and should have the same room.
    const int32_t n = GetLength() + 1;
    GlyphProperty* prop = properties;
    if (prop == nullptr) {
        prop = static_cast<GlyphProperty*>(AllocateFontMem(sizeof(GlyphProperty) * n, 4, kCloseTag));
        QV_ASSERT_MSG(prop != 0, "Memory allocation failure.");
    }
    if (prop != nullptr) {
        if (justification == -1) {
            TextLayout::LayoutLeftJustified(this, baseline, &layoutResult, prop);
        } else if (justification == 0 || justification == 1) {
            auto* info = static_cast<GlyphInfo*>(AllocateFontMem(sizeof(GlyphInfo) * n, alignof(GlyphInfo), kCloseTag));
            QV_ASSERT_MSG(info != 0, "Memory allocation failure.");
            if (info != nullptr) {
                // The allocation is raw memory; construction gives the records defined slots and
                // textures before the passes see them.
                for (int32_t i = 0; i < n; ++i) new (&info[i]) GlyphInfo();
                if (justification == 0) {
                    TextLayout::LayoutCenterJustified(this, baseline, &layoutResult, prop, info);
                } else {
                    TextLayout::LayoutRightJustified(this, baseline, &layoutResult, prop, info);
                }
                FreeFontMem(info);
            }
        } else {
            QV_ASSERT_MSG(false, "Invalid justification mode.");
        }
        // A caller's array stays with the caller, filled by the layout.
        if (properties == nullptr) FreeFontMem(prop);
    }
    // Release ends the baseline's own use and the memory is freed separately; clone and default
    // baseline take the same path.
    baseline->Release();
    FreeFontMem(baseline);
    mDirty = false;
    // Must be set before the bounds are read, since GetBoundingBox asserts a closed list.
    mClosed = true;
    if (result != nullptr) {
        GetBoundingBox(layoutResult.box);
        layoutResult.boundsValid = 1;
        *result = layoutResult;
    }
}

// Closes an open list first. The string and cache info survive, and the slots stay held, because
// the compiled quads still refer to glyphs in the cache pages.
void TextDrawList::Compile() {
    if (mCompiled) return;
    if (!mClosed) Close(nullptr, nullptr);
    IFontRenderer* renderer = RequireRenderer();
    if (renderer == nullptr || mRenderInfo == nullptr) return;
    CompiledDrawList* compiled = renderer->CompileDrawList(mRenderInfo, GetLength());
    // On failure the records are kept and the list stays closed, so Compile can be tried again.
    if (compiled == nullptr) return;
    // Freed after the renderer has built its object from them; from here on GetRenderInfo returns
    // null and HasBuffers is false.
    FreeFontMem(mRenderInfo);
    mRenderInfo = nullptr;
    mCompiledDrawList = compiled;
    mCompiled = true;
}

// Writes minimum x, maximum x, minimum y, maximum y over the drawable glyphs. With none, box keeps
// what the caller put there, so it should be initialised beforehand.
void TextDrawList::GetBoundingBox(float box[4]) const {
    QV_ASSERT_MSG(!mCompiled, "Cannot get the bounding box of a compiled TextDrawList.");
    if (mCompiled) return;
    QV_ASSERT_MSG(mClosed, "Cannot reliably get bounds of an open TextDrawList; call Close() first.");
    QV_ASSERT_MSG(mRenderInfo != 0, "Incomplete TextDrawList.");
    QV_ASSERT_MSG(mCacheInfo != 0, "Missing cache info buffer.");
    if (!HasBuffers()) return;
    bool first = true;
    const int32_t length = GetLength();
    for (int32_t i = 0; i < length; ++i) {
        const RenderInfo& r = mRenderInfo[i];
        // Blank, clipped and missing glyphs have no texture and do not enlarge the box.
        if (mCacheInfo[i].font == nullptr || r.texture == nullptr) continue;
        if (first) {
            // Starts from a real corner: starting from zero would give text between x 10 and 20 a
            // minimum of 0.
            box[0] = box[1] = r.cornerX[0];
            box[2] = box[3] = r.cornerY[0];
            first = false;
        }
        // All four corners are compared, because in a rotated quad any of them can be the
        // outermost.
        for (int c = 0; c < 4; ++c) {
            if (r.cornerX[c] < box[0]) box[0] = r.cornerX[c];
            if (r.cornerX[c] > box[1]) box[1] = r.cornerX[c];
            if (r.cornerY[c] < box[2]) box[2] = r.cornerY[c];
            if (r.cornerY[c] > box[3]) box[3] = r.cornerY[c];
        }
    }
}

// Measures the first count characters at the default angle. A found glyph leaves a temporary cache
// reference in info[i].slot, separate from the one in mCacheInfo; ReleaseAllGlyphProperties gives
// it back.
void TextDrawList::GetAllGlyphProperties(int32_t count, GlyphProperty* prop, GlyphInfo* info) {
    QV_ASSERT_MSG(info != 0, "Cannot initialize NULL pointer.");
    QV_ASSERT_MSG(prop != 0, "Cannot initialize NULL pointer.");
    if (info == nullptr || prop == nullptr || !HasBuffers()) return;
    for (int32_t i = 0; i < count; ++i) {
        prop[i] = GlyphProperty{};
        info[i] = GlyphInfo{};
        Font* font = mCacheInfo[i].font;
        const char16_t c = mString[i];
        // Line feed, carriage return and entries without a font keep default records and take no
        // reference.
        if (font == nullptr || c == 0 || c == 10 || c == 13) continue;
        float size = mCacheInfo[i].size;
        Angle angle;
        bool found = font->GetGlyph(&info[i], c, size, angle);
        if (!found) {
            // The replacement is stored in the text itself, so the later release and the final
            // fetch use the same character that was measured.
            mString[i] = font->GetDefaultCharacter();
            // The failed attempt may have changed size and angle, so both start afresh.
            size = mCacheInfo[i].size;
            angle = Angle();
            found = font->GetGlyph(&info[i], mString[i], size, angle);
        }
        if (!found) {
            // The character drops out of the layout but keeps its place in
            // the text, so the characters after it stay part of the list.
            ReleaseSlot(i);
            // With a null font, FinalizeLayout gives this entry no texture and the bounds skip it.
            mCacheInfo[i].font = nullptr;
            info[i] = GlyphInfo{};
            continue;
        }
        // Compensates for a glyph delivered at another size: 18 requested and 12 delivered gives
        // 1.5. A size of zero or less falls back to 1 instead of dividing.
        prop[i].scale = size > 0.0f ? mCacheInfo[i].size / size : 1.0f;
    }
}

// Undoes the references taken while measuring. Font and character must still be those of the
// measurement, as both identify the glyph to the cache. Slots become -1, so repeating the call
// does nothing.
void TextDrawList::ReleaseAllGlyphProperties(int32_t count, GlyphInfo* info) {
    QV_ASSERT_MSG(info != 0, "NULL pointer provided.");
    if (info == nullptr || !HasBuffers()) return;
    for (int32_t i = 0; i < count; ++i) {
        if (info[i].slot == -1 || mCacheInfo[i].font == nullptr) continue;
        mCacheInfo[i].font->ReleaseCachedGlyph(info[i].slot, mString[i]);
        info[i].slot = -1;
    }
}

// Turns pen positions into quads. Glyphs are fetched again because measuring used the default
// angle, while prop now holds the final one; the reference from this fetch is the one the list
// keeps.
void TextDrawList::FinalizeLayout(int32_t count, GlyphProperty* prop, GlyphInfo* info) {
    QV_ASSERT_MSG(prop != 0, "NULL pointer provided.");
    QV_ASSERT_MSG(info != 0, "NULL pointer provided.");
    if (info == nullptr || prop == nullptr || !HasBuffers()) return;
    for (int32_t i = 0; i < count; ++i) {
        RenderInfo& r = mRenderInfo[i];
        Font* font = mCacheInfo[i].font;
        if (info[i].texture != nullptr && font != nullptr) {
            float size = mCacheInfo[i].size;
            // A copy, so that the angle the font delivers can be compared with the one requested.
            Angle delivered = prop[i].angle;
            GlyphInfo glyph;
            const bool glyphFound = font->GetGlyph(&glyph, mString[i], size, delivered);
            QV_ASSERT_MSG(glyphFound, "Failed to re-rasterize glyph 0x%04X.", mString[i]);
            if (glyphFound) {
                // The old reference is dropped after the new one was taken, so a glyph that is the
                // same in both does not lose its last reference in between.
                ReleaseSlot(i);
                mCacheInfo[i].slot = glyph.slot;
                // A glyph without area, such as a blank, is not drawn but keeps its slot.
                r.texture = (glyph.width != 0 && glyph.height != 0) ? glyph.texture : nullptr;
                r.texLeft = glyph.x;
                // Right and bottom are one past the last texel: x 100 with width 12 gives 100 and
                // 112.
                r.texRight = static_cast<uint16_t>(glyph.x + glyph.width);
                r.texTop = glyph.y;
                r.texBottom = static_cast<uint16_t>(glyph.y + glyph.height);
                // If the font delivered the requested angle, the image is already turned and the
                // quad must not turn again; otherwise the quad itself is rotated by the requested
                // angle.
                const float rotation =
                    prop[i].angle.SameRotation(delivered) ? 0.0f : prop[i].angle.Radians();
                TextLayout::QuadCorners(glyph, prop[i].position, prop[i].scale, prop[i].verticalKern, delivered,
                                        rotation, r.cornerX, r.cornerY);
                const Layout* layout = mLayout;
                if (layout && layout->mClipEnabled && r.texture) {
                    for (int c = 0; c < 4; ++c) {
                        // Clipping drops the whole glyph as soon as one corner lies outside; it
                        // does not trim the quad. A corner exactly on the edge still counts as
                        // inside.
                        if (r.cornerX[c] < layout->mClipRect.minX || r.cornerX[c] > layout->mClipRect.maxX ||
                            r.cornerY[c] < layout->mClipRect.minY || r.cornerY[c] > layout->mClipRect.maxY) {
                            r.texture = nullptr;  // the slot stays held
                            break;
                        }
                    }
                }
                continue;
            }
        }
        // Reached by entries without a font or measured texture, and when the second fetch fails.
        // Without a texture nothing is drawn, and the four corners collapse onto the pen position,
        // so the record still holds the character's place.
        ReleaseSlot(i);
        r.texture = nullptr;
        for (int c = 0; c < 4; ++c) {
            r.cornerX[c] = prop[i].position.x;
            r.cornerY[c] = prop[i].position.y;
        }
    }
}

}  // namespace qv::graphics::font
