// Deterministic sample data for codec tests, fuzz seeds and benchmarks:
// text, structured binary records and incompressible noise. Each is a pure
// function of its size and seed, so every run sees the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

// Words, punctuation and line breaks of an English-like text.
std::vector<uint8_t> MakeSampleText(size_t size, uint32_t seed = 1);
// Fixed-size little-endian records: counters, small values, floats, names.
std::vector<uint8_t> MakeSampleRecords(size_t size, uint32_t seed = 2);
// Uniformly random bytes.
std::vector<uint8_t> MakeSampleNoise(size_t size, uint32_t seed = 3);

}  // namespace tools
