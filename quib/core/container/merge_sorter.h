// A stable in-place merge sort over any sequence, reached only through a
// Permutor's compare and swap of positions. It needs no memory; it makes at
// most quadratic swaps, which suits the SDK's short lists.
#pragma once

#include <cstdint>

namespace Quib {

class Permutor {
  public:
    // < 0, 0 or > 0 for the elements at positions i and j.
    virtual int Compare(uint32_t i, uint32_t j) = 0;
    virtual void Swap(uint32_t i, uint32_t j) = 0;
    virtual ~Permutor() = default;
};

class MergeSorter {
  public:
    // Sorts positions 0 to count - 1; equal elements keep their order. A null
    // permutor or a count of 0 does nothing.
    void Sort(Permutor* permutor, uint32_t count);

  private:
    void SortRange(uint32_t lo, uint32_t hi);

    Permutor* m_pPermutor = nullptr;
};

}  // namespace Quib
