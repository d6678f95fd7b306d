// Four-lane single-precision vectors of the engine: every value is one
// 16-byte-aligned SSE register. Operations are inline value functions that
// allocate nothing and never fail. The order of every addition below is part
// of the contract: results are compared bit for bit across builds.
#pragma once

#include <xmmintrin.h>

#include <cmath>
#include <type_traits>

namespace qv::math {

// One float in all four lanes; how scalars take part in vector arithmetic.
class alignas(16) VecFloat {
  public:
    VecFloat() {}  // writes nothing, like every vector type
    VecFloat(float f) : m(_mm_set1_ps(f)) {}
    explicit VecFloat(__m128 lanes) : m(lanes) {}
    operator float() const { return _mm_cvtss_f32(m); }
    __m128 Lanes() const { return m; }

  private:
    __m128 m;
};

// Shared storage of the vector types: four lanes, also reachable as floats.
class alignas(16) FourLanes {
  public:
    FourLanes() {}
    explicit FourLanes(__m128 lanes) : mLanes(lanes) {}
    __m128 Lanes() const { return mLanes; }
    void SetLanes(__m128 lanes) { mLanes = lanes; }
    float GetElement(int index) const { return mFloats[index]; }
    // Copies through an aligned temporary, writes one lane, copies back.
    void SetElement(int index, float value) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, mLanes);
        lanes[index] = value;
        mLanes = _mm_load_ps(lanes);
    }
    void SetX(float value) { SetElement(0, value); }
    void SetY(float value) { SetElement(1, value); }
    void SetW(float value) { SetElement(3, value); }

  protected:
    float& LaneRef(int index) { return mFloats[index]; }

  private:
    union {
        __m128 mLanes;
        float mFloats[4];
    };
};
static_assert(sizeof(FourLanes) == 16 && alignof(FourLanes) == 16);

// Names one lane of a vector; assigning to it changes only that lane.
template <class V, int kLane>
class ElementProxy {
  public:
    explicit ElementProxy(V* vector) : mVector(vector) {}
    operator float() const { return mVector->GetElement(kLane); }
    ElementProxy& operator=(float value) {
        mVector->SetElement(kLane, value);
        return *this;
    }
    ElementProxy& operator=(const VecFloat& value) { return *this = static_cast<float>(value); }
    VecFloat Broadcast() const { return VecFloat(mVector->GetElement(kLane)); }

  private:
    V* mVector;
};

#define QV_MATH_VECTOR_COMMON(Type)                       \
    Type() {}                                             \
    explicit Type(__m128 lanes) : FourLanes(lanes) {}

constexpr int QVMATH_VECTOR2_ALIGNMENT = 16;

class alignas(QVMATH_VECTOR2_ALIGNMENT) Vector2 : public FourLanes {
  public:
    QV_MATH_VECTOR_COMMON(Vector2)
    Vector2(float x, float y) : FourLanes(_mm_setr_ps(x, y, x, x)) {}
    float& X() { return LaneRef(0); }
    float& Y() { return LaneRef(1); }
};

// Lane 3 has no meaning of its own, but lane-wise operations carry it along.
class alignas(16) Vector3 : public FourLanes {
  public:
    QV_MATH_VECTOR_COMMON(Vector3)
    Vector3(float x, float y, float z) : FourLanes(_mm_setr_ps(x, y, z, x)) {}
    Vector3(VecFloat x, VecFloat y, VecFloat z)
        : FourLanes(_mm_setr_ps(float(x), float(y), float(z), float(z))) {}
    ElementProxy<Vector3, 0> X() { return ElementProxy<Vector3, 0>(this); }
    ElementProxy<Vector3, 1> Y() { return ElementProxy<Vector3, 1>(this); }
    ElementProxy<Vector3, 2> Z() { return ElementProxy<Vector3, 2>(this); }
};

class alignas(16) Vector4 : public FourLanes {
  public:
    QV_MATH_VECTOR_COMMON(Vector4)
    Vector4(float x, float y, float z, float w) : FourLanes(_mm_setr_ps(x, y, z, w)) {}
    ElementProxy<Vector4, 3> W() { return ElementProxy<Vector4, 3>(this); }
};

#undef QV_MATH_VECTOR_COMMON

// Four plain floats without SIMD alignment (colour channels, constants).
struct Float4 {
    float x, y, z, w;
    Float4() {}
    Float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

template <class T>
concept FourLaneVector = std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4>;

// Lane-wise arithmetic.
template <FourLaneVector T> inline T operator+(const T& a, const T& b) { return T(_mm_add_ps(a.Lanes(), b.Lanes())); }
template <FourLaneVector T> inline T operator-(const T& a, const T& b) { return T(_mm_sub_ps(a.Lanes(), b.Lanes())); }
template <FourLaneVector T> inline T operator*(const T& a, const T& b) { return T(_mm_mul_ps(a.Lanes(), b.Lanes())); }
template <FourLaneVector T> inline T& operator+=(T& a, const T& b) { return a = a + b; }
template <FourLaneVector T> inline T& operator-=(T& a, const T& b) { return a = a - b; }
template <FourLaneVector T> inline T operator*(const T& v, const VecFloat& s) { return T(_mm_mul_ps(v.Lanes(), s.Lanes())); }
template <FourLaneVector T> inline T operator*(const T& v, float f) { return T(_mm_mul_ps(v.Lanes(), _mm_set1_ps(f))); }
template <FourLaneVector T> inline T& operator*=(T& v, float f) { return v = v * f; }
template <FourLaneVector T> inline T operator-(const T& v, const VecFloat& s) { return T(_mm_sub_ps(v.Lanes(), s.Lanes())); }
// The reciprocal is formed once in double precision, then rounded: v / 3 is
// v times the float nearest 1/3, which may differ in the last bit from v[i] / 3.
template <FourLaneVector T> inline T operator/(const T& v, const VecFloat& s) {
    const float r = static_cast<float>(1.0 / static_cast<double>(float(s)));
    return T(_mm_mul_ps(v.Lanes(), _mm_set1_ps(r)));
}
template <FourLaneVector T> inline T operator-(const T& v) { return T(_mm_sub_ps(_mm_setzero_ps(), v.Lanes())); }
// maxps returns its second operand on ties and unordered lanes: Abs(-0) is -0.
template <FourLaneVector T> inline T Abs(const T& v) {
    return T(_mm_max_ps(_mm_mul_ps(v.Lanes(), _mm_set1_ps(-1.0f)), v.Lanes()));
}
template <FourLaneVector T, class V, int kLane>
inline T operator*(const T& v, const ElementProxy<V, kLane>& p) {
    return T(_mm_mul_ps(v.Lanes(), p.Broadcast().Lanes()));
}

inline VecFloat operator+(const VecFloat& a, const VecFloat& b) { return VecFloat(_mm_add_ps(a.Lanes(), b.Lanes())); }
inline VecFloat operator-(const VecFloat& a, const VecFloat& b) { return VecFloat(_mm_sub_ps(a.Lanes(), b.Lanes())); }
inline VecFloat operator*(const VecFloat& a, const VecFloat& b) { return VecFloat(_mm_mul_ps(a.Lanes(), b.Lanes())); }
inline VecFloat operator-(const VecFloat& v) { return VecFloat(_mm_sub_ps(_mm_setzero_ps(), v.Lanes())); }
// Lane 0 only; false when either is not a number.
inline bool operator>(const VecFloat& a, const VecFloat& b) { return _mm_comigt_ss(a.Lanes(), b.Lanes()) != 0; }

// The sign of the single-precision difference decides: Min(2, 2) is the
// second argument, Max(2, 2) the first.
inline float Min(float a, float b) { return std::signbit(a - b) ? a : b; }
inline float Max(float a, float b) { return std::signbit(a - b) ? b : a; }

namespace detail {
// x*x' + (y*y' + z*z') of lanes 0 to 2, in that order of addition, broadcast.
inline __m128 Dot3Lanes(__m128 a, __m128 b) {
    const __m128 q = _mm_mul_ps(a, b);
    const __m128 yz = _mm_add_ss(_mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1)), _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 2, 2)));
    const __m128 sum = _mm_add_ss(q, yz);
    return _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(0, 0, 0, 0));
}
}  // namespace detail

inline VecFloat Dot(const Vector3& a, const Vector3& b) { return VecFloat(detail::Dot3Lanes(a.Lanes(), b.Lanes())); }

inline VecFloat Length(const Vector3& v) {
    return VecFloat(_mm_sqrt_ps(detail::Dot3Lanes(v.Lanes(), v.Lanes())));
}

// Reciprocal square root estimate refined by two Newton steps; a zero vector
// gives lanes that are not numbers (no test for a zero length).
inline Vector3 Normalize(const Vector3& v) {
    const __m128 d = detail::Dot3Lanes(v.Lanes(), v.Lanes());
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 y = _mm_rsqrt_ps(d);
    for (int step = 0; step < 2; ++step) {
        const __m128 error = _mm_sub_ps(one, _mm_mul_ps(_mm_mul_ps(d, y), y));
        y = _mm_add_ps(y, _mm_mul_ps(error, _mm_mul_ps(y, half)));
    }
    return Vector3(_mm_mul_ps(v.Lanes(), y));
}

// Sine and cosine of lane 0 in double precision, each rounded to float.
inline void SinCos(const VecFloat& angle, VecFloat& sine, VecFloat& cosine) {
    const double a = static_cast<double>(float(angle));
    sine = VecFloat(static_cast<float>(std::sin(a)));
    cosine = VecFloat(static_cast<float>(std::cos(a)));
}

}  // namespace qv::math
