// Normalize, affine matrix product and vector transform against GLM's
// equivalents on the same data.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <vector>

#include "engine/math/matrix.h"

namespace {

using namespace qv::math;

// Each timed function builds its inputs before the loop and writes every result back over its
// operand, so one pass works on what the last one left. The two vector makers use the same
// formulas, which keeps engine and GLM inputs equal element by element. For the vector benchmarks
// one iteration is a pass over all 1024 elements, not a single call.
constexpr int kCount = 1024;

std::vector<Vector3> MakeVectors() {
    std::vector<Vector3> v;
    // x is at least 1, so no vector has zero length and Normalize has a defined direction for
    // each; i = 2 gives (3, 1, 0.5).
    for (int i = 0; i < kCount; ++i) v.emplace_back(1.0f + i, 2.0f - i * 0.5f, 0.25f * i);
    return v;
}

std::vector<glm::vec4> MakeGlmVectors() {
    std::vector<glm::vec4> v;
    for (int i = 0; i < kCount; ++i) v.emplace_back(1.0f + i, 2.0f - i * 0.5f, 0.25f * i, 0.0f);
    return v;
}

void BM_Normalize_Qv(benchmark::State& state) {
    auto v = MakeVectors();
    for (auto _ : state)
        for (auto& x : v) benchmark::DoNotOptimize(x = Normalize(x));
}

void BM_Normalize_Glm(benchmark::State& state) {
    auto v = MakeGlmVectors();
    for (auto _ : state)
        for (auto& x : v) benchmark::DoNotOptimize(x = glm::vec4(glm::normalize(glm::vec3(x)), x.w));
}

void BM_MatrixMult_Qv(benchmark::State& state) {
    Matrix44Affine a(Vector4(1, 2, 3, 0), Vector4(4, 5, 6, 0), Vector4(7, 8, 9, 0), Vector4(1, 1, 1, 1));
    Matrix44Affine b = GetMatrix44Affine_Identity();
    for (auto _ : state) {
        // The product becomes the next left operand, so the multiplications form a chain and
        // cannot overlap freely.
        b = Mult(a, b);
        benchmark::DoNotOptimize(b);
    }
}

void BM_MatrixMult_Glm(benchmark::State& state) {
    glm::mat4 a(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 1, 1, 1, 1);
    glm::mat4 b(1.0f);
    for (auto _ : state) {
        b = b * a;  // row-vector convention of the engine is column-major b*a in GLM
        benchmark::DoNotOptimize(b);
    }
}

void BM_TransformVector_Qv(benchmark::State& state) {
    auto v = MakeVectors();
    Matrix44Affine m(Vector4(0, 1, 0, 0), Vector4(-1, 0, 0, 0), Vector4(0, 0, 1, 0), Vector4(5, 5, 5, 1));
    for (auto _ : state)
        for (auto& x : v) benchmark::DoNotOptimize(x = TransformVector(x, m));
}

void BM_TransformVector_Glm(benchmark::State& state) {
    auto v = MakeGlmVectors();
    glm::mat4 m(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1);
    // With w = 0 the translation column (5, 5, 5) drops out, leaving a quarter turn: (1, 2, 0)
    // becomes (-2, 1, 0), and repeated passes keep the length.
    for (auto _ : state)
        for (auto& x : v) benchmark::DoNotOptimize(x = m * glm::vec4(glm::vec3(x), 0.0f));
}

BENCHMARK(BM_Normalize_Qv);
BENCHMARK(BM_Normalize_Glm);
BENCHMARK(BM_MatrixMult_Qv);
BENCHMARK(BM_MatrixMult_Glm);
BENCHMARK(BM_TransformVector_Qv);
BENCHMARK(BM_TransformVector_Glm);

}  // namespace
