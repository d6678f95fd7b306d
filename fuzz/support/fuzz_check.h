// The fuzz targets' one check of what a run must keep: a broken property
// aborts, which every fuzzing driver reports with the input that broke it.
#pragma once

#include <cstdlib>

namespace zqfuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace zqfuzz
