// Baselines: the curves along which a text draw list places its glyphs.
// One C-style interface (a table of ten functions that take the baseline
// first) over four kinds: a horizontal line, a rotated line, a segment and
// a circular arc. Built in caller memory; Release frees the two arrays the
// baseline allocated from the font allocator, the creator frees the rest.
#pragma once

#include <cstdint>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_descriptor.h"
#include "engine/font/geometry.h"

namespace qv::graphics::font {

class Baseline;

struct BaselineVTable {
    void (*m_SetPoint)(Baseline* self, uint32_t which, const FloatPair& point);
    void (*m_SetPointXY)(Baseline* self, uint32_t which, float x, float y);
    void (*m_SetParameter)(Baseline* self, uint32_t which, float value);
    void (*m_SetLineSpacing)(Baseline* self, float distance);
    Baseline* (*m_Clone)(const Baseline* self);
    void (*m_NextLine)(Baseline* self);
    bool (*m_NextChar)(const Baseline* self, FloatPair& position, float advance, Angle& angle);
    void (*m_GetStartPoint)(const Baseline* self, FloatPair& point, Angle& angle);
    void (*m_GetMidPoint)(const Baseline* self, FloatPair& point, Angle& angle);
    void (*m_GetEndPoint)(const Baseline* self, FloatPair& point, Angle& angle);
};

class Baseline {
  public:
    void SetPoint(uint32_t which, const FloatPair& point) {
        QV_ASSERT(0 != m_vTable->m_SetPoint);
        if (m_vTable->m_SetPoint) m_vTable->m_SetPoint(this, which, point);
    }
    void SetPoint(uint32_t which, float x, float y) {
        QV_ASSERT(0 != m_vTable->m_SetPointXY);
        if (m_vTable->m_SetPointXY) m_vTable->m_SetPointXY(this, which, x, y);
    }
    void SetParameter(uint32_t which, float value) {
        QV_ASSERT(0 != m_vTable->m_SetParameter);
        if (m_vTable->m_SetParameter) m_vTable->m_SetParameter(this, which, value);
    }
    void SetLineSpacing(float distance) {
        QV_ASSERT(0 != m_vTable->m_SetLineSpacing);
        if (m_vTable->m_SetLineSpacing) m_vTable->m_SetLineSpacing(this, distance);
    }
    // A copy in font-allocator memory; the caller releases it and frees it
    // through the font allocator.
    Baseline* Clone() const {
        QV_ASSERT(0 != m_vTable->m_Clone);
        return m_vTable->m_Clone ? m_vTable->m_Clone(this) : nullptr;
    }
    void NextLine() {
        QV_ASSERT(0 != m_vTable->m_NextLine);
        if (m_vTable->m_NextLine) m_vTable->m_NextLine(this);
    }
    // Moves the pen by advance along the baseline; false past the end of a
    // bounded one.
    bool NextChar(FloatPair& position, float advance, Angle& angle) const {
        QV_ASSERT(0 != m_vTable->m_NextChar);
        return m_vTable->m_NextChar ? m_vTable->m_NextChar(this, position, advance, angle) : false;
    }
    void GetStartPoint(FloatPair& point, Angle& angle) const {
        QV_ASSERT(0 != m_vTable->m_GetStartPoint);
        if (m_vTable->m_GetStartPoint) m_vTable->m_GetStartPoint(this, point, angle);
    }
    void GetMidPoint(FloatPair& point, Angle& angle) const {
        QV_ASSERT(0 != m_vTable->m_GetMidPoint);
        if (m_vTable->m_GetMidPoint) m_vTable->m_GetMidPoint(this, point, angle);
    }
    void GetEndPoint(FloatPair& point, Angle& angle) const {
        QV_ASSERT(0 != m_vTable->m_GetEndPoint);
        if (m_vTable->m_GetEndPoint) m_vTable->m_GetEndPoint(this, point, angle);
    }

    // Out-of-range indices are reported; reads give a zero point or 0.
    const FloatPair& GetPoint(uint32_t which) const;
    float GetParameter(uint32_t which) const;
    uint32_t GetNumPoints() const { return mNumPoints; }
    uint32_t GetNumParameters() const { return mNumParameters; }
    const FloatPair& GetNextLineOffset() const { return mNextLineOffset; }
    void SetNextLineOffset(float x, float y) { mNextLineOffset = FloatPair(x, y); }
    void SetNextLineOffset(const FloatPair& offset) { mNextLineOffset = offset; }

    // Frees the point and parameter arrays.
    void Release();

    // Shared table entries.
    static void SetPointThis(Baseline* self, uint32_t which, const FloatPair& point);
    static void SetPointXYThis(Baseline* self, uint32_t which, float x, float y);
    static void SetParameterThis(Baseline* self, uint32_t which, float value);
    static void NextLineThis(Baseline* self);

  protected:
    Baseline() = default;
    Baseline(const Baseline&) = delete;
    // Allocates the arrays, zero-filled; a failed allocation leaves count 0.
    void Initialize(uint32_t numPoints, uint32_t numParameters);
    // Same shapes as other, values copied through this kind's setters.
    void Initialize(const Baseline& other);
    FloatPair& PointRef(uint32_t which) { return mControlPoints[which]; }
    float& ParameterRef(uint32_t which) { return mParameters[which]; }

    const BaselineVTable* m_vTable = nullptr;
    FloatPair mNextLineOffset{0.0f, 0.0f};
    FloatPair* mControlPoints = nullptr;
    float* mParameters = nullptr;
    uint32_t mNumPoints = 0;
    uint32_t mNumParameters = 0;
};

// Building helper of every kind: the memory a constructor needs and the
// construction in caller memory (null memory gives null).
template <class Kind>
struct BaselineFactory {
    template <class... Args>
    static ResourceDescriptor GetResourceDescriptor(const Args&...) {
        return ResourceDescriptor(sizeof(Kind), alignof(Kind));
    }
    template <class... Args>
    static Kind* Create(void* memory, const Args&... args) {
        return memory ? new (memory) Kind(args...) : nullptr;
    }
};

class HorizontalBaseline : public Baseline, public BaselineFactory<HorizontalBaseline> {
  public:
    HorizontalBaseline();
    HorizontalBaseline(const HorizontalBaseline& other);
    HorizontalBaseline(float x, float y);
    explicit HorizontalBaseline(const FloatPair& point);
};

class RotatedBaseline : public Baseline, public BaselineFactory<RotatedBaseline> {
  public:
    RotatedBaseline();
    RotatedBaseline(const RotatedBaseline& other);
    RotatedBaseline(float x, float y, float degrees);
    RotatedBaseline(const FloatPair& point, float degrees);
    RotatedBaseline(const FloatPair& point, const FloatPair& direction);
    RotatedBaseline(const FloatPair& point, const float* vector);  // the first and third floats
    const FloatPair& GetDirection() const { return mDirection; }

  private:
    friend struct RotatedBaselineTable;
    FloatPair mDirection{1.0f, 0.0f};
};

class SimpleBaseline : public Baseline, public BaselineFactory<SimpleBaseline> {
  public:
    SimpleBaseline();
    SimpleBaseline(const SimpleBaseline& other);
    SimpleBaseline(float x0, float y0, float x1, float y1);
    SimpleBaseline(const FloatPair& start, const FloatPair& end);
    SimpleBaseline(const FloatPair& start, float degrees, float length);
    SimpleBaseline(const FloatPair& start, const FloatPair& direction, float length);
};

class CircularArcBaseline : public Baseline, public BaselineFactory<CircularArcBaseline> {
  public:
    CircularArcBaseline();
    CircularArcBaseline(const CircularArcBaseline& other);
    CircularArcBaseline(float centreX, float centreY, float radius, float startDegrees, float endDegrees);
    CircularArcBaseline(const FloatPair& centre, float radius, float startDegrees, float endDegrees);
    // Clockwise from a point on the circle for an arc length.
    CircularArcBaseline(const FloatPair& centre, const FloatPair& point, float length);
    // The circle through three points, clockwise from p1 to p3.
    CircularArcBaseline(const FloatPair& p1, const FloatPair& p2, const FloatPair& p3);
    void SetClockwise(bool clockwise) { mClockwise = clockwise; }
    bool IsClockwise() const { return mClockwise; }

  private:
    friend struct ArcBaselineTable;
    bool mClockwise = true;
};

}  // namespace qv::graphics::font
