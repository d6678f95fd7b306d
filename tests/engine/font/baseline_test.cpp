// Baselines and angles: points and glyph angles along each kind, the
// next-line offsets, clones and the arc constructors' checks.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/font/baseline.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

namespace font = qv::graphics::font;
using font::Angle;
using font::FloatPair;

using Baselines = fonttest::FontLibraryTest;

// Builds each kind of baseline in raw byte buffers, steps pens along it and compares points, glyph
// angles and next-line offsets with values worked out by hand. Make puts an object into an arena
// owned by the test, so the test calls Release on it and the arena gives back the bytes; a clone
// lives in font memory and needs FreeFontMem after Release. The y axis points down the screen, so
// text that climbs has a negative y direction. Where a report is expected, the DispatchCapture is
// created before the call that causes it.
float Degrees(const Angle& a) { return a.Radians() * font::kRadiansToDegrees; }

// The object lives in the newest inner vector. When the outer vector grows it moves the inner
// ones, whose heap buffers stay where they are, so pointers returned earlier remain valid while
// the arena lives.
template <class Kind, class... Args>
Kind* Make(std::vector<std::vector<uint8_t>>& arena, const Args&... args) {
    arena.emplace_back(sizeof(Kind) + 16);
    return Kind::Create(arena.back().data(), args...);
}

TEST(FontAngle, BuildsFromDegreesRadiansAndShorts) {
    // A full turn spans the 32-bit range, so 90 degrees is 4294967296 / 4 = 1073741824.
    EXPECT_EQ(Angle::FromDegrees(90.0f).value, 1073741824u);   // a quarter turn
    EXPECT_EQ(Angle::FromDegrees(450.0f).value, 1073741824u);  // brought into 0..360
    EXPECT_EQ(Angle::FromDegrees(-90.0f).value, Angle::FromDegrees(270.0f).value);
    // The largest short gives the largest angle, 0xFFFFFFFF and not 0xFFFF0000, so the low half is
    // filled too.
    EXPECT_EQ(Angle::FromShort(0xFFFF).value, 0xFFFFFFFFu);
    EXPECT_NEAR(Angle::FromRadians(font::kPi).Radians(), font::kPi, 1e-5);
    // Only the high 16 bits count here: 0x1234 equals 0x1234 whatever follows, while 0x1235 is
    // another rotation.
    EXPECT_TRUE(Angle(0x12340000).SameRotation(Angle(0x1234FFFF)));
    EXPECT_FALSE(Angle(0x12340000).SameRotation(Angle(0x12350000)));
}

TEST_F(Baselines, EachKindStepsItsPenAlongItself) {
    std::vector<std::vector<uint8_t>> arena;
    auto* horizontal = Make<font::HorizontalBaseline>(arena, 10.0f, 20.0f);
    // The pen starts off the line and the angle at 5, so the checks below show that NextChar
    // writes both: x goes 3 + 7 = 10, y is replaced by 20.
    FloatPair pen(3.0f, 99.0f);
    Angle angle(5);
    EXPECT_TRUE(horizontal->NextChar(pen, 7.0f, angle));
    EXPECT_FLOAT_EQ(pen.x, 10.0f);
    EXPECT_FLOAT_EQ(pen.y, 20.0f);  // snapped to the line
    EXPECT_EQ(angle.value, 0u);

    auto* segment = Make<font::SimpleBaseline>(arena, 0.0f, 0.0f, 100.0f, 0.0f);
    pen = FloatPair(10.0f, 5.0f);
    EXPECT_TRUE(segment->NextChar(pen, 20.0f, angle));
    EXPECT_FLOAT_EQ(pen.x, 30.0f);
    EXPECT_FLOAT_EQ(pen.y, 0.0f);
    // 90 + 20 = 110 lies beyond the segment's end at 100, so the step is refused.
    pen = FloatPair(90.0f, 0.0f);
    EXPECT_FALSE(segment->NextChar(pen, 20.0f, angle)) << "past the end of the segment";

    auto* rotated = Make<font::RotatedBaseline>(arena, FloatPair(0.0f, 0.0f), 450.0f);
    // The parameter comes back as it was given, 450, although the direction is that of 450 - 360 =
    // 90 degrees.
    EXPECT_FLOAT_EQ(rotated->GetParameter(0), 450.0f);
    EXPECT_NEAR(rotated->GetDirection().x, 0.0f, 1e-6);
    EXPECT_NEAR(rotated->GetDirection().y, -1.0f, 1e-6);  // 90 degrees: up the screen
    pen = FloatPair(0.0f, 0.0f);
    EXPECT_TRUE(rotated->NextChar(pen, 10.0f, angle));
    EXPECT_NEAR(pen.y, -10.0f, 1e-5);
    EXPECT_NEAR(Degrees(angle), 90.0f, 1e-3);

    // Each block is released through the base type; the cast relies on the Baseline being at the
    // very start of the block.
    for (auto& kind : arena) reinterpret_cast<font::Baseline*>(kind.data())->Release();
}

TEST_F(Baselines, DefaultArcRunsClockwiseOverTheTop) {
    std::vector<std::vector<uint8_t>> arena;
    // The default arc has radius 100 around the origin and spans a quarter circle centred on the
    // top, so its ends lie at 100 * cos 45 = 70.71 on both axes.
    auto* arc = Make<font::CircularArcBaseline>(arena);
    struct Case {
        void (font::Baseline::*get)(FloatPair&, Angle&) const;
        float x, y, degrees;
    } cases[] = {{&font::Baseline::GetStartPoint, -70.71f, -70.71f, 45.0f},
                 {&font::Baseline::GetMidPoint, 0.0f, -100.0f, 0.0f},
                 {&font::Baseline::GetEndPoint, 70.71f, -70.71f, 315.0f}};
    for (const Case& c : cases) {
        FloatPair p(0, 0);
        Angle a;
        (arc->*c.get)(p, a);
        EXPECT_NEAR(p.x, c.x, 0.01f);
        EXPECT_NEAR(p.y, c.y, 0.01f);
        const float d = Degrees(a);
        // An angle a hair below zero wraps to just under 360, because Angle is unsigned; it is
        // folded back to 0 before comparing with the top's 0 degrees.
        EXPECT_NEAR(d > 359.9f ? 0.0f : d, c.degrees, 0.01f);
    }
    // Stepping clockwise from the start stays on the circle and inside the arc.
    FloatPair pen(-70.71f, -70.71f);
    Angle a;
    EXPECT_TRUE(arc->NextChar(pen, 50.0f, a));
    EXPECT_NEAR(pen.Length(), 100.0f, 0.01f);
    EXPECT_GT(pen.x, -70.71f);
    // The whole quarter arc is only about 157 long, so a step of 200 cannot fit from any point on
    // it.
    EXPECT_FALSE(arc->NextChar(pen, 200.0f, a)) << "beyond the end angle";
    arc->Release();
}

TEST_F(Baselines, ArcThroughThreePointsAndItsRefusals) {
    ZQ_NEEDS_ASSERTIONS();
    std::vector<std::vector<uint8_t>> arena;
    // The three points lie on a circle of radius 100 around the origin, with the middle one at the
    // top, so centre, radius and both end angles are known exactly.
    auto* arc = Make<font::CircularArcBaseline>(arena, FloatPair(-100, 0), FloatPair(0, -100), FloatPair(100, 0));
    EXPECT_NEAR(arc->GetPoint(0).x, 0.0f, 1e-3);
    EXPECT_NEAR(arc->GetPoint(0).y, 0.0f, 1e-3);
    EXPECT_NEAR(arc->GetParameter(0), 100.0f, 1e-3);
    // Angles compare on the circle: -180 and 180 are the same start.
    EXPECT_NEAR(std::fmod(arc->GetParameter(1) + 360.0f, 360.0f), 180.0f, 1e-3);
    EXPECT_NEAR(std::fmod(arc->GetParameter(2) + 360.0f, 360.0f), 0.0f, 1e-3);
    FloatPair start(0, 0);
    Angle angle;
    arc->GetStartPoint(start, angle);
    EXPECT_NEAR(start.x, -100.0f, 1e-3);
    arc->Release();

    // The capture must exist before the next Make, since the report comes while the arc is being
    // built.
    zqtest::DispatchCapture capture;
    auto* line = Make<font::CircularArcBaseline>(arena, FloatPair(0, 0), FloatPair(1, 1), FloatPair(2, 2));
    EXPECT_TRUE(capture.ReportedMessage("Co-linear points do not define a circle."));
    EXPECT_FLOAT_EQ(line->GetParameter(0), 100.0f) << "left as the default arc";
    // A refused arc is still a constructed object, so Release is due here as well.
    line->Release();
    // The two points are 0.5 apart, which makes a radius below the required 1.
    auto* tiny = Make<font::CircularArcBaseline>(arena, FloatPair(0, 0), FloatPair(0.5f, 0), 10.0f);
    EXPECT_TRUE(capture.Reported("radius >= 1.0f"));
    tiny->Release();
}

TEST_F(Baselines, LineSpacingIsPerpendicularToTheText) {
    std::vector<std::vector<uint8_t>> arena;
    font::Baseline* kinds[] = {Make<font::HorizontalBaseline>(arena, 0.0f, 0.0f),
                               Make<font::RotatedBaseline>(arena, 0.0f, 0.0f, 0.0f),
                               Make<font::SimpleBaseline>(arena, 0.0f, 0.0f, 50.0f, 0.0f)};
    for (font::Baseline* b : kinds) {
        b->SetLineSpacing(12.0f);
        EXPECT_NEAR(b->GetNextLineOffset().x, 0.0f, 1e-5);
        EXPECT_NEAR(b->GetNextLineOffset().y, 12.0f, 1e-5) << "the next line lies below";
        // NextLine moves the control point by the offset, here from y = 0 to 12.
        b->NextLine();
        EXPECT_NEAR(b->GetPoint(0).y, 12.0f, 1e-5);
    }
    auto* vertical = Make<font::RotatedBaseline>(arena, 0.0f, 0.0f, 90.0f);
    vertical->SetLineSpacing(10.0f);
    EXPECT_NEAR(vertical->GetNextLineOffset().x, 10.0f, 1e-5);  // upward text: next line to the right
    for (auto& kind : arena) reinterpret_cast<font::Baseline*>(kind.data())->Release();
}

TEST_F(Baselines, ClonesAreIndependentCopiesInFontMemory) {
    std::vector<std::vector<uint8_t>> arena;
    auto* rotated = Make<font::RotatedBaseline>(arena, 5.0f, 6.0f, 30.0f);
    // The offset is set directly, not derived from a spacing, so the clone can only have it by
    // copying.
    rotated->SetNextLineOffset(1.0f, 2.0f);
    font::Baseline* clone = rotated->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(allocator.tags[clone], "qv::graphics::font::RotatedBaseline::CloneThis");
    EXPECT_FLOAT_EQ(clone->GetParameter(0), 30.0f);
    EXPECT_FLOAT_EQ(clone->GetNextLineOffset().y, 2.0f);
    clone->SetPoint(0, 100.0f, 100.0f);
    EXPECT_FLOAT_EQ(rotated->GetPoint(0).x, 5.0f);
    FloatPair pen(0, 0);
    Angle a;
    // The step is made just for its angle, which shows that the clone can lay out text by itself
    // at 30 degrees.
    clone->NextChar(pen, 1.0f, a);
    EXPECT_NEAR(Degrees(a), 30.0f, 1e-3);
    clone->Release();
    font::FreeFontMem(clone);
    rotated->Release();
}

TEST_F(Baselines, OutOfRangeIndicesAreReportedAndTouchNothing) {
    ZQ_NEEDS_ASSERTIONS();
    std::vector<std::vector<uint8_t>> arena;
    auto* horizontal = Make<font::HorizontalBaseline>(arena, 1.0f, 2.0f);
    zqtest::DispatchCapture capture;
    // A horizontal baseline has one point and no parameters, so point 1 and parameter 0 are the
    // first indices out of range.
    horizontal->SetPoint(1, 9.0f, 9.0f);
    EXPECT_TRUE(capture.ReportedMessage("Invalid baseline control point index 1."));
    horizontal->SetParameter(0, 1.0f);
    EXPECT_TRUE(capture.ReportedMessage("Invalid baseline parameter index 0."));
    // Reading a bad index yields zero, not the stored point, whose x is still 1.
    EXPECT_FLOAT_EQ(horizontal->GetPoint(5).x, 0.0f);
    EXPECT_FLOAT_EQ(horizontal->GetPoint(0).x, 1.0f);
    horizontal->Release();
}

}  // namespace
