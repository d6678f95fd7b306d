/*
 * Judges screenshots in two ways: against a stored PNG as a whole, and by probing single pixels at
 * positions worked out from the layout. The probes go through Near, which answers false outside
 * the image, so a picture that is too small fails the checks for a colour. AnyWhite serves
 * TextLines, and the load screen check combines both with ExpectRect.
 */
#include "tests/e2e/picture_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>

void CompareWithReference(const std::string& name, const RgbImage& actual) {
    const std::string reference = std::string(ZQ_SOURCE_DIR) + "/tests/e2e/reference/" + name + ".png";
    // Only the first character counts: "1" and "10" both rewrite the reference, while "0", an
    // empty value or an unset variable compares.
    if (const char* update = std::getenv("ZQ_E2E_UPDATE"); update != nullptr && update[0] == '1') {
        ASSERT_TRUE(WritePng(reference, actual));
        return;
    }
    RgbImage expected;
    std::string error;
    ASSERT_TRUE(ReadPng(reference, &expected, &error)) << error;
    RgbImage diff;
    // Pictures of different sizes give a nonzero count too.
    const uint32_t off = CountDifferences(actual, expected, kReferenceTolerance, &diff);
    if (off != 0) {
        WritePng(name + ".actual.png", actual);
        WritePng(name + ".diff.png", diff);
    }
    EXPECT_EQ(off, 0u) << name << ": pixels off the reference; see " << name << ".diff.png";
}

void ExpectRect(const RgbImage& image, const SampleRect& r, uint32_t fill, uint32_t outline) {
    // x1 and y1 are exclusive: with x0 = 10 and x1 = 50 the outline is probed at 10 and 49, the
    // fill at 14 and 45, the background at 7 and 52. A rectangle needs 3 pixels of margin at the
    // left and top, or the unsigned subtraction wraps and Near fails the check.
    const auto x0 = uint32_t(r.x0), y0 = uint32_t(r.y0), x1 = uint32_t(r.x1), y1 = uint32_t(r.y1);
    const uint32_t midY = (y0 + y1) / 2, midX = (x0 + x1) / 2;
    EXPECT_TRUE(Near(image, x0 + 4, midY, Rgb(fill), kFlatTolerance)) << "inside the left edge";
    EXPECT_TRUE(Near(image, x1 - 5, midY, Rgb(fill), kFlatTolerance)) << "inside the right edge";
    EXPECT_TRUE(Near(image, midX, y1 - 5, Rgb(fill), kFlatTolerance)) << "inside the bottom edge";
    EXPECT_TRUE(Near(image, x0 - 3, midY, Rgb(kSampleBackground), kFlatTolerance)) << "left of the rectangle";
    EXPECT_TRUE(Near(image, x1 + 2, midY, Rgb(kSampleBackground), kFlatTolerance)) << "right of the rectangle";
    // One row further out than at the right, clear of a bottom outline that lies on row y1.
    EXPECT_TRUE(Near(image, midX, y1 + 3, Rgb(kSampleBackground), kFlatTolerance)) << "below the rectangle";
    EXPECT_TRUE(Near(image, midX, y0 - 3, Rgb(kSampleBackground), kFlatTolerance)) << "above the rectangle";
    // The outline: one pixel on the rectangle's edges. Edges at pixel
    // centres may round either way (the stage's vertical scale is not a
    // power of two), so a horizontal line may sit one row lower.
    EXPECT_TRUE(Near(image, x0, midY, Rgb(outline), 48)) << "left outline";
    EXPECT_TRUE(Near(image, x1 - 1, midY, Rgb(outline), 48)) << "right outline";
    EXPECT_TRUE(Near(image, midX, y1 - 1, Rgb(outline), 48) || Near(image, midX, y1, Rgb(outline), 48))
        << "bottom outline";
    EXPECT_TRUE(Near(image, midX, y0, Rgb(outline), 48) || Near(image, midX, y0 + 1, Rgb(outline), 48))
        << "top outline";
}

// Both ranges are half-open, and an empty one gives false. At tolerance 40 each channel must be
// 215 or more.
bool AnyWhite(const RgbImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            if (Near(image, x, y, 0xFFFFFF, 40)) return true;
    return false;
}

uint32_t TextLines(const RgbImage& image, const SampleField& field) {
    const auto x0 = uint32_t(field.x), x1 = uint32_t(field.x + field.width);
    uint32_t lines = 0;
    bool inLine = false;
    for (auto y = uint32_t(field.y); y < uint32_t(field.y + field.height); ++y) {
        const bool lit = AnyWhite(image, x0, y, x1, y + 1);
        // Counts the steps from dark to lit: rows dark, lit, lit, dark, lit make 2. Lines with no
        // dark row between them count as one.
        if (lit && !inLine) ++lines;
        inLine = lit;
    }
    return lines;
}

void ExpectLoadScreen(const RgbImage& image, uint32_t bodyLines) {
    ExpectRect(image, kSamplePanel, kSampleLoadColour, kSampleOutlineColour);
    ExpectRect(image, kSampleButton, kSampleButtonColour, kSampleOutlineColour);
    EXPECT_EQ(TextLines(image, kSampleHeadline), 1u) << "the headline";
    EXPECT_EQ(TextLines(image, kSampleSynopsis), 1u) << "the synopsis";
    EXPECT_EQ(TextLines(image, kSampleBody), bodyLines) << "the body";
    const auto right = uint32_t(kSampleHeadline.x + kSampleHeadline.width);
    // Stops short of the panel's right bound, so its outline is not searched for white.
    EXPECT_FALSE(AnyWhite(image, right, uint32_t(kSampleHeadline.y), uint32_t(kSamplePanel.x1) - 2,
                          uint32_t(kSampleBody.y + kSampleBody.height)))
        << "the texts stay inside their fields";
    // Nothing of the main menu is left: its crest's corner shows the panel.
    EXPECT_TRUE(Near(image, uint32_t(kSampleCrest.x1) - 3, uint32_t(kSampleCrest.y1) - 3, Rgb(kSampleLoadColour),
                     kFlatTolerance))
        << "the crest is gone";
}
