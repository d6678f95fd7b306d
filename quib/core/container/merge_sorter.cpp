// Top-down merge sort; each merge rotates a smaller right element down into
// place by adjacent swaps, so the left element wins every tie.
#include "quib/core/container/merge_sorter.h"

namespace Quib {

void MergeSorter::Sort(Permutor* permutor, uint32_t count) {
    if (permutor == nullptr || count == 0) return;
    m_pPermutor = permutor;
    SortRange(0, count - 1);
    m_pPermutor = nullptr;
}

void MergeSorter::SortRange(uint32_t lo, uint32_t hi) {
    if (lo >= hi) return;
    const uint32_t mid = lo + (hi - lo) / 2;
    SortRange(lo, mid);
    SortRange(mid + 1, hi);

    // [lo, i] is what is left of the left run, [j, hi] of the right one.
    uint32_t i = mid;
    uint32_t j = mid + 1;
    while (lo <= i && j <= hi) {
        if (m_pPermutor->Compare(lo, j) > 0) {
            for (uint32_t k = j; k > lo; --k) m_pPermutor->Swap(k, k - 1);
            ++j;
            ++i;
        }
        ++lo;
    }
}

}  // namespace Quib
