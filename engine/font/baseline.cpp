// The four baseline kinds and their function tables. Arc angles are in
// degrees, measured counter-clockwise on screen: a point at angle phi is
// centre + r * (cos phi, -sin phi).
#include "engine/font/baseline.h"

#include <cmath>

#include "engine/font/font_globals.h"

namespace qv::graphics::font {

namespace {

// Both arrays of a baseline are allocated under this one tag, whatever the kind.
const char kArraysTag[] = "qv::graphics::font::Baseline::Initialize";

// Brings an angle into 0 to 360 by whole turns, with both ends possible: 725 becomes 5, -90
// becomes 270, and 360 stays 360 instead of turning into 0.
float Normalize360(float degrees) {
    while (degrees > 360.0f) degrees -= 360.0f;
    while (degrees < 0.0f) degrees += 360.0f;
    return degrees;
}

// Shared body of the Clone entries: the kind's descriptor gives size and alignment, and Create
// builds the copy in that block. The casts hold because a kind's constructors install the table
// that names its own Clone, so `self` really is a Kind.
template <class Kind>
Baseline* CloneKind(const Baseline* self, const char* tag) {
    const ResourceDescriptor rd = Kind::GetResourceDescriptor(*static_cast<const Kind*>(self));
    void* memory = AllocateFontMem(rd.GetSize(), rd.GetAlignment(), tag);
    return Kind::Create(memory, *static_cast<const Kind*>(self));
}

// GetPoint returns a reference, so its answer for a bad index has to be an object that outlives
// the call.
const FloatPair kZeroPoint(0.0f, 0.0f);

}  // namespace

// --- Common part -----------------------------------------------------------------

void Baseline::Initialize(uint32_t numPoints, uint32_t numParameters) {
    // Overwrites the array pointers without freeing them, so a baseline that already holds arrays
    // must go through Release first. Starting from null and zero means a failed allocation leaves
    // an empty baseline.
    mNextLineOffset = FloatPair(0.0f, 0.0f);
    mControlPoints = nullptr;
    mParameters = nullptr;
    mNumPoints = mNumParameters = 0;
    if (numPoints > 0) {
        mControlPoints = static_cast<FloatPair*>(AllocateFontMem(numPoints * sizeof(FloatPair), 4, kArraysTag));
        QV_ASSERT_MSG(mControlPoints != 0, "Memory allocation failure.");
        if (mControlPoints) {
            for (uint32_t i = 0; i < numPoints; ++i) mControlPoints[i] = FloatPair(0.0f, 0.0f);
            // The count is raised once the array exists and is zeroed. The accessors test the
            // index against it, so after a failed allocation they refuse each index instead of
            // following a null pointer.
            mNumPoints = numPoints;
        }
    }
    if (numParameters > 0) {
        mParameters = static_cast<float*>(AllocateFontMem(numParameters * sizeof(float), 4, kArraysTag));
        QV_ASSERT_MSG(mParameters != 0, "Memory allocation failure.");
        if (mParameters) {
            for (uint32_t i = 0; i < numParameters; ++i) mParameters[i] = 0.0f;
            mNumParameters = numParameters;
        }
    }
}

// Makes a deep copy: new arrays of the same sizes, then the values one by one. `other` must be a
// different object, because the first step drops this baseline's own arrays. The constructors set
// m_vTable before calling this, so that the setters have a table to work with.
void Baseline::Initialize(const Baseline& other) {
    Initialize(other.mNumPoints, other.mNumParameters);
    // This side may hold fewer points than `other` when its allocation failed, hence the test on
    // both counts.
    for (uint32_t i = 0; i < mNumPoints && i < other.mNumPoints; ++i) SetPoint(i, other.mControlPoints[i]);
    for (uint32_t i = 0; i < mNumParameters && i < other.mNumParameters; ++i) SetParameter(i, other.mParameters[i]);
    // Comes after the sized Initialize, which resets the offset to zero.
    mNextLineOffset = other.mNextLineOffset;
}

// Leaves the baseline empty with null pointers, so a second call frees nothing and Initialize may
// be used again.
void Baseline::Release() {
    if (mControlPoints) FreeFontMem(mControlPoints);
    if (mParameters) FreeFontMem(mParameters);
    mControlPoints = nullptr;
    mParameters = nullptr;
    mNumPoints = mNumParameters = 0;
}

// The reference points into the array and is good until Release. A bad index asserts and, if
// execution goes on, yields the zero point.
const FloatPair& Baseline::GetPoint(uint32_t which) const {
    QV_ASSERT_MSG(which < mNumPoints, "Invalid baseline control point index %d.", which);
    return which < mNumPoints ? mControlPoints[which] : kZeroPoint;
}

float Baseline::GetParameter(uint32_t which) const {
    QV_ASSERT_MSG(which < mNumParameters, "Invalid baseline parameter index %d.", which);
    return which < mNumParameters ? mParameters[which] : 0.0f;
}

// Takes the object as an explicit argument so that its address can go into the function tables;
// all four kinds use it as it stands. A bad index asserts and changes nothing.
void Baseline::SetPointThis(Baseline* self, uint32_t which, const FloatPair& point) {
    QV_ASSERT_MSG(which < self->mNumPoints, "Invalid baseline control point index %d.", which);
    if (which < self->mNumPoints) self->mControlPoints[which] = point;
}

void Baseline::SetPointXYThis(Baseline* self, uint32_t which, float x, float y) {
    QV_ASSERT_MSG(which < self->mNumPoints, "Invalid baseline control point index %d.", which);
    if (which < self->mNumPoints) self->mControlPoints[which] = FloatPair(x, y);
}

// The plain store. The rotated kind wraps it, because its cached direction has to follow the
// angle.
void Baseline::SetParameterThis(Baseline* self, uint32_t which, float value) {
    QV_ASSERT_MSG(which < self->mNumParameters, "Invalid baseline parameter index %d.", which);
    if (which < self->mNumParameters) self->mParameters[which] = value;
}

// Moves the whole shape by the offset that SetLineSpacing worked out earlier; until that has run
// the offset is zero and lines fall on top of each other. The offset is not recomputed here, so
// after a change of angle or end points the spacing has to be set again. For an arc the single
// point is the centre, so the radius stays the same.
void Baseline::NextLineThis(Baseline* self) {
    for (uint32_t i = 0; i < self->mNumPoints; ++i) self->mControlPoints[i] += self->mNextLineOffset;
}

// --- Horizontal ------------------------------------------------------------------

struct HorizontalBaselineTable {
    // Screen y grows downwards, so a positive distance puts the next line below.
    static void SetLineSpacing(Baseline* self, float distance) { self->SetNextLineOffset(0.0f, distance); }
    static Baseline* Clone(const Baseline* self) {
        return CloneKind<HorizontalBaseline>(self, "qv::graphics::font::HorizontalBaseline::CloneThis");
    }
    // Steps x and puts y back on the baseline, dropping whatever vertical offset the caller's
    // position had. The line has no end, so there is room for each character.
    static bool NextChar(const Baseline* self, FloatPair& position, float advance, Angle& angle) {
        position.x += advance;
        position.y = self->GetPoint(0).y;
        angle = Angle(0);
        return true;
    }
    static void AnyPoint(const Baseline* self, FloatPair& point, Angle& angle) {
        point = self->GetPoint(0);
        angle = Angle(0);
    }
    // The entries are matched by position. A horizontal line has no ends, so start, middle and end
    // all give the control point.
    static constexpr BaselineVTable kTable{&Baseline::SetPointThis, &Baseline::SetPointXYThis,
                                           &Baseline::SetParameterThis, &SetLineSpacing, &Clone,
                                           &Baseline::NextLineThis, &NextChar, &AnyPoint, &AnyPoint, &AnyPoint};
};

HorizontalBaseline::HorizontalBaseline() {
    m_vTable = &HorizontalBaselineTable::kTable;
    Initialize(1, 0);
}
// Uses the base's default constructor on purpose of ownership: Initialize then allocates separate
// arrays, so the two baselines do not share memory.
HorizontalBaseline::HorizontalBaseline(const HorizontalBaseline& other) : Baseline() {
    m_vTable = &HorizontalBaselineTable::kTable;
    Initialize(other);
}
HorizontalBaseline::HorizontalBaseline(float x, float y) : HorizontalBaseline() { SetPoint(0, x, y); }
HorizontalBaseline::HorizontalBaseline(const FloatPair& point) : HorizontalBaseline() { SetPoint(0, point); }

// --- Rotated -----------------------------------------------------------------------

struct RotatedBaselineTable {
    static RotatedBaseline* Self(Baseline* b) { return static_cast<RotatedBaseline*>(b); }
    static const RotatedBaseline* Self(const Baseline* b) { return static_cast<const RotatedBaseline*>(b); }

    // Parameter 0 is the angle in degrees. It is stored as given, while the unit direction derived
    // from it is cached for NextChar and SetLineSpacing: 90 degrees gives (0, -1), straight up the
    // screen.
    static void SetParameter(Baseline* self, uint32_t which, float value) {
        Baseline::SetParameterThis(self, which, value);
        // With no parameter array the angle was not stored, so the direction is left matching the
        // old state.
        if (which != 0 || self->GetNumParameters() == 0) return;
        const float a = Normalize360(value) * kDegreesToRadians;
        Self(self)->mDirection = FloatPair(std::cos(a), -std::sin(a));
    }
    // The offset is the direction turned a quarter turn. At 0 degrees the direction (1, 0) gives
    // (0, distance), below; at 90 degrees (0, -1) gives (distance, 0), to the right.
    static void SetLineSpacing(Baseline* self, float distance) {
        const FloatPair& d = Self(self)->mDirection;
        self->SetNextLineOffset(-distance * d.y, distance * d.x);
    }
    static Baseline* Clone(const Baseline* self) {
        return CloneKind<RotatedBaseline>(self, "qv::graphics::font::RotatedBaseline::CloneThis");
    }
    static bool NextChar(const Baseline* self, FloatPair& position, float advance, Angle& angle) {
        const FloatPair& origin = self->GetPoint(0);
        const FloatPair& direction = Self(self)->mDirection;
        const FloatPair unit = direction.Unit();
        // Projects the position onto the line first, so an offset across the line is lost and only
        // the distance along it counts. With origin (0, 0), angle 0 and advance 5, the position
        // (10, 3) gives t = 10 and ends at (15, 0).
        const float t = Dot(position - origin, unit);
        position = origin + t * unit;
        position += advance * direction;
        angle = Angle::FromDegrees(self->GetParameter(0));
        return true;
    }
    static void AnyPoint(const Baseline* self, FloatPair& point, Angle& angle) {
        point = self->GetPoint(0);
        angle = Angle::FromDegrees(self->GetParameter(0));
    }
    static constexpr BaselineVTable kTable{&Baseline::SetPointThis, &Baseline::SetPointXYThis, &SetParameter,
                                           &SetLineSpacing, &Clone, &Baseline::NextLineThis, &NextChar,
                                           &AnyPoint, &AnyPoint, &AnyPoint};
};

RotatedBaseline::RotatedBaseline() {
    m_vTable = &RotatedBaselineTable::kTable;
    Initialize(1, 1);
    SetParameter(0, 0.0f);
}
RotatedBaseline::RotatedBaseline(const RotatedBaseline& other) : Baseline() {
    m_vTable = &RotatedBaselineTable::kTable;
    Initialize(other);
    // The direction lives outside the two arrays, so it is copied separately.
    mDirection = other.mDirection;
}
RotatedBaseline::RotatedBaseline(float x, float y, float degrees) : RotatedBaseline() {
    SetPoint(0, x, y);
    SetParameter(0, degrees);
}
RotatedBaseline::RotatedBaseline(const FloatPair& point, float degrees) : RotatedBaseline() {
    SetPoint(0, point);
    SetParameter(0, degrees);
}
// Just the angle of `direction` is kept; its length has no effect on the spacing of characters.
RotatedBaseline::RotatedBaseline(const FloatPair& point, const FloatPair& direction)
    : RotatedBaseline(point, std::atan2(direction.y, direction.x) * kRadiansToDegrees) {}
// Reads elements 0 and 2, so `vector` must have at least three floats; element 1 is ignored.
RotatedBaseline::RotatedBaseline(const FloatPair& point, const float* vector)
    : RotatedBaseline(point, std::atan2(vector[2], vector[0]) * kRadiansToDegrees) {}

// --- Simple (a segment) ------------------------------------------------------------

struct SimpleBaselineTable {
    // The minus turns the downward y of the screen into a counter-clockwise angle: a segment from
    // (0, 0) to (10, -10) rises to the right and gives 45 degrees, in radians.
    static float AngleRadians(const Baseline* self) {
        const FloatPair d = self->GetPoint(1) - self->GetPoint(0);
        return -std::atan2(d.y, d.x);
    }
    // Works from the end points as they are now, so they must be set before the spacing. The
    // default segment has u = (1, 0), which gives (0, distance).
    static void SetLineSpacing(Baseline* self, float distance) {
        const FloatPair u = (self->GetPoint(1) - self->GetPoint(0)).Unit();
        self->SetNextLineOffset(-distance * u.y, distance * u.x);
    }
    static Baseline* Clone(const Baseline* self) {
        return CloneKind<SimpleBaseline>(self, "qv::graphics::font::SimpleBaseline::CloneThis");
    }
    static bool NextChar(const Baseline* self, FloatPair& position, float advance, Angle& angle) {
        const FloatPair start = self->GetPoint(0);
        const FloatPair d = self->GetPoint(1) - start;
        const float length = d.Length();
        // The two points must differ, since their distance is the divisor here.
        const FloatPair u(d.x / length, d.y / length);
        const float t = Dot(position - start, u);
        position = start + t * u + advance * u;
        angle = Angle::FromRadians(-std::atan2(u.y, u.x));
        // Tells whether the position after the advance is still on the segment, ends included.
        // Position and angle are written either way: on a length of 256, t = 250 with an advance
        // of 10 gives false and a position 260 along.
        return 0.0f <= t + advance && t + advance <= length;
    }
    static void StartPoint(const Baseline* self, FloatPair& point, Angle& angle) {
        point = self->GetPoint(0);
        angle = Angle::FromRadians(AngleRadians(self));
    }
    static void MidPoint(const Baseline* self, FloatPair& point, Angle& angle) {
        point = 0.5f * (self->GetPoint(0) + self->GetPoint(1));
        angle = Angle::FromRadians(AngleRadians(self));
    }
    static void EndPoint(const Baseline* self, FloatPair& point, Angle& angle) {
        point = self->GetPoint(1);
        angle = Angle::FromRadians(AngleRadians(self));
    }
    // The last three entries share one signature, so the compiler would accept them in a wrong
    // order; they must stay start, middle, end.
    static constexpr BaselineVTable kTable{&Baseline::SetPointThis, &Baseline::SetPointXYThis,
                                           &Baseline::SetParameterThis, &SetLineSpacing, &Clone,
                                           &Baseline::NextLineThis, &NextChar, &StartPoint, &MidPoint, &EndPoint};
};

SimpleBaseline::SimpleBaseline() {
    m_vTable = &SimpleBaselineTable::kTable;
    Initialize(2, 0);
    // Point 0 keeps the zero from Initialize, so the default is a level segment 256 long.
    SetPoint(1, 256.0f, 0.0f);
}
SimpleBaseline::SimpleBaseline(const SimpleBaseline& other) : Baseline() {
    m_vTable = &SimpleBaselineTable::kTable;
    Initialize(other);
}
SimpleBaseline::SimpleBaseline(float x0, float y0, float x1, float y1) : SimpleBaseline() {
    SetPoint(0, x0, y0);
    SetPoint(1, x1, y1);
}
SimpleBaseline::SimpleBaseline(const FloatPair& start, const FloatPair& end) : SimpleBaseline() {
    SetPoint(0, start);
    SetPoint(1, end);
}
SimpleBaseline::SimpleBaseline(const FloatPair& start, float degrees, float length) : SimpleBaseline() {
    const float a = degrees * kDegreesToRadians;
    SetPoint(0, start);
    // The sine is subtracted because y grows downwards: from (10, 50) at 90 degrees with length 20
    // the end is (10, 30).
    SetPoint(1, start.x + std::cos(a) * length, start.y - std::sin(a) * length);
}
// Here the direction is in screen coordinates and is scaled to `length`, whatever its own length.
SimpleBaseline::SimpleBaseline(const FloatPair& start, const FloatPair& direction, float length)
    : SimpleBaseline() {
    SetPoint(0, start);
    SetPoint(1, start + length * direction.Unit());
}

// --- Circular arc ------------------------------------------------------------------

struct ArcBaselineTable {
    static const CircularArcBaseline* Self(const Baseline* b) { return static_cast<const CircularArcBaseline*>(b); }
    // Parameter 0 is the radius, and SetParameter accepts any value for it. The floor of 1 keeps
    // the division in NextChar away from zero.
    static float Radius(const Baseline* self) {
        const float r = self->GetParameter(0);
        return r < 1.0f ? 1.0f : r;
    }
    // The middle angle of the arc, halfway from start to end going the
    // arc's clockwise way.
    static float Middle(const Baseline* self) {
        const float s = Normalize360(self->GetParameter(1));
        const float e = Normalize360(self->GetParameter(2));
        // When the start is below the end, the clockwise way crosses 0, so the end is taken one
        // turn back: 45 to 315 gives (45 - 45) / 2 = 0, while 135 to 45 gives 90. The result can
        // be negative, as with 10 to 300, which gives -25.
        return (s + (s < e ? e - 360.0f : e)) / 2.0f;
    }
    static FloatPair OnCircle(const Baseline* self, float r, float degrees) {
        const float p = degrees * kDegreesToRadians;
        return self->GetPoint(0) + r * FloatPair(std::cos(p), -std::sin(p));
    }
    // Glyphs stand along the tangent, a quarter turn from the radius. At the top of the circle,
    // phi 90, a clockwise arc gives 0, upright text; at the bottom, phi 270, a counter-clockwise
    // one gives 360, upright too.
    static Angle GlyphAngle(const Baseline* self, float phi) {
        return Angle::FromDegrees(Self(self)->IsClockwise() ? phi - 90.0f : phi + 90.0f);
    }
    static void SetLineSpacing(Baseline* self, float distance) {
        // The direction opposite the clockwise middle serves both ways round. A clockwise arc over
        // the top, 135 to 45, moves down towards its centre; a counter-clockwise one along the
        // bottom, 225 to 315, also has its clockwise middle at 90 and moves down, away from its
        // centre.
        const float m = Normalize360(Middle(self) + 180.0f) * kDegreesToRadians;
        self->SetNextLineOffset(distance * std::cos(m), -distance * std::sin(m));
    }
    static Baseline* Clone(const Baseline* self) {
        return CloneKind<CircularArcBaseline>(self, "qv::graphics::font::CircularArcBaseline::CloneThis");
    }
    static bool NextChar(const Baseline* self, FloatPair& position, float advance, Angle& angle) {
        const float r = Radius(self);
        const FloatPair& centre = self->GetPoint(0);
        const bool clockwise = Self(self)->IsClockwise();
        // Only the angle about the centre is taken from the position; its distance from the centre
        // is dropped, and OnCircle puts the result back on the circle.
        float phi = Normalize360(std::atan2(-(position.y - centre.y), position.x - centre.x) * kRadiansToDegrees);
        // The advance is an arc length, turned into its share of the full circle: with radius 100,
        // an advance of 31.4 sweeps about 18 degrees.
        const float swept = advance * 360.0f / (r * 2.0f * kPi);
        phi = clockwise ? phi - swept : phi + swept;
        const float s = Normalize360(self->GetParameter(1));
        const float e = Normalize360(self->GetParameter(2));
        bool inside;
        if (clockwise) {
            // A clockwise arc runs through falling angles. With start 135 and end 45 it covers the
            // range between them; with start 45 and end 315 it crosses 0, so 30 and 330 are inside
            // and 180 is not.
            inside = s < e ? (phi <= s || phi >= e) : (e <= phi && phi <= s);
        } else {
            // The mirror case: angles rise, so the arc crosses 0 when the start is above the end.
            inside = s > e ? (phi >= s || phi <= e) : (s <= phi && phi <= e);
        }
        angle = GlyphAngle(self, phi);
        // Written even when the result is false, so a caller that stops there should use the
        // position it had before.
        position = OnCircle(self, r, phi);
        return inside;
    }
    static void At(const Baseline* self, float phi, FloatPair& point, Angle& angle) {
        point = OnCircle(self, Radius(self), phi);
        angle = GlyphAngle(self, phi);
    }
    static void StartPoint(const Baseline* self, FloatPair& point, Angle& angle) {
        At(self, Normalize360(self->GetParameter(1)), point, angle);
    }
    static void EndPoint(const Baseline* self, FloatPair& point, Angle& angle) {
        At(self, Normalize360(self->GetParameter(2)), point, angle);
    }
    static void MidPoint(const Baseline* self, FloatPair& point, Angle& angle) {
        float phi = Middle(self);
        // The counter-clockwise arc covers the other part of the circle, so its middle lies
        // opposite: for 225 to 315, Middle gives 90 and this gives 270.
        if (!Self(self)->IsClockwise()) phi = Normalize360(phi + 180.0f);
        At(self, phi, point, angle);
    }
    static constexpr BaselineVTable kTable{&Baseline::SetPointThis, &Baseline::SetPointXYThis,
                                           &Baseline::SetParameterThis, &SetLineSpacing, &Clone,
                                           &Baseline::NextLineThis, &NextChar, &StartPoint, &MidPoint, &EndPoint};
};

// The default is a quarter circle of radius 100 which, taken clockwise, passes over the top. The
// constructors that reject their input leave this arc in place.
CircularArcBaseline::CircularArcBaseline() {
    m_vTable = &ArcBaselineTable::kTable;
    Initialize(1, 3);
    SetParameter(0, 100.0f);
    SetParameter(1, 135.0f);
    SetParameter(2, 45.0f);
}
CircularArcBaseline::CircularArcBaseline(const CircularArcBaseline& other) : Baseline() {
    m_vTable = &ArcBaselineTable::kTable;
    Initialize(other);
    // The direction of travel is not one of the parameters, so Initialize does not copy it.
    mClockwise = other.mClockwise;
}
CircularArcBaseline::CircularArcBaseline(float centreX, float centreY, float radius, float startDegrees,
                                         float endDegrees)
    : CircularArcBaseline(FloatPair(centreX, centreY), radius, startDegrees, endDegrees) {}
CircularArcBaseline::CircularArcBaseline(const FloatPair& centre, float radius, float startDegrees,
                                         float endDegrees)
    : CircularArcBaseline() {
    QV_ASSERT_MSG(radius >= 1.0f, "Arc baseline must have a radius of at least one pixel (%f).", radius);
    SetPoint(0, centre);
    // A radius below 1 is stored as given if execution passes the assert; Radius raises it to 1 on
    // use.
    SetParameter(0, radius);
    SetParameter(1, startDegrees);
    SetParameter(2, endDegrees);
}
CircularArcBaseline::CircularArcBaseline(const FloatPair& centre, const FloatPair& point, float length)
    : CircularArcBaseline() {
    const float radius = (point - centre).Length();
    QV_ASSERT_MSG(radius >= 1.0f, "Arc baseline must have a radius of at least one pixel (%f).", radius);
    QV_ASSERT_MSG(length >= 1.0f, "Arc baseline must have a length of at least one pixel (%f).", length);
    if (radius < 1.0f || length < 1.0f) return;  // stays the default arc
    const float start = std::atan2(-(point.y - centre.y), point.x - centre.x);
    SetPoint(0, centre);
    SetParameter(0, radius);
    SetParameter(1, start * kRadiansToDegrees);
    // Length divided by radius is the swept angle in radians, subtracted to go clockwise from
    // `point`. With centre (0, 0), point (0, -100) and length 157.08, the arc runs from 90 to
    // about 0 degrees. The end may come out negative; it is normalized when read.
    SetParameter(2, (start - length / radius) * kRadiansToDegrees);
}
CircularArcBaseline::CircularArcBaseline(const FloatPair& p1, const FloatPair& p2, const FloatPair& p3)
    : CircularArcBaseline() {
    // The scale keeps the squares and triple products small: a coordinate of 500 becomes 5. The
    // centre and radius are multiplied by 100 again below.
    const double k = static_cast<double>(0.01f);
    const double x1 = p1.x * k, y1 = p1.y * k, x2 = p2.x * k, y2 = p2.y * k, x3 = p3.x * k, y3 = p3.y * k;
    // Twice the signed area of the triangle, so it is zero when the points lie on one line or two
    // of them coincide. The centre and radius below divide by it.
    const double a = (y2 - y3) * x1 - (x2 - x3) * y1 + (y3 * x2 - y2 * x3);
    QV_ASSERT_MSG(a != 0.0f, "Co-linear points do not define a circle.");
    if (a == 0.0) return;  // stays the default arc
    const double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
    // The circle is a(x² + y²) + bx·x + by·y + c = 0, with the coefficients taken from
    // determinants of the three points. For (-100, 0), (0, -100), (100, 0) the scaled values are a
    // = 2, bx = by = 0, c = -2, which gives centre (0, 0) and a radius of 1, or 100 after scaling
    // back.
    const double bx = -((y2 - y3) * s1 - y1 * (s2 - s3) + (y3 * s2 - y2 * s3));
    const double by = s1 * (x2 - x3) - x1 * (s2 - s3) + (x3 * s2 - x2 * s3);
    const double c = -(s1 * (x2 * y3 - y2 * x3) - x1 * (y3 * s2 - y2 * s3) + y1 * (x3 * s2 - x2 * s3));
    const double cx = -bx / (2.0 * a), cy = -by / (2.0 * a);
    const double radius = std::sqrt((bx * bx + by * by) / (4.0 * a * a) - c / a);
    QV_ASSERT_MSG(((100.0f * radius) >= 1.0f), "Arc baseline must have a radius of at least one pixel (%f).",
                  100.0 * radius);
    const double centreX = cx * 100.0, centreY = cy * 100.0;
    SetPoint(0, static_cast<float>(centreX), static_cast<float>(centreY));
    SetParameter(0, static_cast<float>(100.0 * radius));
    const double toDegrees = 180.0 / 3.14159265358979323846;
    // The arc starts at p1 and ends at p3. p2 helps to fix the circle but has no part in the
    // angles, and mClockwise is not changed here.
    SetParameter(1, static_cast<float>(std::atan2(-(p1.y - centreY), p1.x - centreX) * toDegrees));
    SetParameter(2, static_cast<float>(std::atan2(-(p3.y - centreY), p3.x - centreX) * toDegrees));
}

}  // namespace qv::graphics::font
