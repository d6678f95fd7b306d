// A downloaded leaderboard as a spreadsheet: rows of players, columns of
// statistics, each cell a short text read live from the ranking module and
// formatted by the host, with a per-column layout and a sort of its own.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/container/list_array_base.h"
#include "quib/core/text/string_concrete.h"
#include "quib/ranking/leaderboard.h"

namespace Quib {

class User;

struct SpreadsheetColumnInfo {
    enum Alignment : int32_t { kLeft = 0, kRight = 1, kCentre = 2 };
    enum DataType : int32_t { kText = 0, kNumeric = 1 };
    virtual ~SpreadsheetColumnInfo() = default;
    int32_t m_iWidth = 0;
    int32_t m_eAlignment = kLeft;
    int32_t m_eDataType = kText;
    int32_t m_iStyle = 0;  // non-zero: the host supplies the comparator
};

// Orders two cell texts: negative, 0 or positive.
class TextComparator {
  public:
    virtual int32_t Compare(const char* a, const char* b) = 0;

  protected:
    ~TextComparator() = default;
};

// The host's choice of comparator for a styled column.
class SpreadsheetStrategy {
  public:
    virtual TextComparator* GetComparator(const SpreadsheetColumnInfo& info) = 0;

  protected:
    ~SpreadsheetStrategy() = default;
};

class SpreadsheetUtility {
  public:
    // Texts without regard to case.
    static TextComparator* TextOrder();
    // Decimal numbers: -1 when the second is greater, 0 when equal, else 1.
    static TextComparator* NumericOrder();
    // The comparator a column sorts with; null (reported) when the host gives none.
    static TextComparator* GetComparator(const SpreadsheetColumnInfo& info);
};

class Spreadsheet : public Base {
  public:
    ~Spreadsheet() override = default;
    virtual const char* GetCell(int32_t row, int32_t column) = 0;
    virtual int32_t GetRowCount() = 0;
    virtual int32_t GetColumnCount() = 0;
    virtual void GetColumnInfo(SpreadsheetColumnInfo& out, int32_t column) = 0;
    virtual const char* GetColumnName(int32_t column) = 0;
    virtual void Sort(int32_t column, bool descending) = 0;
};

class SpreadsheetLeaderboard : public Spreadsheet {
  public:
    // The local user's own row.
    static constexpr int32_t kOwnRow = -1;
    ~SpreadsheetLeaderboard() override = default;
    virtual const char* GetColumnDescription(int32_t column) = 0;
    virtual const char* GetRowName(int32_t row) = 0;
    virtual User* GetRowUser(int32_t row) = 0;
};

class SpreadsheetLeaderboardConcrete final : public SpreadsheetLeaderboard {
  public:
    static constexpr uint32_t kCellSize = 32;
    static constexpr int32_t kMaxRows = 100;

    SpreadsheetLeaderboardConcrete(LeaderboardInfo* info, int32_t category, int32_t index, int32_t leaderboard,
                                   List<StringConcrete>* ownRow);

    const char* GetCell(int32_t row, int32_t column) override;
    int32_t GetRowCount() override;
    int32_t GetColumnCount() override;
    void GetColumnInfo(SpreadsheetColumnInfo& out, int32_t column) override;
    const char* GetColumnName(int32_t column) override;
    void Sort(int32_t column, bool descending) override;
    const char* GetColumnDescription(int32_t column) override;
    const char* GetRowName(int32_t row) override;
    User* GetRowUser(int32_t row) override;

  private:
    LobbyRankRefT* Select();
    // The unformatted cell into `out` (kCellSize bytes).
    void RawCell(int32_t rankingRow, int32_t column, char* out);
    int32_t RankingRow(int32_t row) const;

    int32_t m_iCategory;
    int32_t m_iIndex;
    int32_t m_iLeaderboard;
    RefPtr<List<StringConcrete>> m_pOwnRow;
    RefPtr<LeaderboardInfo> m_pInfo;
    char m_strCell[kCellSize] = {};
    int32_t m_aRowOrder[kMaxRows];
};

}  // namespace Quib
