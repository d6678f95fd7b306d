// Contribution tables of the separable kernel resize: for each output
// column (or row), the source indices and normalised weights that make it.
// Tables live in the image library's allocator and are freed as a whole.
#pragma once

#include <cstdint>

#include "engine/imageoperate/filters/resize/resize_kernels.h"

namespace qv::graphics::imageoperate {

struct Contribution {
    int32_t sourceIndex;
    float weight;
};

struct ContributionList {
    int32_t count;
    Contribution* entries;
};

// Brings index j of an axis of n pixels into [0, n) by the edge mode: 0
// clamps, 1 and 2 reflect about the far edge and differ at the near edge.
// Indices that the reflections leave outside are clamped.
int32_t MapEdgeIndex(int32_t j, int32_t n, int32_t edgeMode);

// m lists for a source of n pixels; null when memory runs out.
ContributionList* PreComputeContribX(int32_t n, int32_t m, int32_t samplingMode, int32_t edgeMode,
                                     ResizeKernel kernel);
ContributionList* PreComputeContribY(int32_t n, int32_t m, int32_t samplingMode, int32_t edgeMode,
                                     ResizeKernel kernel);
void FreeContributions(ContributionList* lists, int32_t m);

}  // namespace qv::graphics::imageoperate
