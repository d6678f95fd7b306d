// Math's methods.
#include "kiv/script/natives/math/kiv_math_object.h"

#include <cmath>
#include <cstdlib>

#include "kiv/script/debug/kiv_random.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/string/vy_string.h"

using namespace KivNative;

namespace {

// The function is a template argument, so each instance is a plain function that fits the method
// table. A call without arguments gives undefined, not F(0).
template <float (*F)(float)>
KivValue* Unary(KivValue*, int32_t count) {
    if (count < 1) return Undefined();
    return NewFloat(F(ArgFloat(count, 0, 0.0f)));
}

// These wrappers pick the float overload of each library function, which gives the template one
// unambiguous function to name.
float Sin(float x) { return std::sin(x); }
float Cos(float x) { return std::cos(x); }
float Tan(float x) { return std::tan(x); }
float Asin(float x) { return std::asin(x); }
float Acos(float x) { return std::acos(x); }
float Atan(float x) { return std::atan(x); }
float Exp(float x) { return std::exp(x); }
float Log(float x) { return std::log(x); }
float Sqrt(float x) { return std::sqrt(x); }
float Ceil(float x) { return std::ceil(x); }
float Floor(float x) { return std::floor(x); }

// The first argument is y and the second x, as in the C library: atan2(1, 0) is about 1.5708.
KivValue* Atan2(KivValue*, int32_t count) {
    if (count < 2) return Undefined();
    return NewFloat(std::atan2(ArgFloat(count, 0, 0.0f), ArgFloat(count, 1, 0.0f)));
}

KivValue* Pow(KivValue*, int32_t count) {
    if (count < 2) return Undefined();
    return NewFloat(std::pow(ArgFloat(count, 0, 0.0f), ArgFloat(count, 1, 0.0f)));
}

// Only the first two arguments are compared. Any comparison with NaN is false, so b is returned
// then: min(NaN, 1) is 1 but min(1, NaN) is NaN. Max follows the same rule.
KivValue* Min(KivValue*, int32_t count) {
    if (count < 2) return Undefined();
    const float a = ArgFloat(count, 0, 0.0f), b = ArgFloat(count, 1, 0.0f);
    return NewFloat(b > a ? a : b);
}

KivValue* Max(KivValue*, int32_t count) {
    if (count < 2) return Undefined();
    const float a = ArgFloat(count, 0, 0.0f), b = ArgFloat(count, 1, 0.0f);
    return NewFloat(b < a ? a : b);
}

KivValue* Abs(KivValue*, int32_t count) {
    if (count < 1) return Undefined();
    const KivValue* x = Arg(count, 0);
    // An integer stays an integer, which also keeps large values exact; going through a float
    // would round those beyond 24 bits.
    if (x->isInteger()) {
        const int32_t n = x->toInteger();
        // The one integer without a positive twin stays as it is.
        return NewInteger(n == INT32_MIN ? n : std::abs(n));
    }
    return NewFloat(std::fabs(x->toFloat()));
}

KivValue* Round(KivValue*, int32_t count) {
    if (count < 1) return Undefined();
    const float x = ArgFloat(count, 0, 0.0f);
    // The conversion below cuts toward zero, so half is added with the sign of x and halves round
    // away from zero: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3.
    const float shifted = x > 0.0f ? x + 0.5f : x - 0.5f;
    // Out-of-range and NaN inputs clamp instead of overflowing the conversion.
    if (!(shifted > -2147483648.0f)) return NewInteger(shifted != shifted ? 0 : INT32_MIN);
    // 2147483648 is the first float too large for the result; the next one below, 2147483520,
    // still fits.
    if (!(shifted < 2147483648.0f)) return NewInteger(INT32_MAX);
    return NewInteger(static_cast<int32_t>(shifted));
}

KivValue* Random(KivValue*, int32_t) {
    return NewFloat(KivMathNatives::RandomFloat(GetRandom32()));
}

// The last enumerator sizes the table and the function array, so a new method needs a place in
// both lists.
enum Method {
    kSin, kCos, kTan, kAsin, kAcos, kAtan, kExp, kLog, kSqrt, kCeil, kFloor, kAtan2, kPow, kMin, kMax, kAbs, kRound,
    kRandom, kCount
};
constexpr KivNativeMethod kMethods[kCount] = {
    {"sin", Unary<Sin>},   {"cos", Unary<Cos>},     {"tan", Unary<Tan>},   {"asin", Unary<Asin>},
    {"acos", Unary<Acos>}, {"atan", Unary<Atan>},   {"exp", Unary<Exp>},   {"log", Unary<Log>},
    {"sqrt", Unary<Sqrt>}, {"ceil", Unary<Ceil>},   {"floor", Unary<Floor>}, {"atan2", Atan2},
    {"pow", Pow},          {"min", Min},            {"max", Max},          {"abs", Abs},
    {"round", Round},      {"random", Random},
};
KivNativeFunction* sFunctions[kCount] = {};
KivNativeMethodTable sTable(kMethods, kCount, sFunctions);

}  // namespace

KivValue* KivMathObj::GetMember(const VyStringC& name) { return KivMathNatives::GetMember(name); }

namespace KivMathNatives {

KivValue* GetMember(const VyStringC& name) {
    // The case-insensitive check runs only after the exact lookup has failed, so a correct name is
    // not reported.
    if (KivNativeFunction* function = sTable.Lookup(name)) return function;
    if (sTable.MatchesOnlyIgnoringCase(name)) KivReportIncorrectCase("KivMathObj", name);
    return nullptr;
}

// Dividing by 2 to the 32nd maps 2147483648 to 0.5. The double result is exact; narrowing to float
// rounds it, so outputs from 4294967168 upward become 1.0.
float RandomFloat(uint32_t output) { return static_cast<float>(static_cast<double>(output) / 4294967296.0); }

void ReleaseStatics() { sTable.Release(); }

}  // namespace KivMathNatives
