// A stable merge sort over any sequence, reached only through a Permutor's
// compare and swap of positions. It takes no heap memory: the order of up to
// kScratchLength positions is worked out in an index list on the stack and
// then applied by swaps along the permutation's cycles (fewer swaps than
// elements); longer ranges are merged in place by rotations.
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
    // Positions sorted at once through the stack's index list.
    static constexpr uint32_t kScratchLength = 1024;

    // Sorts positions 0 to count - 1; equal elements keep their order. A null
    // permutor or a count of 0 does nothing.
    void Sort(Permutor* permutor, uint32_t count);
};

}  // namespace Quib
