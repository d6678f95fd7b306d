// Inserts, updates, deletes and copies of the query processor. Each keeps
// the table's delta tables in order when the table has difference lists:
// the keys of inserted rows, the pre-change values of updated default rows
// and the whole default rows that were deleted.
#pragma once

#include <cstdint>

#include "kodb/objects/qp_attrib.h"

namespace Vy::Kodb::QueryProcessor {

// The description shared by the steps of one write statement.
struct WriteQueryData {
    WriteQueryData() = default;
    WriteQueryData(const WriteQueryData& other);
    WriteQueryData& operator=(const WriteQueryData& other);
    ~WriteQueryData() { Reset(); }
    void Reset();

    DBoManager_c* m_pManager = nullptr;
    DBoDatabase* m_pDatabase = nullptr;
    uint32_t m_TableHash = 0;
    char m_TableName[DBO_NAME_LENGTH] = {};
    uint32_t m_DestTableHash = 0;  // copies only
    char m_DestTableName[DBO_NAME_LENGTH] = {};
    AttribExpr* m_pSetExpr = nullptr;
    AttribExpr* m_pWhereExpr = nullptr;

  private:
    void CopyFrom(const WriteQueryData& other);
};
using InsertQueryData = WriteQueryData;
using UpdateQueryData = WriteQueryData;
using DeleteQueryData = WriteQueryData;
using CopyQueryData = WriteQueryData;

// Ownership of a description that moves from step to step.
class WriteStep {
  public:
    WriteStep() = default;
    explicit WriteStep(WriteQueryData* data) : m_pData(data) {}
    WriteStep(const WriteStep& other) : m_pData(other.Take()) {}
    WriteStep& operator=(const WriteStep& other);
    ~WriteStep();
    void Cancel();
    WriteQueryData* GetQueryData() const { return m_pData; }

  protected:
    WriteQueryData* Take() const {
        WriteQueryData* data = m_pData;
        m_pData = nullptr;
        return data;
    }
    mutable WriteQueryData* m_pData = nullptr;
};

class InsertSetResult : public WriteStep {
  public:
    using WriteStep::WriteStep;
    InsertSetResult& Set(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op = DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    int Execute(int& iPK);
    int Execute();
};

class InsertResult : public WriteStep {
  public:
    using WriteStep::WriteStep;
    InsertSetResult Set(AttribExpr& expr);
    InsertSetResult Set();
};

class UpdateSetResult : public WriteStep {
  public:
    using WriteStep::WriteStep;
    UpdateSetResult& Set(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op = DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    UpdateSetResult& Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op = DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    int Execute();
};

class UpdateResult : public WriteStep {
  public:
    using WriteStep::WriteStep;
    UpdateSetResult Set(AttribExpr& expr);
    UpdateSetResult Set();
};

class DeleteFromResult : public WriteStep {
  public:
    using WriteStep::WriteStep;
    DeleteFromResult& Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op = DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    int Execute();
};

class DeleteResult : public WriteStep {
  public:
    using WriteStep::WriteStep;
    DeleteFromResult From(const char* table);
    DeleteFromResult From(unsigned tableHash);
};

enum DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICIES_e : int32_t {
    DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_MAINTAINPK = 1,
    DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_NEXTPK = 2,
    DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_USERPK = 3,
};

class CopyFromIntoResult : public WriteStep {
  public:
    using WriteStep::WriteStep;
    CopyFromIntoResult& Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op = DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    int Execute();
    int ExecuteReassignPKs(int iStartPK);
    int Execute(DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICIES_e ePKPolicy, int& iPK, unsigned& uCount);
};

class CopyFromResult : public WriteStep {
  public:
    using WriteStep::WriteStep;
    CopyFromResult& Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op = DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    CopyFromIntoResult Into(const char* table);
    CopyFromIntoResult Into(unsigned tableHash);
    // Copies the one matching row within its table; the new row's key.
    int Execute(int iPK);
    int Execute(DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICIES_e ePKPolicy, int& iPK, unsigned& uCount);
};

class CopyResult : public WriteStep {
  public:
    using WriteStep::WriteStep;
    CopyFromResult From(const char* table);
    CopyFromResult From(unsigned tableHash);
};

// Inserts one row into an engine table named by references.
KDbError InsertRowByRef(uint32_t dbRef, uint32_t tableRef, ColLiteral* literals, KDbReturn* ret);

}  // namespace Vy::Kodb::QueryProcessor
