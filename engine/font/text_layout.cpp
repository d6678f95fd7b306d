// The three layout passes of a text draw list. All split the text into
// paragraphs at line breaks, break paragraphs into lines with the word-wrap
// rule, kern pairs, step a pen along the baseline and move the baseline to
// the next line after every line. The left pass fetches glyphs as it goes;
// the right and centred passes measure unrotated glyphs first and leave
// fetching and quads to FinalizeLayout.
#include <cmath>

#include "engine/font/baseline.h"
#include "engine/font/font.h"
#include "engine/font/layout.h"
#include "engine/font/text_draw_list.h"

namespace qv::graphics::font {

namespace {

// Adding half toward the sign and then cutting the fraction rounds ties away from zero on both
// sides: 2.5 gives 3 and -2.5 gives -3, so opposite kerns keep equal lengths.
float RoundHalfAway(float v) { return std::trunc(v >= 0.0f ? v + 0.5f : v - 0.5f); }

bool IsLineBreak(char16_t c) { return c == 10 || c == 13; }

// One corner past an edge is enough, so a quad that is only partly outside counts as outside. A
// corner exactly on an edge is still inside.
bool OutsideRect(const LayoutRect& rect, const float x[4], const float y[4]) {
    for (int c = 0; c < 4; ++c)
        if (x[c] < rect.minX || x[c] > rect.maxX || y[c] < rect.minY || y[c] > rect.maxY) return true;
    return false;
}

void SetTexels(RenderInfo& r, const GlyphInfo& glyph) {
    // A glyph without pixels gets no texture, which also exempts it from the wrap and clip tests
    // of the left pass.
    r.texture = (glyph.width != 0 && glyph.height != 0) ? glyph.texture : nullptr;
    r.texLeft = glyph.x;
    r.texRight = static_cast<uint16_t>(glyph.x + glyph.width);
    r.texTop = glyph.y;
    r.texBottom = static_cast<uint16_t>(glyph.y + glyph.height);
}

// Runs the paragraph loop shared by the three drivers; `line` lays out one
// line from (start, end, skipTrailingBlanks) and returns where it ends.
template <class LinePass>
void ForEachParagraph(TextDrawList* list, const char16_t* text, int32_t length, Baseline* baseline,
                      LayoutResult* result, GlyphProperty* prop, bool repeatUntilFits, LinePass line) {
    int32_t start = 0;
    for (;;) {
        int32_t end = start;
        while (end < length && !IsLineBreak(text[end])) ++end;
        const bool hardBreak = end < length;
        for (int32_t i = start; i < end; ++i) prop[i].lineStart = 0;
        // prop needs length + 1 entries: when the text is empty or ends in a line break, start
        // reaches length and this flag lands one past the last character.
        prop[start].lineStart = 1;
        if (start == end) {
            baseline->NextLine();
            ++result->numLines;
        }
        int32_t lineStart = start;
        while (lineStart < end) {
            int32_t lineEnd = line(lineStart, end, false);
            // Where a right or centred line begins depends on where it ends, so positions worked
            // out for a longer range are wrong once it wraps. The line is laid out again with the
            // shorter end until the pass accepts the end it was asked for: with end 20, answers of
            // 12, 8 and 8 settle on 8.
            if (repeatUntilFits) {
                int32_t asked = end;
                while (lineEnd != asked && lineEnd > lineStart) {
                    asked = lineEnd;
                    lineEnd = line(lineStart, asked, true);
                }
                lineEnd = asked;
            }
            if (lineEnd <= lineStart || lineEnd > end) lineEnd = end;  // a line always makes progress
            // Only a line that stops short of the paragraph end is a soft break. The last line
            // counts as a hard break if a line-break character ended it, and as neither at the end
            // of the text.
            if (lineEnd < end) {
                ++result->numSoftBreaks;
            } else if (hardBreak) {
                ++result->numHardBreaks;
            }
            prop[lineEnd].lineStart = 1;
            baseline->NextLine();
            ++result->numLines;
            lineStart = lineEnd;
        }
        if (!hardBreak) break;
        // Steps over the break character. If that was the last character, start equals length and
        // the loop runs once more for an empty line.
        start = end + 1;
    }
}

}  // namespace

// Builds the glyph box around the pen with y growing downward, in the order top left, top right,
// bottom left, bottom right, then turns and scales it about the pen. With pen (100, 50), offsets 1
// and 10, size 8 by 12, scale 1 and no kern or rotation, the corners are (101, 40), (109, 40),
// (101, 52) and (109, 52).
void TextLayout::QuadCorners(const GlyphInfo& glyph, const FloatPair& pen, float s, float verticalKern,
                             const Angle& kernAngle, float rotation, float cornerX[4], float cornerY[4]) {
    float kx = 0.0f, ky = verticalKern;
    if (kernAngle.Key() != 0 && ky != 0.0f) {
        const float d = kernAngle.Radians();
        kx = -std::sin(d) * ky;
        ky = std::cos(d) * ky;
    }
    const float ox = static_cast<float>(glyph.metadata.GetXOffset());
    const float oy = static_cast<float>(glyph.metadata.GetYOffset());
    const float w = glyph.width, h = glyph.height;
    const float x[4] = {ox + kx, ox + kx + w, ox + kx, ox + kx + w};
    const float y[4] = {ky - oy, ky - oy, ky - oy + h, ky - oy + h};
    const float c = std::cos(rotation), sn = std::sin(rotation);
    for (int i = 0; i < 4; ++i) {
        cornerX[i] = pen.x + s * (x[i] * c + y[i] * sn);
        cornerY[i] = pen.y + s * (-x[i] * sn + y[i] * c);
    }
}

void TextLayout::PairKern(const TextDrawList* list, int32_t left, int32_t right, float* x, float* y) {
    *x = *y = 0.0f;
    // Callers pass -1 when there is no left neighbour to kern against, such as at the start of a
    // line.
    if (left < 0) return;
    const CacheInfo& l = list->mCacheInfo[left];
    const CacheInfo& r = list->mCacheInfo[right];
    // A pair is kerned only within one font and at nearly one size: 24 and 24.5 still kern, 24 and
    // 25 do not.
    if (l.font == nullptr || l.font != r.font || std::fabs(l.size - r.size) >= 1.0f) return;
    float kx = 0.0f, ky = 0.0f;
    // The font's kern is a fraction of the size and is rounded to whole units after scaling:
    // -0.0625 at size 24 is -1.5, which becomes -2.
    if (!r.font->GetKern(list->mString[left], list->mString[right], &kx, &ky)) kx = ky = 0.0f;
    *x = RoundHalfAway(kx * r.size);
    *y = RoundHalfAway(ky * r.size);
}

// The wrap function works on offsets from the line start, so its answer is shifted back: with
// start 10 and index 17 it is given 7, and an answer of 5 becomes 15. A result equal to start
// means no usable break, which is why callers check start < wrap.
int32_t TextLayout::GetWrapPoint(const TextDrawList* list, int32_t start, int32_t index) {
    QV_ASSERT_MSG(index >= start, "Invalid arguments for word wrapping. (%d < %d)", index, start);
    const Layout* layout = list->mLayout;
    WordWrapFunction func = (layout && layout->mWordWrap) ? layout->mWordWrap : GetDefaultWordWrapFunction();
    QV_ASSERT_MSG(func != 0, "Failed to obtain a word wrap function.");
    if (func == nullptr || index < start) return start;
    return start + func(layout, &list->mString[start], index - start);
}

// --- Left ------------------------------------------------------------------------------

int32_t TextLayout::LayoutSubstringLeftJustified(TextDrawList* list, Baseline* baseline, GlyphProperty* prop,
                                                 int32_t start, int32_t end) {
    FloatPair pen(0.0f, 0.0f);
    Angle penAngle;
    baseline->GetStartPoint(pen, penAngle);
    const Layout* layout = list->mLayout;
    // The distance owed from the glyph before. It is applied only when the next glyph is reached,
    // because the pair's kern must be added first: advance 10, spacing 1 and kern -2 move the pen
    // by 9.
    float step = 0.0f;
    int32_t previous = -1;
    for (int32_t i = start; i < end; ++i) {
        GlyphProperty& p = prop[i];
        // Resets everything except lineStart, which the paragraph loop has already set for this
        // character.
        p = GlyphProperty{pen, Angle(), 1.0f, 0.0f, p.lineStart};
        CacheInfo& ci = list->mCacheInfo[i];
        RenderInfo& r = list->mRenderInfo[i];
        Font* font = ci.font;
        if (font == nullptr) {
            previous = -1;
            continue;
        }
        float kx, ky;
        PairKern(list, previous, i, &kx, &ky);
        p.verticalKern = ky;
        step += kx;
        // When the baseline refuses the step, the line ends at the wrap point. If there is none
        // after start, the glyph is placed anyway and the line runs on.
        if (!baseline->NextChar(pen, step, penAngle)) {
            const int32_t wrap = GetWrapPoint(list, start, i);
            if (start < wrap && wrap <= i) return wrap;
        }
        p.position = pen;

        GlyphInfo glyph;
        // GetGlyph takes size and angle as requests and may replace them with what it delivered,
        // so both are set again before each further call.
        float size = ci.size;
        Angle delivered = penAngle;
        bool found = font->GetGlyph(&glyph, list->mString[i], size, delivered);
        if (!found) {
            // The default character replaces the missing one in the string itself, so later
            // kerning and wrapping see the replacement.
            list->mString[i] = font->GetDefaultCharacter();
            size = ci.size;
            delivered = penAngle;
            found = font->GetGlyph(&glyph, list->mString[i], size, delivered);
        }
        Angle wanted = penAngle;
        if (found) {
            // The glyph turns with the baseline at its middle.
            FloatPair middle = pen;
            Angle midAngle;
            baseline->NextChar(middle, 0.5f * static_cast<float>(glyph.metadata.GetAdvance()), midAngle);
            p.angle = midAngle;
            if (!midAngle.SameRotation(penAngle)) {
                if (glyph.slot != -1) font->ReleaseCachedGlyph(glyph.slot, list->mString[i]);
                size = ci.size;
                delivered = midAngle;
                const bool glyphFound = font->GetGlyph(&glyph, list->mString[i], size, delivered);
                QV_ASSERT_MSG(glyphFound, "Failed to re-rasterize glyph 0x%04X after rotation.", list->mString[i]);
                found = glyphFound;
                wanted = midAngle;
            }
        }
        if (!found) {
            list->ReleaseSlot(i);
            // Without a font, a later pass over this character takes the early exit above, and no
            // neighbour kerns against it.
            ci.font = nullptr;
            r.texture = nullptr;
            previous = -1;
            continue;
        }
        // Characters past a wrap point may have been fetched before the line was cut and come
        // through here again on the next line, so a slot kept from that attempt is given up before
        // the new one is recorded.
        list->ReleaseSlot(i);
        ci.slot = glyph.slot;
        SetTexels(r, glyph);
        // Stretches a glyph delivered at another size to the requested one: 30 requested and 24
        // delivered give 1.25.
        p.scale = size > 0.0f ? ci.size / size : 1.0f;
        // A raster already turned to the wanted angle needs no further turn; otherwise the quad
        // itself is rotated.
        const float rotation = wanted.SameRotation(delivered) ? 0.0f : wanted.Radians();
        QuadCorners(glyph, pen, p.scale, p.verticalKern, delivered, rotation, r.cornerX, r.cornerY);
        // Blanks have no texture and so never force a wrap here; spaces may hang over the edge.
        if (layout && layout->mWrapEnabled && r.texture && OutsideRect(layout->mWrapRect, r.cornerX, r.cornerY)) {
            const int32_t wrap = GetWrapPoint(list, start, i);
            if (start < wrap && wrap <= i) return wrap;
        }
        // Clipping follows wrapping so that a glyph that can still move to the next line is not
        // dropped. A clipped glyph gives up its slot, but its advance still counts and the
        // following glyphs keep their places.
        if (layout && layout->mClipEnabled && r.texture && OutsideRect(layout->mClipRect, r.cornerX, r.cornerY)) {
            r.texture = nullptr;
            list->ReleaseSlot(i);
        }
        step = static_cast<float>(glyph.metadata.GetAdvance()) + font->GetCharacterSpacing();
        previous = i;
    }
    return end;
}

void TextLayout::LayoutLeftJustified(TextDrawList* list, Baseline* baseline, LayoutResult* result,
                                     GlyphProperty* prop) {
    const int32_t length = list->GetLength();
    // No repeated layout is needed: the start of a left line does not depend on its end, so the
    // glyphs before a wrap point are already in place.
    ForEachParagraph(list, list->mString, length, baseline, result, prop, false,
                     [&](int32_t start, int32_t end, bool) {
                         return LayoutSubstringLeftJustified(list, baseline, prop, start, end);
                     });
}

// --- Right -------------------------------------------------------------------------------

namespace {

// The angle a measured glyph takes: that of the baseline at its middle.
Angle MeasuredAngle(const Baseline* baseline, const FloatPair& pen, const GlyphInfo& glyph) {
    // Probes the middle of the bitmap on a copy of the pen: offset 1 and width 8 look 5 units
    // ahead.
    FloatPair middle = pen;
    Angle angle;
    baseline->NextChar(middle, static_cast<float>(glyph.metadata.GetXOffset()) + 0.5f * glyph.width, angle);
    return angle;
}

bool TestQuadOutside(const Layout* layout, const GlyphInfo& glyph, const GlyphProperty& p) {
    if (layout == nullptr || !layout->mWrapEnabled) return false;
    float x[4], y[4];
    // The glyph was measured upright, so the whole angle goes into the quad's rotation.
    TextLayout::QuadCorners(glyph, p.position, p.scale, p.verticalKern, p.angle, p.angle.Radians(), x, y);
    return OutsideRect(layout->mWrapRect, x, y);
}

}  // namespace

int32_t TextLayout::LayoutSubstringRightJustified(TextDrawList* list, Baseline* baseline, GlyphProperty* prop,
                                                  GlyphInfo* info, int32_t start, int32_t end,
                                                  bool skipTrailingBlanks) {
    FloatPair pen(0.0f, 0.0f);
    Angle penAngle;
    baseline->GetEndPoint(pen, penAngle);
    // On a repeated attempt the blanks at the end take no width, so the last visible glyph ends at
    // the baseline's end point.
    bool skipping = skipTrailingBlanks;
    // Kern between this character and the one to its right. It is found while handling the right
    // one but shifts the left one, so it is carried to the next round of this backward loop.
    float kernToRight = 0.0f;
    for (int32_t i = end - 1; i >= start; --i) {
        GlyphProperty& p = prop[i];
        p.position = pen;
        p.angle = penAngle;
        Font* font = list->mCacheInfo[i].font;
        if (font == nullptr || list->mString[i] == 0) {
            kernToRight = 0.0f;
            continue;
        }
        GlyphInfo& glyph = info[i];
        const bool empty = glyph.width == 0 || glyph.height == 0;
        if (skipping && empty) continue;
        skipping = false;
        const float step =
            static_cast<float>(glyph.metadata.GetAdvance()) + font->GetCharacterSpacing() + kernToRight;
        if (!baseline->NextChar(pen, -step, penAngle)) {
            // The line grows leftward, so running out of room means its tail is too long. The
            // break is sought from the last character, and wrap < end makes each retry shorter.
            const int32_t wrap = GetWrapPoint(list, start, end - 1);
            if (start < wrap && wrap < end) return wrap;
        }
        p.position = pen;
        p.angle = MeasuredAngle(baseline, pen, glyph);
        if (empty) glyph.texture = nullptr;
        float kx, ky;
        PairKern(list, i - 1 >= start ? i - 1 : -1, i, &kx, &ky);
        kernToRight = kx;
        p.verticalKern = ky;
        if (glyph.texture && TestQuadOutside(list->mLayout, glyph, p)) {
            const int32_t wrap = GetWrapPoint(list, start, end - 1);
            if (start < wrap && wrap < end) return wrap;
        }
    }
    return end;
}

void TextLayout::LayoutRightJustified(TextDrawList* list, Baseline* baseline, LayoutResult* result,
                                      GlyphProperty* prop, GlyphInfo* info) {
    const int32_t length = list->GetLength();
    if (length == 0) return;
    list->GetAllGlyphProperties(length, prop, info);
    ForEachParagraph(list, list->mString, length, baseline, result, prop, true,
                     [&](int32_t start, int32_t end, bool skip) {
                         return LayoutSubstringRightJustified(list, baseline, prop, info, start, end, skip);
                     });
    // Both arrays must stay filled until the final pass has read them, so they are released last.
    list->FinalizeLayout(length, prop, info);
    list->ReleaseAllGlyphProperties(length, info);
}

// --- Centre ------------------------------------------------------------------------------

int32_t TextLayout::LayoutSubstringCenterJustified(TextDrawList* list, Baseline* baseline, GlyphProperty* prop,
                                                   GlyphInfo* info, int32_t start, int32_t end,
                                                   bool skipTrailingBlanks) {
    FloatPair middle(0.0f, 0.0f);
    Angle middleAngle;
    baseline->GetMidPoint(middle, middleAngle);
    float width = 0.0f, trailing = 0.0f;
    bool inBlankRun = false;
    // Starts before the line, so a line of blanks alone never passes the i <= lastNonBlank checks
    // below and is not wrapped by them.
    int32_t lastNonBlank = start - 1;
    int32_t previous = -1;
    for (int32_t i = start; i < end; ++i) {
        Font* font = list->mCacheInfo[i].font;
        if (font == nullptr) {
            prop[i].position = middle;
            prop[i].angle = middleAngle;
            previous = -1;
            continue;
        }
        float kx, ky;
        PairKern(list, previous, i, &kx, &ky);
        const float advance = static_cast<float>(info[i].metadata.GetAdvance()) + font->GetCharacterSpacing();
        width += advance + kx;
        if (IsWhiteSpace(list->mString[i])) {
            // The kern before the first blank stays in the line's width; only kerns inside the
            // blank run are trailing. A 10-unit glyph and two unkerned 4-unit spaces give width 18
            // and trailing 8, so skipping blanks centres 10.
            trailing += advance + (inBlankRun ? kx : 0.0f);
            inBlankRun = true;
        } else {
            trailing = 0.0f;
            inBlankRun = false;
            lastNonBlank = i;
        }
        previous = i;
    }
    if (skipTrailingBlanks) width -= trailing;

    FloatPair pen = middle;
    Angle penAngle = middleAngle;
    if (!baseline->NextChar(pen, -0.5f * width, penAngle)) {
        const int32_t wrap = GetWrapPoint(list, start, end - 1);
        if (start < wrap && wrap < end) return wrap;
    }
    const Layout* layout = list->mLayout;
    float step = 0.0f;
    previous = -1;
    for (int32_t i = start; i < end; ++i) {
        GlyphProperty& p = prop[i];
        p.position = pen;
        p.angle = penAngle;
        Font* font = list->mCacheInfo[i].font;
        if (font == nullptr) {
            previous = -1;
            continue;
        }
        GlyphInfo& glyph = info[i];
        float kx, ky;
        PairKern(list, previous, i, &kx, &ky);
        p.verticalKern = ky;
        step += kx;
        // Trailing blanks may run past the baseline without causing a wrap.
        if (!baseline->NextChar(pen, step, penAngle) && i <= lastNonBlank) {
            const int32_t wrap = GetWrapPoint(list, start, i);
            if (start < wrap && wrap <= i) return wrap;
        }
        p.position = pen;
        p.angle = MeasuredAngle(baseline, pen, glyph);
        if (glyph.width == 0 || glyph.height == 0) glyph.texture = nullptr;
        if (i <= lastNonBlank && glyph.texture && TestQuadOutside(layout, glyph, p)) {
            // The quad may stick out on either side, and shortening the tail narrows both, so the
            // break is sought from the end of the line rather than at this glyph.
            const int32_t wrap = GetWrapPoint(list, start, end - 1);
            if (start < wrap && wrap < end) return wrap;
        }
        step = static_cast<float>(glyph.metadata.GetAdvance()) + font->GetCharacterSpacing();
        previous = i;
    }
    return end;
}

void TextLayout::LayoutCenterJustified(TextDrawList* list, Baseline* baseline, LayoutResult* result,
                                       GlyphProperty* prop, GlyphInfo* info) {
    const int32_t length = list->GetLength();
    if (length == 0) return;
    list->GetAllGlyphProperties(length, prop, info);
    ForEachParagraph(list, list->mString, length, baseline, result, prop, true,
                     [&](int32_t start, int32_t end, bool skip) {
                         return LayoutSubstringCenterJustified(list, baseline, prop, info, start, end, skip);
                     });
    list->FinalizeLayout(length, prop, info);
    list->ReleaseAllGlyphProperties(length, info);
}

}  // namespace qv::graphics::font
