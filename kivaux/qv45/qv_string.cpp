/*
 * Lays out one text field when the string is made and draws it at each Render. The constructor
 * converts the text to UCS-2, picks the line metrics, runs the font engine's layout through a draw
 * list and writes the measured sizes and scroll limits back into the field record. Glyphs stay
 * relative to the baseline, and the alignment offset and ascent are added only in Render's matrix.
 * Background and border go through the render manager's batch, while the glyphs go straight to the
 * font renderer, so the batch is flushed in between.
 */
#include "kivaux/qv45/qv_string.h"

#include <climits>
#include <cmath>
#include <new>

#include "engine/core/resource/resource_allocator.h"
#include "engine/font/baseline.h"
#include "engine/font/font.h"
#include "engine/font/layout.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/text_draw_list.h"
#include "engine/math/matrix.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_report.h"
#include "kivaux/qv45/qv_font.h"
#include "kivaux/qv45/qv_render_manager.h"

namespace Vy::kivaux::runtime {

namespace font = qv::graphics::font;

namespace {

constexpr float kMargin = 2.0f;
// Render space 3: the glyph quads go through the view and projection like
// the rest of the stage, not through a screen-pixel mapping.
constexpr int8_t kWorldRenderSpace = 3;
// Depth compare 7 makes the glyphs pass every depth test.
constexpr int8_t kDepthAlways = 7;
constexpr float kWrapBottomLimit = 10000000.0f;

// 0x00RRGGBB to the engine's order (red in the low byte), alpha 255.
uint32_t EngineColour(uint32_t rgb) {
    // Red and blue change places: 0x00112233 becomes 0xFF332211.
    return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

// Whole lines that a field `height` high shows: truncated height over
// truncated line height, as the runtime has always counted; lines less than
// a pixel high (their truncation is 0) count by their real height instead.
int32_t VisibleLines(float height, float lineHeight) {
    // A height of 100.9 with lines of 12.7 counts 100 / 12 = 8 lines. In the other branch the
    // result is capped, since converting a float too large for an int32_t is undefined.
    const auto whole = static_cast<int32_t>(lineHeight);
    if (whole > 0) return static_cast<int32_t>(height) / whole;
    const float lines = std::floor(height / lineHeight);
    return lines >= static_cast<float>(INT32_MAX / 2) ? INT32_MAX / 2 : static_cast<int32_t>(lines);
}

// Marked maybe_unused because it is called only inside QVAUX_CHECK conditions.
[[maybe_unused]] bool ValidAlignment(int32_t a) { return a >= KivStringAlignment_Left && a <= KivStringAlignment_None; }

// The transform entry as an affine matrix: rows X, Y, Z and translation.
struct Affine {
    float x[3], y[3], z[3], t[3];
};

// Without a transform entry this is the identity. The fourth column of the entry is dropped, which
// is why Put can set w to 1.
Affine EntryMatrix(const BaseRenderParams& params) {
    Affine m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    if (const KivTransformEntry* e = params.GetTransform()) {
        for (int i = 0; i < 3; ++i) {
            m.x[i] = e->matrix[0][i];
            m.y[i] = e->matrix[1][i];
            m.z[i] = e->matrix[2][i];
            m.t[i] = e->matrix[3][i];
        }
    }
    return m;
}

void Put(QvVertexXYZUVRGBA& v, const Affine& m, float x, float y, uint32_t colour) {
    v.x = x * m.x[0] + y * m.y[0] + m.t[0];
    v.y = x * m.x[1] + y * m.y[1] + m.t[1];
    v.z = x * m.x[2] + y * m.y[2] + m.t[2];
    v.w = 1.0f;
    v.u = v.v = 0.0f;
    v.colour = colour;
    v.pad = 0;
}

}  // namespace

uint16_t* QvString::CreateUCS2String(const char* text, int32_t length, int32_t* count) {
    *count = 0;
    QVAUX_CHECK(length > 0, "length > 0", "QvString::CreateUCS2String: 0 length");
    if (length <= 0) return nullptr;
    // UTF-8 never gives more UCS-2 units than it has bytes, so one unit per byte plus a terminator
    // is enough: 5 bytes of text get 12 bytes. The caller frees the result with CoreFree.
    auto* ucs2 = static_cast<uint16_t*>(CoreAlloc(2 * static_cast<size_t>(length) + 2, "QvString_UCS2"));
    QVAUX_CHECK(ucs2 != nullptr, "ucs2 != NULL", "QvString::CreateUCS2String: malloc failed");
    if (ucs2 == nullptr) return nullptr;
    // A field's closing line feed would lay out as an empty last line.
    if (text[length - 1] == '\n') --length;
    *count = IString::UTF8ToUCS2(text, length, ucs2);
    return ucs2;
}

// Returns how far right of the field's left edge the justification point lies; box is the field's
// autoSize, w the field width and t the text width. With box None and w = 100, a text of t = 40
// gives 2 for left, 98 for right and 50 for centre. Text that does not fit is anchored by its own
// width instead: right-aligned with t = 120 it gives 122, so the line runs from 2 to 122 and
// starts at the left margin.
float QvString::GetBaselineOffsetX(int32_t alignment, int32_t box, bool wrap, float w, float t) {
    QVAUX_CHECK(ValidAlignment(alignment) && ValidAlignment(box), "bad KivStringAlignment");
    QVAUX_CHECK(!(wrap && t > w), "!(bWordWrap && fTextWidth > fFieldWidth)");
    const bool fits = w >= t;
    switch (alignment) {
        case KivStringAlignment_Left:
        case KivStringAlignment_None:
            if (box == KivStringAlignment_None) return kMargin;
            if (box == KivStringAlignment_Right) return wrap ? kMargin : -kMargin;
            if (box == KivStringAlignment_Center) return wrap ? kMargin : 0.0f;
            return alignment == KivStringAlignment_Left ? kMargin : 0.0f;
        case KivStringAlignment_Right:
            if (fits && (wrap || box == KivStringAlignment_None)) return w - kMargin;
            if (box == KivStringAlignment_Right) return t - kMargin;
            if (box == KivStringAlignment_Center) return t;
            return t + kMargin;
        case KivStringAlignment_Center:
            if (fits && (wrap || box == KivStringAlignment_None)) return w / 2.0f;
            if (box == KivStringAlignment_Right || box == KivStringAlignment_Center) return t / 2.0f;
            return t / 2.0f + kMargin;
        default:
            return 0.0f;
    }
}

void QvString::CreateLayout(int32_t alignment) {
    QVAUX_CHECK(alignment <= 4, "alignment <= 4", "QvString::InitLayout: bad KivStringAlignment");
    const int32_t justification = alignment == KivStringAlignment_Right    ? font::Layout::JUSTIFY_RIGHT
                                  : alignment == KivStringAlignment_Center ? font::Layout::JUSTIFY_CENTER
                                                                           : font::Layout::JUSTIFY_LEFT;
    mLayoutResource = qv::GetDefaultAllocator()->Allocate(font::Layout::GetResourceDescriptor(), "Layout Resource");
    if (void* memory = mLayoutResource.GetMainMemory()) mpLayout = font::Layout::Initialize(memory, justification);
    QVAUX_CHECK(mpLayout != nullptr, "(mpLayout)");
}

void QvString::CreateBaseline(float x, float y, float lineHeight) {
    mBaselineResource = qv::GetDefaultAllocator()->Allocate(font::HorizontalBaseline::GetResourceDescriptor(x, y),
                                                            "Baseline Resource");
    mpBaseline = font::HorizontalBaseline::Create(mBaselineResource.GetMainMemory(), x, y);
    QVAUX_CHECK(mpBaseline != nullptr, "(pBaseline)");
    // Each further line goes one line height down, as y grows downwards here.
    if (mpBaseline != nullptr) mpBaseline->SetNextLineOffset(0.0f, lineHeight);
}

// Besides building the string this updates the caller's record: text size, scroll limits and, for
// an auto-sized field, its right and bottom edges. mBox is copied first and so starts from the
// edges the record came in with.
QvString::QvString(KivTextFieldRecord* p, QvFont* qvFont, QvRenderManager* renderManager)
    : mBox{p->left, p->top, p->right, p->bottom},
      mTextColour(EngineColour(p->textColour)),
      mBackgroundColour(EngineColour(p->backgroundColour)),
      mBorderColour(EngineColour(p->borderColour)),
      mpRenderManager(renderManager) {
    mFlags = (p->drawsBackground & 1) | (p->drawsBorder & 1) << 1;
    QVAUX_CHECK(qvFont != nullptr, "(pFont)");
    font::Font* engineFont = qvFont != nullptr ? qvFont->GetFont() : nullptr;

    int32_t count = 0;
    uint16_t* ucs2 = nullptr;
    // Null or empty text leaves count at 0; the draw list is still made, opened and closed, and
    // the measurements come out as an empty field's.
    if (p->text != nullptr && p->text[0] != 0) {
        int32_t length = 0;
        while (p->text[length] != 0) ++length;
        ucs2 = CreateUCS2String(p->text, length, &count);
    }
    mDrawListResource = qv::GetDefaultAllocator()->Allocate(font::TextDrawList::GetResourceDescriptor(count),
                                                            "Draw List Resource");
    if (void* memory = mDrawListResource.GetMainMemory()) mpDrawList = font::TextDrawList::Initialize(memory, count);
    if (mpDrawList != nullptr) mpDrawList->SetRenderSpace(kWorldRenderSpace);

    // Line metrics: the fixed extents of the font's table first, the font's own otherwise.
    const float pointSize = p->fontSize;
    QVAUX_CHECK(pointSize > 0.f, "(fPointSize > 0.f)");
    float ascent = 0.0f, descent = 0.0f, lineHeight = 0.0f;
    // The table is not asked above 127 points. There and when it has no entry, lineHeight is still
    // 0 and the engine font supplies all three values.
    if (pointSize <= 127.0f && qvFont != nullptr) {
        if (const QvFontExtents* extents = qvFont->GetFontExtents(pointSize)) {
            ascent = extents->ascent;
            descent = extents->descent;
            lineHeight = ascent + descent;
        }
    }
    if (lineHeight <= 0.0f && engineFont != nullptr) {
        ascent = engineFont->GetAscent(pointSize);
        descent = engineFont->GetDescent(pointSize);
        lineHeight = engineFont->GetLeadingDistance(pointSize);
    }
    QVAUX_CHECK(lineHeight > 0, "(fLineHeight > 0)");

    CreateLayout(p->alignment);

    // Scroll counts from 1, so both 0 and 1 mean no scrolling. With scroll 3 and lines of 12 the
    // first baseline moves up by 24.
    const int32_t scroll = p->scroll > 0 ? p->scroll - 1 : 0;
    QVAUX_CHECK(p->scroll <= 0xFFFFFF, "nScroll <= 0xFFFFFF");
    CreateBaseline(p->left, p->top - static_cast<float>(scroll) * lineHeight, lineHeight);

    const bool wrap = p->wordWrap != 0;
    if (wrap && mpLayout != nullptr) {
        float x0 = p->left;
        if (p->alignment == KivStringAlignment_Right) x0 = -p->right;
        if (p->alignment == KivStringAlignment_Center) x0 = -(p->left + p->right) / 2.0f;
        mpLayout->mWrapRect.minX = x0;
        mpLayout->mWrapRect.maxX = x0 + p->left + p->right;
        // Glyphs rise above their baseline, so the rectangle begins one line above the first,
        // scrolled baseline.
        mpLayout->mWrapRect.minY = p->top - static_cast<float>(scroll + 1) * lineHeight;
        mpLayout->mWrapRect.maxY = kWrapBottomLimit;
        mpLayout->mWrapEnabled = true;
        mpLayout->mWordWrap = font::GetDefaultWordWrapFunction();
    }

    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x0, y0, x1, y1
    int32_t lines = 0;
    if (mpDrawList != nullptr) {
        // Layout and baseline are attached before the text is appended, and the bounds and line
        // count are known only once Close has filled in the result.
        mpDrawList->SetLayout(mpLayout);
        mpDrawList->SetBaseline(mpBaseline);
        mpDrawList->Open();
        if (ucs2 != nullptr && count > 0 && engineFont != nullptr)
            mpDrawList->Append(engineFont, pointSize, mTextColour, reinterpret_cast<const char16_t*>(ucs2));
        font::LayoutResult result{};
        mpDrawList->Close(&result, nullptr);
        if (result.boundsValid && mpDrawList->GetLength() > 0) {
            // The result orders its box as x0, x1, y0, y1, so the middle two values change places.
            // An empty list keeps the zero bounds and 0 lines.
            bounds[0] = result.box[0];
            bounds[1] = result.box[2];
            bounds[2] = result.box[1];
            bounds[3] = result.box[3];
            lines = result.numLines;
        }
    }
    CoreFree(ucs2);

    const float fieldWidth = p->right - p->left;
    // Wrapped text that still came out wider than the field is measured as having no width, while
    // its line count and height are kept.
    if (wrap && bounds[2] - bounds[0] > fieldWidth) bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0.0f;
    // The extra unit serves the offset and box arithmetic below and is taken off again at the end:
    // bounds of 0 to 40 work as 41 and are reported as 40.
    p->textWidth = bounds[2] - bounds[0] + 1.0f;
    p->textHeight = static_cast<float>(lines) * lineHeight;
    p->length = 1000.0f;

    mAscent = ascent;
    mBaselineOffsetX = GetBaselineOffsetX(p->alignment, p->autoSize, wrap, fieldWidth, p->textWidth);

    if (p->autoSize == KivStringAlignment_None) {
        // The clip rectangle must be in glyph space, before Render adds the alignment offset and
        // ascent, so the field is moved back by both. For a field from 0 to 100 and a
        // right-aligned text of 120, m is 124 and the glyphs are cut to -124..-22; Render's offset
        // of 122 turns that into -2..100.
        const float m = fieldWidth > p->textWidth + 4.0f ? fieldWidth : p->textWidth + 4.0f;
        const float o = p->alignment == KivStringAlignment_Right    ? -m
                        : p->alignment == KivStringAlignment_Center ? -m / 2.0f
                                                                    : 0.0f;
        ClipGlyphs(p->left + o, p->top - ascent, p->right + o + 2.0f, p->bottom - ascent - 1.0f);
    } else {
        p->bottom = p->top + p->textHeight - 1.0f;
        if (!wrap) p->right = p->left + p->textWidth - 1.0f;
        // Bounds are relative to the baseline, so the ascent brings them into field space. The
        // sides follow the text only without wrapping, as a wrapped field keeps its width.
        mBox.ymax = bounds[3] + ascent + 3.0f;
        if (!wrap) {
            mBox.xmin = bounds[0] + mBaselineOffsetX - 2.0f;
            mBox.xmax = bounds[2] + mBaselineOffsetX + 2.0f;
        }
    }

    if (lineHeight > 0.0f) {
        p->maxScroll = lines - VisibleLines(p->bottom - p->top, lineHeight) + 1;
        if (p->scroll > p->maxScroll) p->scroll = p->maxScroll;
    }
    p->textWidth -= 1.0f;
}

// Cuts the laid-out glyphs in place, so the cut is made once, at construction, and Render does no
// clipping of its own. It takes each glyph as an upright rectangle with corners 0 and 1 at the top
// and 2 and 3 at the bottom.
void QvString::ClipGlyphs(float cx0, float cy0, float cx1, float cy1) {
    font::RenderInfo* glyphs = mpDrawList != nullptr ? mpDrawList->GetRenderInfo() : nullptr;
    if (glyphs == nullptr) return;
    const int32_t n = mpDrawList->GetLength();
    for (int32_t i = 0; i < n; ++i) {
        font::RenderInfo& g = glyphs[i];
        if (g.texture == nullptr) continue;
        float left = g.cornerX[0], right = g.cornerX[1], top = g.cornerY[0], bottom = g.cornerY[2];
        if (right <= cx0 || left >= cx1 || bottom <= cy0 || top >= cy1) {
            g.texture = nullptr;  // wholly outside: not drawn
            continue;
        }
        // Each cut edge moves onto the rectangle and its texture coordinate
        // moves in proportion.
        const float width = right - left, height = bottom - top;
        // Sizes are taken before any cut, so a glyph cut on both sides is scaled by its full size
        // each time.
        const float texWidth = float(g.texRight) - float(g.texLeft);
        const float texHeight = float(g.texBottom) - float(g.texTop);
        float tl = g.texLeft, tr = g.texRight, tt = g.texTop, tb = g.texBottom;
        if (left < cx0 && width > 0) {
            // A glyph from 0 to 10 with texture columns 100 to 120, cut at 4, starts at column 100
            // + 20 * 4 / 10 = 108.
            tl += texWidth * (cx0 - left) / width;
            left = cx0;
        }
        if (right > cx1 && width > 0) {
            tr -= texWidth * (right - cx1) / width;
            right = cx1;
        }
        if (top < cy0 && height > 0) {
            tt += texHeight * (cy0 - top) / height;
            top = cy0;
        }
        if (bottom > cy1 && height > 0) {
            tb -= texHeight * (bottom - cy1) / height;
            bottom = cy1;
        }
        g.cornerX[0] = g.cornerX[2] = left;
        g.cornerX[1] = g.cornerX[3] = right;
        g.cornerY[0] = g.cornerY[1] = top;
        g.cornerY[2] = g.cornerY[3] = bottom;
        g.texLeft = static_cast<uint16_t>(std::lround(tl));
        g.texRight = static_cast<uint16_t>(std::lround(tr));
        g.texTop = static_cast<uint16_t>(std::lround(tt));
        g.texBottom = static_cast<uint16_t>(std::lround(tb));
    }
}

QvString::~QvString() {
    qv::IResourceAllocator* allocator = qv::GetDefaultAllocator();
    // Each object goes before the memory it was built in, and the draw list goes first because it
    // was given the layout and the baseline.
    if (mpDrawList != nullptr) mpDrawList->Destroy();
    allocator->Free(mDrawListResource);
    if (mpLayout != nullptr) font::Layout::Release(mpLayout);
    allocator->Free(mLayoutResource);
    if (mpBaseline != nullptr) mpBaseline->Release();
    allocator->Free(mBaselineResource);
}

void QvString::Release() {
    // The string deletes itself with the last reference and must not be touched afterwards; a
    // count already at 0 is left alone.
    if (mRefCount > 0 && --mRefCount == 0) CoreDelete(this);
}

void QvString::Render(const BaseRenderParams& params) {
    // This sends the geometry batched so far, so the text lands on top of it, and sets the mask
    // state that the glyphs need too.
    if (mpRenderManager == nullptr || !mpRenderManager->BeginImmediate(params)) return;
    const Affine m = EntryMatrix(params);

    if (mFlags & 1) {
        uint32_t colour = mBackgroundColour;
        params.ApplyColourTransform(colour);
        if (QvVertexXYZUVRGBA* v =
                mpRenderManager->GetVertexBuffer(QvPrimitive_TriangleList, nullptr, params, 6, 0xFFFFFFFFu)) {
            // Two triangles that share the diagonal from (xmin, ymin) to (xmax, ymax).
            const float corners[6][2] = {{mBox.xmin, mBox.ymin}, {mBox.xmax, mBox.ymax}, {mBox.xmax, mBox.ymin},
                                         {mBox.xmin, mBox.ymin}, {mBox.xmin, mBox.ymax}, {mBox.xmax, mBox.ymax}};
            for (int i = 0; i < 6; ++i) Put(v[i], m, corners[i][0], corners[i][1], colour);
        }
    }
    if (mFlags & 2) {
        uint32_t colour = mBorderColour;
        params.ApplyColourTransform(colour);
        if (QvVertexXYZUVRGBA* v =
                mpRenderManager->GetVertexBuffer(QvPrimitive_LineList, nullptr, params, 8, 0xFFFFFFFFu)) {
            // Four edges of two points each; a line list shares no points, so each corner appears
            // twice.
            const float corners[8][2] = {{mBox.xmin, mBox.ymin}, {mBox.xmin, mBox.ymax}, {mBox.xmin, mBox.ymax},
                                         {mBox.xmax, mBox.ymax}, {mBox.xmax, mBox.ymax}, {mBox.xmax, mBox.ymin},
                                         {mBox.xmax, mBox.ymin}, {mBox.xmin, mBox.ymin}};
            for (int i = 0; i < 8; ++i) Put(v[i], m, corners[i][0], corners[i][1], colour);
        }
    }
    // Background and border go out first so that they lie under the text.
    mpRenderManager->Flush();

    if (mpDrawList == nullptr) return;
    // The offset is applied along the matrix's own axes, so it scales and turns with the field:
    // under a scale of 2, an offset of (2, 10) moves the text by (4, 20).
    const float ox = mBaselineOffsetX, oy = mAscent;
    const qv::math::Matrix44Affine text(
        qv::math::Vector4(m.x[0], m.x[1], m.x[2], 0.0f), qv::math::Vector4(m.y[0], m.y[1], m.y[2], 0.0f),
        qv::math::Vector4(m.z[0], m.z[1], m.z[2], 0.0f),
        qv::math::Vector4(m.t[0] + ox * m.x[0] + oy * m.y[0], m.t[1] + ox * m.x[1] + oy * m.y[1],
                          m.t[2] + ox * m.x[2] + oy * m.y[2], 1.0f));
    // The colour transform is applied at each draw, so a fading field needs no new layout.
    uint32_t colour = mTextColour;
    params.ApplyColourTransform(colour);

    font::FontRenderer* renderer = font::FontRenderer::GetInstance();
    if (renderer == nullptr) return;
    renderer->BatchStart();
    mpDrawList->SetDepthCompare(kDepthAlways);
    mpDrawList->SetTransform(text);
    mpDrawList->SetColor(colour);
    renderer->Render(mpDrawList);
    renderer->BatchEnd();
}

IString* QvStringFactory::CreateString(void* record, IFont* font) {
    // The record must be a KivTextFieldRecord and the font a QvFont, since both casts are
    // unchecked.
    if (font == nullptr || record == nullptr) return nullptr;
    return CoreNew<QvString>("QvString", static_cast<KivTextFieldRecord*>(record), static_cast<QvFont*>(font),
                             mpRenderManager);
}

}  // namespace Vy::kivaux::runtime
