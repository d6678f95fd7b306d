/*
 * Turns the resize of one axis into tables that tell, for each output position, which source
 * pixels count and how much. PreCompute centres the kernel on the source, evaluates it at whole
 * pixels, sends positions beyond the edge through MapEdgeIndex and scales the weights to sum to 1.
 * The caller owns the table and must pass FreeContributions the same m it was built with.
 */
#include "engine/imageoperate/filters/resize/resize_contributions.h"

#include <cmath>

#include "engine/imageoperate/manager.h"

namespace qv::graphics::imageoperate {
namespace {

// With n = 4, index 4 gives 3 and 5 gives 2 at the far edge. At the near edge -1 gives 1 in mode 2
// and 2 in mode 1.
int32_t Reflect(int32_t j, int32_t n, int32_t edgeMode) {
    if (j >= 0 && j < n) return j;
    if (j >= n) {
        const int32_t r = 2 * n - 1 - j;
        return r < 0 ? 0 : r;
    }
    const int32_t a = -j;
    if (edgeMode == 2) return a < n ? a : n - 1;
    if (a < n) return n - 1 - a;
    if (a > n && a < 2 * n) return 2 * n - 1 - a;
    return j;  // left outside; the caller clamps
}

ContributionList* PreCompute(int32_t n, int32_t m, int32_t samplingMode, int32_t edgeMode, ResizeKernel kernel,
                             const char* name) {
    qv::IResourceAllocator* allocator = Manager::GetAllocator();
    if (allocator == nullptr || n < 1 || m < 1 || kernel == nullptr) return nullptr;
    ContributionList* lists =
        static_cast<ContributionList*>(allocator->AllocWithAlignment(sizeof(ContributionList) * m, 8, name));
    if (lists == nullptr) return nullptr;
    // Cleared before any entries are requested, so that FreeContributions can release a half-built
    // table.
    for (int32_t i = 0; i < m; ++i) lists[i] = {0, nullptr};

    const float scale = static_cast<float>(n) / static_cast<float>(m);
    const float support = GetFilterSupport(samplingMode);
    const bool minify = scale > 1.0f;
    // A one-pixel source has nothing to average: every output takes it whole.
    const float width = minify ? std::fmin(scale * support, static_cast<float>(n - 1)) : support;
    // Reducing stretches the kernel over the source: 8 pixels to 2 with the box has scale 4, width
    // 2 and fscale 0.25, which brings distances back into the kernel's own range.
    const float fscale = (minify && width > 0.0f) ? support / width : 1.0f;
    // A span of 2 * width covers at most one more whole position than its length, 5 in the box
    // example.
    const int32_t capacity = width > 0.0f ? static_cast<int32_t>(2.0f * width + 1.0f) : 1;
    for (int32_t i = 0; i < m; ++i) {
        ContributionList& list = lists[i];
        list.entries = static_cast<Contribution*>(
            allocator->AllocWithAlignment(sizeof(Contribution) * static_cast<size_t>(capacity), 8, name));
        if (list.entries == nullptr) {
            FreeContributions(lists, m);
            return nullptr;
        }
        if (width <= 0.0f) {
            list.entries[0] = {0, 1.0f};
            list.count = 1;
            continue;
        }
        float center;
        // At scale 1 the centre is the pixel itself; enlarging uses the same half-pixel offset as
        // Bilinear.
        if (minify)
            center = static_cast<float>(i) * scale + scale / 2.0f;
        else
            center = scale != 1.0f ? static_cast<float>(i) * scale - 0.5f : static_cast<float>(i);
        const int32_t left = static_cast<int32_t>(std::ceil(center - width));
        const int32_t right = static_cast<int32_t>(std::floor(center + width));
        float sum = 0.0f;
        for (int32_t j = left; j <= right && list.count < capacity; ++j) {
            const float weight = minify ? kernel((center - static_cast<float>(j)) * fscale) * fscale
                                        : kernel(center - static_cast<float>(j));
            // Several positions may map to one edge pixel; they stay separate entries whose
            // weights add up in use.
            list.entries[list.count++] = {MapEdgeIndex(j, n, edgeMode), weight};
            sum += weight;
        }
        // A zero sum leaves the weights alone instead of dividing by zero.
        if (sum != 0.0f) {
            const float inv = 1.0f / sum;
            for (int32_t k = 0; k < list.count; ++k) list.entries[k].weight *= inv;
        }
    }
    return lists;
}

}  // namespace

// The final clamp also catches unknown edge modes, which therefore act like mode 0.
int32_t MapEdgeIndex(int32_t j, int32_t n, int32_t edgeMode) {
    int32_t r = j;
    if (edgeMode == 0)
        r = j < 0 ? 0 : (j >= n ? n - 1 : j);
    else if (edgeMode == 1 || edgeMode == 2)
        r = Reflect(j, n, edgeMode);
    return r < 0 ? 0 : (r >= n ? n - 1 : r);
}

ContributionList* PreComputeContribX(int32_t n, int32_t m, int32_t samplingMode, int32_t edgeMode,
                                     ResizeKernel kernel) {
    return PreCompute(n, m, samplingMode, edgeMode, kernel, "qv::graphics::imageoperate::PreComputeContribX");
}

ContributionList* PreComputeContribY(int32_t n, int32_t m, int32_t samplingMode, int32_t edgeMode,
                                     ResizeKernel kernel) {
    return PreCompute(n, m, samplingMode, edgeMode, kernel, "qv::graphics::imageoperate::PreComputeContribY");
}

void FreeContributions(ContributionList* lists, int32_t m) {
    if (lists == nullptr) return;
    qv::IResourceAllocator* allocator = Manager::GetAllocator();
    for (int32_t i = 0; i < m; ++i)
        if (lists[i].entries != nullptr) allocator->Free(lists[i].entries);
    allocator->Free(lists);
}

}  // namespace qv::graphics::imageoperate
