// CLeaderboard: lets a screen pick a leaderboard from the statistics
// manager's catalogue, download it as a spreadsheet, read and sort it, and
// work with the friend and block lists, the users-online check and the
// custom player leaderboard of the chosen leaderboard. One operation runs at
// a time besides the download; a download asked while another runs replaces
// it, so the rows a screen gets were read after it asked. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/ranking/leaderboard.h"
#include "quib/ranking/spreadsheet.h"
#include "quib/ranking/stats_manager.h"
#include "quibinterface/common/adaptors/i_leaderboard.h"

class CLeaderboard final : public ILeaderboard,
                           public Quib::LeaderboardDownloadCallback,
                           public Quib::LeaderboardInfoDownloadCallback,
                           public Quib::LeaderboardLoadListCallback,
                           public Quib::LeaderboardClearListCallback,
                           public Quib::LeaderboardUsersOnlineCallback,
                           public Quib::LeaderboardLoadCplCallback {
  public:
    static constexpr uint32_t kListTextSize = Quib::Leaderboard::kListBufferSize;
    // The download of a friend leaderboard fails with this code when the
    // user has no friends.
    static constexpr int32_t kNoFriendsCode = Quib::LeaderboardDownloadCallback::kNoFriends;

    CLeaderboard() = default;
    ~CLeaderboard() override;

    // ILeaderboard
    bool Initialize(const char* viewName) override;
    void GetLeaderboards(ISetStringVector* out) override;
    void GetIndices(int32_t leaderboard, ISetStringVector* out) override;
    void GetVariations(int32_t leaderboard, int32_t index, ISetDataCollectionVector* out) override;
    void LoadLeaderboard(int32_t leaderboard, int32_t index, int32_t variation) override;
    void LoadFriendBlockList(int32_t kind) override;
    const char* GetFriendBlockList() override { return m_strList; }
    void ClearFriendBlockList(int32_t kind) override;
    void UsersOnlineCheck(const char* names) override;
    void LoadCPLeaderboard(const char* text) override;
    void GetMetaData(ISetDataCollectionVector* out) override;
    int32_t GetRowCount() override { return m_iRowCount; }
    const char* GetCell(int32_t row, int32_t column) override;
    void GetUserRow(ISetStringVector* out) override;
    void SortData(int32_t column) override;
    bool IsFriendLeaderboard() override;
    void Terminate() override;

    // The view's catalogue
    void LeaderboardInfoDownloadSuccess(Quib::LeaderboardInfo* info) override;
    void LeaderboardInfoDownloadFailure(int32_t code) override;
    // The download
    void LeaderboardDownloadSuccess(void* unused, Quib::SpreadsheetLeaderboard* spreadsheet) override;
    void LeaderboardDownloadFailure(void* unused, int32_t code) override;
    // The lists of the current leaderboard
    void LeaderboardLoadListSuccess() override;
    void LeaderboardLoadListFailure(int32_t code) override;
    void LeaderboardClearListSuccess() override;
    void LeaderboardClearListFailure(int32_t code) override;
    void LeaderboardUserOnline() override;
    void LeaderboardUserOffline() override;
    void LeaderboardUserOnlineFailure() override;
    void LeaderboardCplLoaded(const char* text) override;
    void LeaderboardCplFailure() override;

    bool IsInitialized() const { return m_bInitialized; }
    int32_t GetSortColumn() const { return m_iSortColumn; }

  private:
    void DropOperation();
    void DropLeaderboardState();
    // The catalogue's leaderboard list; reported when there is none.
    Quib::List<Quib::LeaderboardCategory>* Leaderboards();
    Quib::LeaderboardIndex* IndexAt(int32_t leaderboard, int32_t index);
    Quib::Leaderboard* VariationAt(int32_t leaderboard, int32_t index, int32_t variation);
    bool CheckSpreadsheet();
    // The first variation of the first index of the first leaderboard when
    // none is current yet.
    void ChooseDefaultLeaderboard();

    Quib::RefPtr<Quib::Operation> m_pCurrentOperation;
    Quib::RefPtr<Quib::Operation> m_pDownload;  // the running download of rows
    Quib::RefPtr<Quib::Leaderboard> m_pCurrentLeaderboard;
    Quib::RefPtr<Quib::SpreadsheetLeaderboard> m_pLeaderboardSpreadSheet;
    int32_t m_iRowCount = 0;
    int32_t m_columnCount = 0;
    int32_t m_iSortColumn = 0;
    bool m_bSortToggle = false;
    bool m_bInitialized = false;
    char m_strList[kListTextSize] = {};
    Quib::RefPtr<Quib::LeaderboardInfo> m_pCatalogue;
};
