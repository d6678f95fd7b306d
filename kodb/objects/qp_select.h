// Selects of the query processor: Select -> SelectResult (columns, Top) ->
// From -> TableResult (joins, Where, OrderBy, listener) -> Execute (a row
// set), CreateCursor (a cursor) or Cancel. Each step owns the select's
// description until it hands it on; a step destroyed while it still owns
// one reports it and frees it.
#pragma once

#include <cstdint>

#include "kodb/objects/qp_attrib.h"
#include "kodb/objects/qp_rowset.h"

namespace Vy::Kodb::QueryProcessor {

class DBoCursor;

enum DBOQUERYPROCESSOR_JOINTYPES_e : int32_t {
    DBOQUERYPROCESSOR_JOIN_INNER = 1,
    DBOQUERYPROCESSOR_JOIN_LEFT = 2,
    DBOQUERYPROCESSOR_JOIN_LEFTOUTER = 3,
};

enum DBOQUERYPROCESSOR_ORDERBY_e : int32_t {
    DBOQUERYPROCESSOR_ORDERBY_NONE = 0,
    DBOQUERYPROCESSOR_ORDERBY_ASCENDING = 1,
    DBOQUERYPROCESSOR_ORDERBY_DESCENDING = 2,
};

class ResultListener {
  public:
    virtual ~ResultListener() = default;
    virtual void OnResult(ResultRowSet set) = 0;
};

class SelectQueryData {
  public:
    static constexpr int kMaxAttributes = 32;
    static constexpr int kMaxOrderBy = 4;
    static constexpr int kMaxJoins = 4;

    SelectQueryData() = default;
    SelectQueryData(const SelectQueryData& other);
    SelectQueryData& operator=(const SelectQueryData& other);
    ~SelectQueryData() { Reset(); }
    void Reset();

    DBoManager_c* m_pManager = nullptr;
    DBoDatabase* m_pDatabase = nullptr;
    int32_t m_iNbAttributes = 0;
    Attrib m_aAttributes[kMaxAttributes];
    int32_t m_iNbMaxRows = -1;
    uint32_t m_TableHash = 0;
    char m_TableName[DBO_NAME_LENGTH] = {};
    int32_t m_iNbOrderBy = 0;
    Attrib m_aOrderBy[kMaxOrderBy];
    int32_t m_aOrderByDirection[kMaxOrderBy] = {};
    AttribExpr* m_pWhereExpr = nullptr;
    int32_t m_iNbJoins = 0;
    uint32_t m_aJoinTableHash[kMaxJoins] = {};
    char m_aJoinTableName[kMaxJoins][DBO_NAME_LENGTH] = {};
    int32_t m_aJoinType[kMaxJoins] = {};
    Attrib m_aOnAttrib1[kMaxJoins];
    Attrib m_aOnAttrib2[kMaxJoins];
    ResultListener* m_pResultListener = nullptr;

  private:
    void CopyFrom(const SelectQueryData& other);
};

class TableResult;

class JoinResult {
  public:
    explicit JoinResult(TableResult* table);
    JoinResult(const JoinResult& other);
    JoinResult& operator=(const JoinResult& other);
    ~JoinResult();

    TableResult& On(const char* firstTable, const char* firstField, const char* secondTable, const char* secondField);
    TableResult& On(int firstTableHash, int firstFieldHash, int secondTableHash, int secondFieldHash);
    TableResult& On(const Attrib& first, const Attrib& second);
    void Cancel();

  private:
    mutable TableResult* m_pTableResult = nullptr;
};

class TableResult {
  public:
    TableResult() = default;
    explicit TableResult(SelectQueryData* data) : m_pSelectQueryData(data) {}
    TableResult(const TableResult& other);
    TableResult& operator=(const TableResult& other);
    ~TableResult();

    TableResult& OrderBy(const Attrib& a1, int d1, const Attrib& a2 = Attrib(), int d2 = 0, const Attrib& a3 = Attrib(),
                         int d3 = 0, const Attrib& a4 = Attrib(), int d4 = 0);
    TableResult& Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op = DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    JoinResult InnerJoin(const char* table);
    JoinResult InnerJoin(unsigned tableHash);
    JoinResult LeftJoin(const char* table);
    JoinResult LeftJoin(unsigned tableHash);
    JoinResult LeftOuterJoin(const char* table);
    JoinResult LeftOuterJoin(unsigned tableHash);
    TableResult& SetResultListener(ResultListener* listener);
    ResultRowSet Execute();
    DBoCursor& CreateCursor();
    void Cancel();
    SelectQueryData* GetQueryData() const { return m_pSelectQueryData; }

  private:
    friend class JoinResult;
    JoinResult Join(const char* name, unsigned hash, DBOQUERYPROCESSOR_JOINTYPES_e type);

    mutable SelectQueryData* m_pSelectQueryData = nullptr;
};

class SelectResult {
  public:
    SelectResult() = default;
    SelectResult(DBoManager_c* manager, DBoDatabase* database);
    SelectResult(const SelectResult& other);
    SelectResult& operator=(const SelectResult& other);
    ~SelectResult();

    void AddAttribute(const Attrib& attrib);
    SelectResult& Top(int max);
    TableResult From(const char* tableName);
    TableResult From(unsigned tableHash);
    void Cancel();

  private:
    mutable SelectQueryData* m_pSelectQueryData = nullptr;
};

}  // namespace Vy::Kodb::QueryProcessor
