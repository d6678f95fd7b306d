// Checks of the sample host's screenshots shared by the end-to-end cases:
// against the reference pictures in tests/e2e/reference, and against pixels
// computed from the sample's layout, so that a wrong picture cannot pass as
// its own reference.
#pragma once

#include <cstdint>
#include <string>

#include "tests/e2e/png_image.h"
#include "tools/kivsample/sample_layout.h"

constexpr int kFlatTolerance = 3;        // computed colours of flat fills
constexpr int kReferenceTolerance = 12;  // per channel, against the references

inline uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFFu; }

// The picture against reference/NAME.png. On a mismatch NAME.actual.png and
// NAME.diff.png go into the working directory; ZQ_E2E_UPDATE=1 rewrites the
// reference instead.
void CompareWithReference(const std::string& name, const RgbImage& actual);

// A filled rectangle of the sample's layout on the background, with a
// one-pixel outline.
void ExpectRect(const RgbImage& image, const SampleRect& r, uint32_t fill, uint32_t outline);

// Whether any pixel of the rectangle is (nearly) white.
bool AnyWhite(const RgbImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);

// The lines of text drawn in an edit text of the layout: bands of rows with
// white pixels inside its box.
uint32_t TextLines(const RgbImage& image, const SampleField& field);

// The load screen as laid out: its panel, one line each in the headline and
// synopsis fields, `bodyLines` in the body, and nothing of the texts right of
// their fields (a text that is not wrapped runs past its field).
void ExpectLoadScreen(const RgbImage& image, uint32_t bodyLines);
