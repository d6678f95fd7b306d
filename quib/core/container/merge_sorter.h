// A stable merge sort over any sequence, reached only through a Permutor's
// compare and swap of positions. It takes no heap memory: the order of up to
// kScratchLength positions is worked out in an index list on the stack and
// then applied by swaps along the permutation's cycles (fewer swaps than
// elements); longer ranges are merged in place by rotations.
//
// A caller whose permutor class is final gets the sort compiled for that
// class, with its Compare and Swap called directly (and inlined); any other
// permutor goes through its virtual functions. Both make the same calls.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace Quib {

class Permutor {
  public:
    // < 0, 0 or > 0 for the elements at positions i and j.
    virtual int Compare(uint32_t i, uint32_t j) = 0;
    virtual void Swap(uint32_t i, uint32_t j) = 0;
    virtual ~Permutor() = default;
};

namespace detail {
template <typename P>
class MergeSortRun;
}  // namespace detail

class MergeSorter {
  public:
    // Positions sorted at once through the stack's index list.
    static constexpr uint32_t kScratchLength = 1024;

    // Sorts positions 0 to count - 1; equal elements keep their order. A null
    // permutor or a count of 0 does nothing.
    void Sort(Permutor* permutor, uint32_t count);
    template <typename P>
        requires(std::derived_from<P, Permutor> && !std::same_as<P, Permutor>)
    void Sort(P* permutor, uint32_t count) {
        if constexpr (std::is_final_v<P>) {
            SortWith(permutor, count);
        } else {
            Sort(static_cast<Permutor*>(permutor), count);
        }
    }

  private:
    template <typename P>
    static void SortWith(P* permutor, uint32_t count);
};

namespace detail {

// Ordering is worked out on position lists first, so the Permutor sees close
// to the fewest compares a merge sort makes and at most one swap per element
// for every range that fits the scratch. Ranges beyond it are sorted in pieces
// of the scratch's length and merged by the symmetric in-place merge: a binary
// search splits both runs so that one rotation (three reversals) brings the
// halves together, and each half is merged the same way until it fits.
// Within the scratch, runs of up to kInsertionRun positions are sorted by
// straight insertion and merged between two position lists in turn, each
// merge working from both ends. Every merge puts the left element first on a
// tie, so the sort is stable.
template <typename P>
class MergeSortRun {
  public:
    static constexpr uint32_t kScratch = MergeSorter::kScratchLength;
    // Runs this short are sorted by straight insertion.
    static constexpr uint32_t kInsertionRun = 16;

    explicit MergeSortRun(P& permutor) : m_permutor(permutor) {}

    // Sorts positions first .. first + count - 1, count <= kScratch.
    void SortPiece(uint32_t first, uint32_t count) {
        for (uint32_t k = 0; k < count; ++k) m_order[k] = m_merged[k] = first + k;
        SortInto(m_merged, m_order, 0, count);
        Apply(first, count);
    }

    // Merges the sorted runs [a, m) and [m, b).
    void Merge(uint32_t a, uint32_t m, uint32_t b) {
        if (a >= m || m >= b || !Less(m, m - 1)) return;
        if (b - a <= kScratch) {
            MergeByOrder(a, m, b);
            return;
        }
        const uint32_t mid = a + (b - a) / 2;
        const uint32_t n = mid + m;
        uint32_t start = m > mid ? n - b : a;
        uint32_t r = m > mid ? mid : m;
        const uint32_t p = n - 1;
        while (start < r) {
            const uint32_t c = start + (r - start) / 2;
            if (!Less(p - c, c))
                start = c + 1;
            else
                r = c;
        }
        const uint32_t end = n - start;
        if (start < m && m < end) Rotate(start, m, end);
        if (a < start && start < mid) Merge(a, start, mid);
        if (mid < end && end < b) Merge(mid, end, b);
    }

  private:
    // A final permutor class is called directly, and its compare inlined.
    static constexpr bool kInlined = !std::is_same_v<P, Permutor>;

    bool Less(uint32_t i, uint32_t j) { return m_permutor.Compare(i, j) < 0; }
    // b when pickB is 1, a when it is 0, without a branch.
    static uint32_t Select(uint32_t pickB, uint32_t a, uint32_t b) { return a ^ ((a ^ b) & (0u - pickB)); }

    // Sorts to[lo, hi) by the elements the positions hold. from[lo, hi) holds
    // the same positions on entry and is the scratch: the halves are sorted
    // into it and merged back, so no merge copies its output back.
    void SortInto(uint32_t* from, uint32_t* to, uint32_t lo, uint32_t hi) {
        if (hi - lo <= kInsertionRun) {
            InsertionSort(to, lo, hi);
            return;
        }
        const uint32_t mid = lo + (hi - lo) / 2;
        SortInto(to, from, lo, mid);
        SortInto(to, from, mid, hi);
        if (!Less(from[mid], from[mid - 1])) {
            std::copy(from + lo, from + hi, to + lo);
            return;
        }
        MergeInto(from, to, lo, mid, hi);
    }

    // Merges from[lo, mid) and from[mid, hi), the second no shorter than the
    // first and longer by one at most, into to[lo, hi) from both ends at once:
    // the front takes the smaller element (the left one on a tie), the back
    // the larger (the right one on a tie), each for as many steps as the first
    // run is long, so neither runs out; an odd count leaves one element.
    void MergeInto(const uint32_t* from, uint32_t* to, uint32_t lo, uint32_t mid, uint32_t hi) {
        uint32_t i = lo;
        uint32_t j = mid;
        uint32_t leftEnd = mid;
        uint32_t rightEnd = hi;
        uint32_t out = lo;
        uint32_t outEnd = hi;
        for (uint32_t step = mid - lo; step != 0; --step) {
            if constexpr (kInlined) {
                // Both candidates are read before the compare decides and
                // the outcome only selects: random keys cost no mispredicted
                // branch, and the two ends are independent chains of work.
                const uint32_t left = from[i];
                const uint32_t right = from[j];
                const uint32_t takeRight = Less(right, left);
                to[out++] = Select(takeRight, left, right);
                j += takeRight;
                i += 1 - takeRight;
                const uint32_t lastLeft = from[leftEnd - 1];
                const uint32_t lastRight = from[rightEnd - 1];
                const uint32_t takeLeft = Less(lastRight, lastLeft);
                to[--outEnd] = Select(takeLeft, lastRight, lastLeft);
                leftEnd -= takeLeft;
                rightEnd -= 1 - takeLeft;
            } else {
                // Through a virtual call a select would make every step wait
                // for the call; a branch lets the next loads start on a guess.
                to[out++] = Less(from[j], from[i]) ? from[j++] : from[i++];
                to[--outEnd] = Less(from[rightEnd - 1], from[leftEnd - 1]) ? from[--leftEnd] : from[--rightEnd];
            }
        }
        if (out != outEnd) to[out] = i < leftEnd ? from[i] : from[j];
    }

    // Straight insertion from the back: a short run costs few compares and
    // one mispredicted branch per element.
    void InsertionSort(uint32_t* order, uint32_t lo, uint32_t hi) {
        for (uint32_t k = lo + 1; k < hi; ++k) {
            const uint32_t position = order[k];
            uint32_t at = k;
            // After every equal element already placed.
            while (at > lo && Less(position, order[at - 1])) {
                order[at] = order[at - 1];
                --at;
            }
            order[at] = position;
        }
    }

    void MergeByOrder(uint32_t a, uint32_t m, uint32_t b) {
        uint32_t i = a;
        uint32_t j = m;
        uint32_t out = 0;
        if constexpr (kInlined) {
            while (i < m && j < b) {
                const uint32_t takeRight = Less(j, i);
                m_order[out++] = Select(takeRight, i, j);
                j += takeRight;
                i += 1 - takeRight;
            }
        } else {
            while (i < m && j < b) m_order[out++] = Less(j, i) ? j++ : i++;
        }
        while (i < m) m_order[out++] = i++;
        while (j < b) m_order[out++] = j++;
        Apply(a, b - a);
    }

    // Moves the element at m_order[k] to first + k for every k, following each
    // cycle of the permutation: a cycle of length L takes L - 1 swaps.
    void Apply(uint32_t first, uint32_t count) {
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t current = k;
            while (true) {
                const uint32_t next = m_order[current] - first;
                m_order[current] = first + current;
                if (next == k) break;
                m_permutor.Swap(first + current, first + next);
                current = next;
            }
        }
    }

    void Reverse(uint32_t lo, uint32_t hi) {
        while (hi - lo > 1) m_permutor.Swap(lo++, --hi);
    }

    // [a, m) [m, b) becomes [m, b) [a, m).
    void Rotate(uint32_t a, uint32_t m, uint32_t b) {
        Reverse(a, m);
        Reverse(m, b);
        Reverse(a, b);
    }

    P& m_permutor;
    uint32_t m_order[kScratch];
    uint32_t m_merged[kScratch];
};

}  // namespace detail

template <typename P>
void MergeSorter::SortWith(P* permutor, uint32_t count) {
    if (permutor == nullptr || count == 0) return;
    detail::MergeSortRun<P> run(*permutor);
    for (uint32_t first = 0; first < count; first += std::min(kScratchLength, count - first))
        run.SortPiece(first, std::min(kScratchLength, count - first));
    for (uint64_t width = kScratchLength; width < count; width *= 2)
        for (uint64_t a = 0; a + width < count; a += 2 * width)
            run.Merge(static_cast<uint32_t>(a), static_cast<uint32_t>(a + width),
                      static_cast<uint32_t>(std::min<uint64_t>(a + 2 * width, count)));
}

}  // namespace Quib
