// The merge sort through compare and swap only: results match a stable sort,
// equal keys keep their order, and degenerate calls do nothing.
#include "quib/core/container/merge_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Sorts (key, original position) pairs by key and counts its calls.
class PairPermutor final : public Quib::Permutor {
  public:
    explicit PairPermutor(const std::vector<int>& keys) {
        for (size_t i = 0; i < keys.size(); ++i) items.emplace_back(keys[i], static_cast<int>(i));
    }
    int Compare(uint32_t i, uint32_t j) override {
        ++compares;
        return items.at(i).first - items.at(j).first;
    }
    void Swap(uint32_t i, uint32_t j) override {
        ++swaps;
        std::swap(items.at(i), items.at(j));
    }
    std::vector<std::pair<int, int>> items;
    int compares = 0;
    int swaps = 0;
};

TEST(MergeSorter, SortsThroughCompareAndSwapOnly) {
    PairPermutor permutor({3, 1, 2});
    Quib::MergeSorter().Sort(&permutor, 3);
    EXPECT_EQ(permutor.items, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 0}}));
    EXPECT_GT(permutor.compares, 0);
}

TEST(MergeSorter, MatchesAStableSortForEveryShapeOfInput) {
    std::mt19937 random(23);
    std::vector<std::vector<int>> inputs = {
        {1}, {2, 1}, {1, 1, 1, 1}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {2, 1, 2, 1, 2, 1}, {0, -5, 7, -5, 0},
    };
    for (int n : {17, 25, 64, 100, 999, 1000}) {
        std::vector<int> keys(n);
        for (int& k : keys) k = static_cast<int>(random() % 6);  // many ties
        inputs.push_back(keys);
    }
    // Runs already in order (merges that only copy), reversed runs, and runs
    // of equal keys longer than the straight-insertion runs.
    std::vector<int> rising(1000), falling(1000), plateaus(1000);
    for (int i = 0; i < 1000; ++i) {
        rising[i] = i / 3;
        falling[i] = (1000 - i) / 3;
        plateaus[i] = (i / 40) % 3;
    }
    inputs.insert(inputs.end(), {rising, falling, plateaus});
    for (const auto& keys : inputs) {
        PairPermutor permutor(keys);
        std::vector<std::pair<int, int>> expected = permutor.items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Quib::MergeSorter().Sort(&permutor, static_cast<uint32_t>(keys.size()));
        EXPECT_EQ(permutor.items, expected) << "n=" << keys.size();
    }
}

// Longer than the stack's index list: pieces are merged in place by rotations.
TEST(MergeSorter, RangesBeyondTheScratchStayStable) {
    const uint32_t n = 3 * Quib::MergeSorter::kScratchLength + 77;
    std::mt19937 random(5);
    std::vector<std::vector<int>> inputs(3, std::vector<int>(n));
    for (uint32_t i = 0; i < n; ++i) {
        inputs[0][i] = static_cast<int>(random() % 50);
        inputs[1][i] = static_cast<int>(n - i) / 3;
        inputs[2][i] = static_cast<int>(i % 7);
    }
    for (const auto& keys : inputs) {
        PairPermutor permutor(keys);
        std::vector<std::pair<int, int>> expected = permutor.items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Quib::MergeSorter().Sort(&permutor, n);
        EXPECT_EQ(permutor.items, expected);
    }
}

// Within the scratch each element moves along its cycle: fewer swaps than elements.
TEST(MergeSorter, ASortWithinTheScratchSwapsEachElementAtMostOnce) {
    std::vector<int> keys(Quib::MergeSorter::kScratchLength);
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<int>((i * 37) % 101);
    PairPermutor permutor(keys);
    Quib::MergeSorter().Sort(&permutor, static_cast<uint32_t>(keys.size()));
    EXPECT_TRUE(std::is_sorted(permutor.items.begin(), permutor.items.end()));
    EXPECT_LT(permutor.swaps, static_cast<int>(keys.size()));
}

// Records every call. Passed as itself (a final class) the sorter calls it
// directly; passed as a Permutor, through its virtual functions.
class RecordingPermutor final : public Quib::Permutor {
  public:
    explicit RecordingPermutor(std::vector<int> k) : keys(std::move(k)) {}
    int Compare(uint32_t i, uint32_t j) override {
        calls.push_back({'c', i, j});
        return keys.at(i) - keys.at(j);
    }
    void Swap(uint32_t i, uint32_t j) override {
        calls.push_back({'s', i, j});
        std::swap(keys.at(i), keys.at(j));
    }
    std::vector<int> keys;
    std::vector<std::tuple<char, uint32_t, uint32_t>> calls;
};

TEST(MergeSorter, DirectAndVirtualCallsMakeTheSameCallsInTheSameOrder) {
    std::mt19937 random(77);
    for (uint32_t n : {2u, 13u, 300u, 2 * Quib::MergeSorter::kScratchLength + 5}) {
        std::vector<int> keys(n);
        for (int& k : keys) k = static_cast<int>(random() % 9);
        RecordingPermutor direct(keys);
        RecordingPermutor virtualCalls(keys);
        Quib::MergeSorter().Sort(&direct, n);
        Quib::MergeSorter().Sort(static_cast<Quib::Permutor*>(&virtualCalls), n);
        EXPECT_TRUE(std::is_sorted(direct.keys.begin(), direct.keys.end())) << n;
        EXPECT_EQ(direct.keys, virtualCalls.keys) << n;
        EXPECT_TRUE(direct.calls == virtualCalls.calls) << n;
    }
}

TEST(MergeSorter, ANullPermutorOrNoElementsDoesNothing) {
    PairPermutor permutor({2, 1});
    Quib::MergeSorter sorter;
    sorter.Sort(&permutor, 0);
    sorter.Sort(nullptr, 2);
    EXPECT_EQ(permutor.compares + permutor.swaps, 0);
    PairPermutor sorted({1, 2, 3});
    sorter.Sort(&sorted, 3);
    EXPECT_EQ(sorted.swaps, 0);
}

}  // namespace
