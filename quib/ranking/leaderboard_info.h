// The ranking-set tree over the network library's ranking module. Every
// object of the tree comes from the set's LeaderboardMemoryStrategy, whose
// size CreateMemory computes from the counts before the tree is built.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"
#include "quib/ranking/leaderboard.h"
#include "quib/ranking/leaderboard_memory_strategy.h"

namespace Quib {

class LeaderboardInfoConcrete;

class LeaderboardConcrete final : public Leaderboard {
  public:
    LeaderboardConcrete(LeaderboardInfoConcrete* info, int32_t category, int32_t index, int32_t leaderboard);
    const char* GetName() override;
    bool IsBuddyLeaderboard() override;
    void GetParameter(char* out, uint32_t size) override;
    Operation* Download(LeaderboardDownloadCallback* callback) override;
    Operation* LoadList(LeaderboardLoadListCallback* callback, int32_t kind, char* buffer) override;
    Operation* ClearList(LeaderboardClearListCallback* callback, int32_t kind) override;
    Operation* CheckUserOnline(LeaderboardUsersOnlineCallback* callback, const char* name) override;
    Operation* LoadCpl(LeaderboardLoadCplCallback* callback, const char* schedule) override;

    int32_t GetCategory() const { return m_iCategory; }
    int32_t GetIndex() const { return m_iIndex; }
    int32_t GetLeaderboard() const { return m_iLeaderboard; }
    LeaderboardInfoConcrete* GetInfo() const { return m_pInfo; }
    // Selects this leaderboard in the ranking module.
    LobbyRankRefT* Select();

  private:
    int32_t m_iCategory;
    int32_t m_iIndex;
    int32_t m_iLeaderboard;
    LeaderboardInfoConcrete* m_pInfo;
};

class LeaderboardIndexConcrete final : public LeaderboardIndex {
  public:
    LeaderboardIndexConcrete(LeaderboardInfoConcrete* info, int32_t category, int32_t index);
    const char* GetName() override;
    List<Leaderboard>* GetLeaderboards() override { return &m_Leaderboards; }

  private:
    int32_t m_iCategory;
    int32_t m_iLeaderboardCount;
    int32_t m_iIndex;
    List<Leaderboard> m_Leaderboards;
    LeaderboardInfoConcrete* m_pInfo;
};

class LeaderboardCategoryConcrete final : public LeaderboardCategory {
  public:
    LeaderboardCategoryConcrete(LeaderboardInfoConcrete* info, int32_t category);
    const char* GetName() override;
    List<LeaderboardIndex>* GetIndexes() override { return &m_Indexes; }

  private:
    int32_t m_iCategory;
    int32_t m_iIndexCount;
    List<LeaderboardIndex> m_Indexes;
    LeaderboardInfoConcrete* m_pInfo;
};

class LeaderboardInfoConcrete final : public LeaderboardInfo {
  public:
    static constexpr uint32_t kSetNameSize = 12;

    explicit LeaderboardInfoConcrete(const char* setName);
    ~LeaderboardInfoConcrete() override;

    List<LeaderboardCategory>* GetCategories() override { return m_pCategories; }
    LobbyRankRefT* GetRankHandle() override { return m_pRank; }
    MemoryStrategy* GetMemoryStrategy() override { return m_pMemory; }
    const char* GetSetName() const { return m_strSetName; }

    // Counts the tree, creates its heap and the empty category list.
    void CreateMemory();
    // What the tree needs of the heap: each object with the word before it
    // and its slot in its parent's list, and the category list object.
    static uint32_t HeapSize(uint32_t categories, uint32_t indexes, uint32_t leaderboards);

  private:
    DebugClient m_DebugClient{"LeaderboardModule"};
    LobbyRankRefT* m_pRank = nullptr;
    char m_strSetName[kSetNameSize] = {};
    RefPtr<List<LeaderboardCategory>> m_pCategories;
    uint32_t m_uCategories = 0;
    uint32_t m_uIndexes = 0;
    uint32_t m_uLeaderboards = 0;
    RefPtr<LeaderboardMemoryStrategy> m_pMemory;
};

}  // namespace Quib
