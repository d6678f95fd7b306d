// Columns and conditions of the query processor. An Attrib names one column
// by name hashes and is resolved against a statement's tables; comparison
// and assignment operators on it build AttribExpr leaves, && and || join
// them. At execution a tree becomes an engine filter (a node array, root
// first) or a list of column literals carrying the values of a set.
//
// A tree handed to a statement belongs to the statement's description and
// is deleted with it.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"
#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

class ExprNode;

namespace QueryProcessor {

constexpr int DBOQUERYPROCESSOR_ERROR_SUCCESS = -1;
constexpr unsigned DBOQUERYPROCESSOR_MAX_FILTER_NODES = 16;
constexpr unsigned DBOQUERYPROCESSOR_MAX_LITERALS = 256;

enum DBOQUERYPROCESSOR_ATTRIBOPS_e : int32_t {
    DBOQUERYPROCESSOR_ATTRIBOP_NONE = 0,
    DBOQUERYPROCESSOR_ATTRIBOP_GREATER = 1,
    DBOQUERYPROCESSOR_ATTRIBOP_GREATEREQUAL = 2,
    DBOQUERYPROCESSOR_ATTRIBOP_LESS = 3,
    DBOQUERYPROCESSOR_ATTRIBOP_LESSEQUAL = 4,
    DBOQUERYPROCESSOR_ATTRIBOP_EQUAL = 5,
    DBOQUERYPROCESSOR_ATTRIBOP_NOTEQUAL = 6,
    DBOQUERYPROCESSOR_ATTRIBOP_ASSIGNMENT = 7,
};

enum DBOQUERYPROCESSOR_ATTRIBEXPROPS_e : int32_t {
    DBOQUERYPROCESSOR_ATTRIBEXPROP_NONE = 0,
    DBOQUERYPROCESSOR_ATTRIBEXPROP_AND = 1,
    DBOQUERYPROCESSOR_ATTRIBEXPROP_OR = 2,
};

class AttribExpr;

class Attrib {
  public:
    Attrib() = default;
    explicit Attrib(unsigned fieldHash);
    Attrib(unsigned tableHash, unsigned fieldHash, const char* alias = nullptr);
    explicit Attrib(const char* fieldName);
    Attrib(const char* tableName, const char* fieldName, const char* alias = nullptr);
    Attrib(DBoTable* table, DBoField* field);

    void SetField(const char* name);
    void SetField(unsigned hash);
    void SetTable(const char* name);
    void SetTable(unsigned hash);
    void SetAlias(const char* name);
    void SetAlias(unsigned hash);
    unsigned GetFieldHash() const { return m_FieldHash; }
    unsigned GetTableHash() const { return m_TableHash; }
    unsigned GetAliasHash() const { return m_AliasHash; }
    bool IsEmpty() const { return m_bEmpty != 0; }
    DBoTable* GetTable() const { return m_pTable; }
    DBoField* GetField() const { return m_pField; }
    DBoDerivedField* GetDerivedField() const { return m_pDerivedField; }
    void Clear();
    void ResolveKODBData(const DBoDatabase* database, int nbTables, const DBoTable* const* tables);

    // Leaves: comparisons and the assignment of a value of one of the five
    // types. Each returns a new leaf that the caller hands to a statement.
#define DBO_ATTRIB_OPERATORS(op)                      \
    AttribExpr& op(int value) const;                  \
    AttribExpr& op(float value) const;                \
    AttribExpr& op(const qv::core::String& value) const; \
    AttribExpr& op(const DBoDate_s& value) const;     \
    AttribExpr& op(const DBoTime_s& value) const;
    DBO_ATTRIB_OPERATORS(operator>)
    DBO_ATTRIB_OPERATORS(operator>=)
    DBO_ATTRIB_OPERATORS(operator<)
    DBO_ATTRIB_OPERATORS(operator<=)
    DBO_ATTRIB_OPERATORS(operator==)
    DBO_ATTRIB_OPERATORS(operator!=)
    DBO_ATTRIB_OPERATORS(operator=)
#undef DBO_ATTRIB_OPERATORS
    Attrib(const Attrib&) = default;
    Attrib& operator=(const Attrib& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }

  private:
    void CopyFrom(const Attrib& other);

    uint32_t m_FieldHash = 0;
    uint32_t m_TableHash = 0;
    uint32_t m_AliasHash = 0;
    DBoTable* m_pTable = nullptr;
    DBoField* m_pField = nullptr;
    DBoDerivedField* m_pDerivedField = nullptr;
    uint8_t m_bEmpty = 1;
};

class AttribExpr {
  public:
    AttribExpr() = default;
    AttribExpr(const AttribExpr& other);
    AttribExpr& operator=(const AttribExpr& other);
    ~AttribExpr() { InternalDestroy(); }

    AttribExpr& operator&&(AttribExpr& right);
    AttribExpr& operator||(AttribExpr& right);

    // Writes the filter into `nodes`, root first; the number written.
    int CreateExprNodeTree(ExprNode* nodes, unsigned capacity, const DBoDatabase* database, int nbTables,
                           const DBoTable* const* tables);
    // One literal per assignment and the terminator; the number written.
    int CreateColLiteralArray(ColLiteral* literals, unsigned capacity, const DBoDatabase* database, int nbTables,
                              const DBoTable* const* tables);
    bool CheckFieldProperties(unsigned property, const DBoDatabase* database, int nbTables,
                              const DBoTable* const* tables);
    Attrib* FindPK(DBoDatabase* database, int* value);
    bool IsLeaf() const { return m_pExprLeft == nullptr && m_pExprRight == nullptr; }

    // A new leaf holding copies of the attribute and the value.
    static AttribExpr& MakeLeaf(const Attrib& attrib, DBOQUERYPROCESSOR_ATTRIBOPS_e op, DBOFIELDTYPES_e type,
                                const void* value);
    // A new inner node owning both operands.
    static AttribExpr* Combine(AttribExpr* left, AttribExpr* right, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op);

    Attrib* m_pAttribLeft = nullptr;
    void* m_pValue = nullptr;
    DBOFIELDTYPES_e m_eType = DBOFIELDTYPES_e(0);
    DBOQUERYPROCESSOR_ATTRIBOPS_e m_eAttribOp = DBOQUERYPROCESSOR_ATTRIBOP_NONE;
    AttribExpr* m_pExprLeft = nullptr;
    AttribExpr* m_pExprRight = nullptr;
    DBOQUERYPROCESSOR_ATTRIBEXPROPS_e m_eAttribExprOp = DBOQUERYPROCESSOR_ATTRIBEXPROP_NONE;

  private:
    int CreateExprNodeTreeHelper(ExprNode* nodes, unsigned position, unsigned capacity, const DBoDatabase* database,
                                 int nbTables, const DBoTable* const* tables, int* exprType);
    int CreateColLiteralArrayHelper(ColLiteral* literals, unsigned position, unsigned capacity,
                                    const DBoDatabase* database, int nbTables, const DBoTable* const* tables);
    // The engine form of the leaf's value for its resolved field.
    bool EngineValue(ColData* data, int32_t* type, int32_t* exprType) const;
    void InternalDestroy();
    void CopyFrom(const AttribExpr& other);
};

// Appends `expr` to `*slot` under `op` (the first tree is stored as it is).
void DBoCombineInto(AttribExpr** slot, AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op);

}  // namespace QueryProcessor
}  // namespace Vy::Kodb
