// The ranking-set tree; see leaderboard_info.h.
#include "quib/ranking/leaderboard_info.h"

#include <cstring>

#include "pellnet/memgroup.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// One object as the heap hands it out: the word before it, rounded up.
constexpr uint32_t Footprint(size_t size) {
    // Adding the alignment less one and masking rounds up, which needs a power of two. With a
    // header of 8 and an alignment of 16, say, an object of 100 bytes takes 112.
    return static_cast<uint32_t>((size + kObjectHeaderSize + kMemoryStrategyAlignment - 1) &
                                 ~(kMemoryStrategyAlignment - 1));
}
// The room one child takes in its parent's list, which holds a pointer and not the object.
constexpr uint32_t kListSlot = sizeof(Base*);

}  // namespace

// Adds up the heap for the whole tree, each object counted together with its slot in the parent's
// list. Only the category list is added as an object of its own, since the index and leaderboard
// lists are members and already part of their owner's size. Anything new allocated from this heap
// needs a term here.
uint32_t LeaderboardInfoConcrete::HeapSize(uint32_t categories, uint32_t indexes, uint32_t leaderboards) {
    return (Footprint(sizeof(LeaderboardCategoryConcrete)) + kListSlot) * categories +
           (Footprint(sizeof(LeaderboardIndexConcrete)) + kListSlot) * indexes +
           (Footprint(sizeof(LeaderboardConcrete)) + kListSlot) * leaderboards +
           Footprint(sizeof(List<LeaderboardCategory>));
}

LeaderboardInfoConcrete::LeaderboardInfoConcrete(const char* setName) {
    // The group applies to what the create call allocates, so enter and leave must stay paired
    // around it.
    PellMemGroupEnter(static_cast<uint32_t>(MakeFourCharId('m', 'd', 'e', 'f')));
    m_pRank = LobbyRankCreate(GetLobbyHandle(), 0);
    PellMemGroupLeave();
    QUIB_CHECK(m_pRank != NULL, "LobbyRankCreate create failed.");
    StringnCopyTerminated(m_strSetName, setName != nullptr ? setName : "", kSetNameSize);
}

LeaderboardInfoConcrete::~LeaderboardInfoConcrete() {
    LobbyRankDestroy(m_pRank);
    m_pRank = nullptr;
    // The list was allocated from m_pMemory, so it is let go before the heap.
    m_pCategories = nullptr;
    m_pMemory = nullptr;
}

// Counts the tree through the rank handle, then makes a heap of the matching size and an empty
// category list in it. The category objects are not made here. It is meant to run once per object:
// the checks report counts left by an earlier run.
void LeaderboardInfoConcrete::CreateMemory() {
    QUIB_CHECK(m_uCategories == 0, "LeaderboardInfoConcrete: CreateMemory: Already have a category count.");
    QUIB_CHECK(m_uIndexes == 0, "LeaderboardInfoConcrete: CreateMemory: Already have an index count.");
    QUIB_CHECK(m_uLeaderboards == 0, "LeaderboardInfoConcrete: CreateMemory: Already have a variation count.");
    uint32_t categories = 0, indexes = 0, leaderboards = 0;
    int32_t categoryCount = LobbyRankCategoryCount(m_pRank);
    // An invalid count becomes 0, so the loop is skipped and the cast cannot turn -1 into
    // 4294967295.
    if (!QUIB_CHECK(categoryCount >= 1, "The number of categories is invalid")) categoryCount = 0;
    categories = static_cast<uint32_t>(categoryCount);
    for (int32_t c = 0; c < categoryCount; ++c) {
        int32_t indexCount = LobbyRankIndexCount(m_pRank, c);
        if (!QUIB_CHECK(indexCount >= 1, "The number of Indicies [%d] is invalid", indexCount)) indexCount = 0;
        // Indexes and leaderboards are totals over the whole set: two categories with 3 and 1
        // indexes, each index with 2 variations, give 2, 4 and 8.
        indexes += static_cast<uint32_t>(indexCount);
        for (int32_t i = 0; i < indexCount; ++i) {
            int32_t variations = LobbyRankVariationCount(m_pRank, c, i);
            if (!QUIB_CHECK(variations >= 1, "The number of varieties is invalid")) variations = 0;
            leaderboards += static_cast<uint32_t>(variations);
        }
    }
    QUIB_CHECK(categories != 0, "LeaderboardInfoConcrete: CreateMemory: No leaderboard categories found.");
    QUIB_CHECK(indexes != 0, "LeaderboardInfoConcrete: CreateMemory: No leaderboard indexes found.");
    QUIB_CHECK(leaderboards != 0, "LeaderboardInfoConcrete: CreateMemory: No leaderboard variations found.");
    m_uCategories = categories;
    m_uIndexes = indexes;
    m_uLeaderboards = leaderboards;
    // These sizes serve the log only and repeat the terms of HeapSize, so both must change
    // together. The three printed totals leave out the category list object.
    const uint32_t category = Footprint(sizeof(LeaderboardCategoryConcrete)) + kListSlot;
    const uint32_t index = Footprint(sizeof(LeaderboardIndexConcrete)) + kListSlot;
    const uint32_t leaderboard = Footprint(sizeof(LeaderboardConcrete)) + kListSlot;
    m_DebugClient.Print(2, "LeaderboardInfoConcrete::CreateMemory: [%3u] Categories, [%4u] bytes each, [%5u] bytes total",
                        categories, category, categories * category);
    m_DebugClient.Print(2, "LeaderboardInfoConcrete::CreateMemory: [%3u] Indexes,    [%4u] bytes each, [%5u] bytes total",
                        indexes, index, indexes * index);
    m_DebugClient.Print(2, "LeaderboardInfoConcrete::CreateMemory: [%3u] Variations, [%4u] bytes each, [%5u] bytes total",
                        leaderboards, leaderboard, leaderboards * leaderboard);
    GameFacade* game = GameFacade::GetInstance();
    MemoryStrategy* heap = game != nullptr ? game->GetDefaultMemoryStrategy() : nullptr;
    // The tree's heap is itself allocated from the game's default heap, or with a null heap when
    // there is no game facade.
    m_pMemory = new (__FILE__, __LINE__, 0, heap) LeaderboardMemoryStrategy(HeapSize(categories, indexes, leaderboards));
    if (m_pMemory == nullptr) return;
    m_pCategories = new (__FILE__, __LINE__, 0, m_pMemory.Get()) List<LeaderboardCategory>(categories, m_pMemory.Get());
}

// Builds the whole branch at once, as each index constructor makes its own leaderboards. The
// list's capacity is taken from m_iIndexCount, so the class must declare the count before the
// list: members are initialised in declaration order.
LeaderboardCategoryConcrete::LeaderboardCategoryConcrete(LeaderboardInfoConcrete* info, int32_t category)
    : m_iCategory(category), m_iIndexCount(LobbyRankIndexCount(info->GetRankHandle(), category)),
      m_Indexes(static_cast<uint32_t>(m_iIndexCount > 0 ? m_iIndexCount : 0), info->GetMemoryStrategy()),
      m_pInfo(info) {
    for (int32_t i = 0; i < m_iIndexCount; ++i) {
        auto* index = new (__FILE__, __LINE__, 0, info->GetMemoryStrategy()) LeaderboardIndexConcrete(info, category, i);
        // A child that could not be allocated is skipped, so the list can be shorter than
        // m_iIndexCount. Each child keeps its own number, so those after a gap still address the
        // right entry.
        if (index != nullptr) m_Indexes.AddElement(index);
    }
}

const char* LeaderboardCategoryConcrete::GetName() {
    return LobbyRankCategoryName(m_pInfo->GetRankHandle(), m_iCategory, 0, 0);
}

// Works like the category constructor one level down: a count below one gives an empty list, and
// m_iLeaderboardCount must be declared before m_Leaderboards.
LeaderboardIndexConcrete::LeaderboardIndexConcrete(LeaderboardInfoConcrete* info, int32_t category, int32_t index)
    : m_iCategory(category), m_iLeaderboardCount(LobbyRankVariationCount(info->GetRankHandle(), category, index)),
      m_iIndex(index),
      m_Leaderboards(static_cast<uint32_t>(m_iLeaderboardCount > 0 ? m_iLeaderboardCount : 0), info->GetMemoryStrategy()),
      m_pInfo(info) {
    for (int32_t v = 0; v < m_iLeaderboardCount; ++v) {
        auto* board = new (__FILE__, __LINE__, 0, info->GetMemoryStrategy()) LeaderboardConcrete(info, category, index, v);
        if (board != nullptr) m_Leaderboards.AddElement(board);
    }
}

const char* LeaderboardIndexConcrete::GetName() {
    return LobbyRankIndexName(m_pInfo->GetRankHandle(), m_iCategory, m_iIndex, 0, 0);
}

// Stores only the three coordinates; the rank module is asked when a method needs data.
LeaderboardConcrete::LeaderboardConcrete(LeaderboardInfoConcrete* info, int32_t category, int32_t index,
                                         int32_t leaderboard)
    : m_iCategory(category), m_iIndex(index), m_iLeaderboard(leaderboard), m_pInfo(info) {}

// The selection lives in the handle shared by all leaderboards, so another board's call replaces
// it. Methods therefore select again on each use and must not rely on an earlier selection.
LobbyRankRefT* LeaderboardConcrete::Select() {
    LobbyRankRefT* rank = m_pInfo->GetRankHandle();
    LobbyRankSelect(rank, m_iCategory, m_iIndex, m_iLeaderboard);
    return rank;
}

const char* LeaderboardConcrete::GetName() {
    return LobbyRankVariationName(Select(), m_iCategory, m_iIndex, m_iLeaderboard, 0, 0);
}

bool LeaderboardConcrete::IsBuddyLeaderboard() {
    // The user type is a four-character code, compared as one integer.
    return LobbyRankVariationUserType(Select(), m_iCategory, m_iIndex, m_iLeaderboard) == PELL_FOURCC('b', 'u', 'd', 'd');
}

void LeaderboardConcrete::GetParameter(char* out, uint32_t size) {
    if (out == nullptr || size == 0) return;
    // Clearing first means that a buffer of one or two bytes, too small for the parameter, comes
    // back as an empty text.
    memset(out, 0, size);
    int32_t value = 0;
    LobbyRankParm(Select(), 0, &value);
    if (size >= 3) {
        // The higher byte comes first: 0x4142 gives "AB". A value below 0x100 puts a zero in
        // front, so the text reads as empty.
        out[0] = static_cast<char>((value >> 8) & 0xFF);
        out[1] = static_cast<char>(value & 0xFF);
        out[2] = '\0';
    }
}

}  // namespace Quib
