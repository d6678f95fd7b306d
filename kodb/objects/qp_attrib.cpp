/*
 * Builds filter and assignment trees from columns and values, then turns them into the engine's
 * node and literal arrays. Operators on an Attrib go through MakeLeaf, which copies the column and
 * the value; Combine and DBoCombineInto join leaves into a tree that deletes its children with
 * itself. A column holds hashes until ResolveKODBData finds its table and field and caches them in
 * the leaf's own Attrib. CreateExprNodeTree, CreateColLiteralArray and CheckFieldProperties
 * resolve as they walk, whereas FindPK relies on columns being resolved already.
 */
#include "kodb/objects/qp_attrib.h"

#include <cstring>

#include "kodb/engine/expr_node.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"

namespace Vy::Kodb::QueryProcessor {

// Attrib.

Attrib::Attrib(unsigned fieldHash) : m_FieldHash(fieldHash), m_AliasHash(fieldHash), m_bEmpty(fieldHash == 0) {}

// Without an alias the column answers to its field hash. A tableHash of 0 leaves it unqualified,
// to be looked for in the statement's tables.
Attrib::Attrib(unsigned tableHash, unsigned fieldHash, const char* alias)
    : m_FieldHash(fieldHash),
      m_TableHash(tableHash),
      m_AliasHash(alias != nullptr ? DBoHashString(alias) : fieldHash),
      m_bEmpty(0) {}

// The alias starts as the field name. A null name marks the attribute empty, as hash 0 does in the
// hash constructor.
Attrib::Attrib(const char* fieldName)
    : m_FieldHash(DBoHashString(fieldName)), m_AliasHash(DBoHashString(fieldName)), m_bEmpty(fieldName == nullptr) {}

Attrib::Attrib(const char* tableName, const char* fieldName, const char* alias)
    : m_FieldHash(DBoHashString(fieldName)),
      m_TableHash(DBoHashString(tableName)),
      m_AliasHash(DBoHashString(alias != nullptr ? alias : fieldName)),
      m_bEmpty(0) {}

// Takes definitions that are already found: with table and field both set, ResolveKODBData returns
// at once. The hashes are filled as well, so code that compares hashes sees the same column. A
// null pointer leaves its hash at 0.
Attrib::Attrib(DBoTable* table, DBoField* field) : m_pTable(table), m_pField(field), m_bEmpty(0) {
    if (field != nullptr) m_FieldHash = m_AliasHash = field->m_HashID;
    if (table != nullptr) m_TableHash = table->m_HashID;
}

// The resolved pointers are copied along, so a copy of a resolved column needs no second lookup;
// they are borrowed, and Attrib does not delete them. Assignment relies on this list, so a new
// member has to be added here too.
void Attrib::CopyFrom(const Attrib& other) {
    m_FieldHash = other.m_FieldHash;
    m_TableHash = other.m_TableHash;
    m_AliasHash = other.m_AliasHash;
    m_pTable = other.m_pTable;
    m_pField = other.m_pField;
    m_pDerivedField = other.m_pDerivedField;
    m_bEmpty = other.m_bEmpty;
}

// The alias keeps its earlier hash and the resolved pointers stay. Names therefore have to be set
// before the first ResolveKODBData, which skips a column that already has its table and field.
void Attrib::SetField(const char* name) {
    m_FieldHash = DBoHashString(name);
    m_bEmpty = name == nullptr;
}
void Attrib::SetField(unsigned hash) {
    m_FieldHash = hash;
    m_bEmpty = hash == 0;
}
void Attrib::SetTable(const char* name) { m_TableHash = DBoHashString(name); }
// Hash 0 stands for no table: ResolveKODBData then searches the statement's tables.
void Attrib::SetTable(unsigned hash) { m_TableHash = hash; }
void Attrib::SetAlias(const char* name) { m_AliasHash = DBoHashString(name); }
void Attrib::SetAlias(unsigned hash) { m_AliasHash = hash; }

// The assignment resets hashes and pointers through the copying operator=. The flag is set by hand
// because a default Attrib starts with m_bEmpty at 1, so IsEmpty() is false after Clear() but true
// for a new Attrib.
void Attrib::Clear() { *this = Attrib(); m_bEmpty = 0; }

// A qualified column is looked up in the database, an unqualified one in the tables given. At most
// one of m_pField and m_pDerivedField ends up set, as a derived field is tried only when no plain
// field matches. If nothing is found both are null, and the walks below test for that.
void Attrib::ResolveKODBData(const DBoDatabase* database, int nbTables, const DBoTable* const* tables) {
    // An earlier result is kept even if this call brings another database or other tables, so
    // repeated walks over one tree look a column up once.
    if (m_pTable != nullptr && (m_pField != nullptr || m_pDerivedField != nullptr)) return;
    m_pField = nullptr;
    m_pDerivedField = nullptr;
    if (m_TableHash != 0) {
        m_pTable = database == nullptr ? nullptr : DBoManager_c::FindTable(database, m_TableHash, DBOFINDMODE_ID);
        DBO_ASSERT(m_pTable != nullptr, "GQP::Attrib::CalculateKODBName() Could not find table.");
        if (m_pTable != nullptr) {
            m_pField = DBoManager_c::FindField(m_pTable, m_FieldHash, DBOFINDMODE_ID);
            if (m_pField == nullptr)
                m_pDerivedField = DBoManager_c::FindDerivedField(m_pTable, m_FieldHash, DBOFINDMODE_ID);
        }
    } else {
        m_pTable = nullptr;
        // The first table with a match wins, so order matters for a name that two tables share:
        // with tables A and B both holding the field, the column belongs to A. m_pTable is set
        // only on a match and otherwise stays null.
        for (int i = 0; i < nbTables && tables != nullptr; ++i) {
            DBO_ASSERT(tables[i] != nullptr, "GQP::Attrib::CalculateKODBName() Could not find table.");
            if (tables[i] == nullptr) continue;
            DBoTable* table = const_cast<DBoTable*>(tables[i]);
            m_pField = DBoManager_c::FindField(table, m_FieldHash, DBOFINDMODE_ID);
            if (m_pField == nullptr) m_pDerivedField = DBoManager_c::FindDerivedField(table, m_FieldHash, DBOFINDMODE_ID);
            if (m_pField != nullptr || m_pDerivedField != nullptr) {
                m_pTable = table;
                break;
            }
        }
    }
    DBO_ASSERT(m_pField != nullptr || m_pDerivedField != nullptr, "GQP::Attrib::CalculateKODBName() Could not find field.");
}

// Leaves.

#define DBO_ATTRIB_OPERATOR_BODIES(op, code)                                                                      \
    AttribExpr& Attrib::op(int value) const { return AttribExpr::MakeLeaf(*this, code, DBOFIELDTYPE_INTEGER, &value); } \
    AttribExpr& Attrib::op(float value) const { return AttribExpr::MakeLeaf(*this, code, DBOFIELDTYPE_REAL, &value); } \
    AttribExpr& Attrib::op(const qv::core::String& value) const {                                                 \
        return AttribExpr::MakeLeaf(*this, code, DBOFIELDTYPE_STRING, &value);                                    \
    }                                                                                                             \
    AttribExpr& Attrib::op(const DBoDate_s& value) const {                                                        \
        return AttribExpr::MakeLeaf(*this, code, DBOFIELDTYPE_DATE, &value);                                      \
    }                                                                                                             \
    AttribExpr& Attrib::op(const DBoTime_s& value) const {                                                        \
        return AttribExpr::MakeLeaf(*this, code, DBOFIELDTYPE_TIME, &value);                                      \
    }
// Each line makes five overloads, one per value type. Assigning a value to an Attrib is among
// them: it builds an assignment leaf and leaves the Attrib unchanged, whereas assigning another
// Attrib copies the column.
DBO_ATTRIB_OPERATOR_BODIES(operator>, DBOQUERYPROCESSOR_ATTRIBOP_GREATER)
DBO_ATTRIB_OPERATOR_BODIES(operator>=, DBOQUERYPROCESSOR_ATTRIBOP_GREATEREQUAL)
DBO_ATTRIB_OPERATOR_BODIES(operator<, DBOQUERYPROCESSOR_ATTRIBOP_LESS)
DBO_ATTRIB_OPERATOR_BODIES(operator<=, DBOQUERYPROCESSOR_ATTRIBOP_LESSEQUAL)
DBO_ATTRIB_OPERATOR_BODIES(operator==, DBOQUERYPROCESSOR_ATTRIBOP_EQUAL)
DBO_ATTRIB_OPERATOR_BODIES(operator!=, DBOQUERYPROCESSOR_ATTRIBOP_NOTEQUAL)
DBO_ATTRIB_OPERATOR_BODIES(operator=, DBOQUERYPROCESSOR_ATTRIBOP_ASSIGNMENT)
#undef DBO_ATTRIB_OPERATOR_BODIES

namespace {

// Gives the leaf a value of its own, which it needs because the int and float operators pass the
// address of a parameter that is gone once they return. The type must match what value points at,
// since it alone decides how many bytes are read. Null stays null, and a failed allocation gives
// null too.
void* CopyValue(DBOFIELDTYPES_e type, const void* value, const char* name) {
    if (value == nullptr) return nullptr;
    switch (type) {
        case DBOFIELDTYPE_INTEGER:
        case DBOFIELDTYPE_REAL:
        case DBOFIELDTYPE_DATE: {
            void* copy = DBoAlloc(4, name);
            if (copy != nullptr) std::memcpy(copy, value, 4);
            return copy;
        }
        case DBOFIELDTYPE_TIME: {
            void* copy = DBoAlloc(sizeof(DBoTime_s), name);
            if (copy != nullptr) std::memcpy(copy, value, sizeof(DBoTime_s));
            return copy;
        }
        case DBOFIELDTYPE_STRING:
            // A string goes through its copy constructor, because FreeValue later runs its
            // destructor.
            return DBoNew<qv::core::String>(name, *static_cast<const qv::core::String*>(value));
        default:
            DBO_FAIL("AttribExpr::Constructor Copy Unknown type.");
            return nullptr;
    }
}

// Counterpart of CopyValue. The type must be the one the value was made with: a string is an
// object to destroy, the other values are raw blocks from DBoAlloc.
void FreeValue(DBOFIELDTYPES_e type, void* value) {
    if (value == nullptr) return;
    if (type == DBOFIELDTYPE_STRING) {
        DBoDelete(static_cast<qv::core::String*>(value));
        return;
    }
    DBO_ASSERT(type >= DBOFIELDTYPE_INTEGER && type <= DBOFIELDTYPE_TIME, "AttribExpr::Constructor Copy Unknown type.");
    DBoFree(value);
}

}  // namespace

AttribExpr& AttribExpr::MakeLeaf(const Attrib& attrib, DBOQUERYPROCESSOR_ATTRIBOPS_e op, DBOFIELDTYPES_e type,
                                 const void* value) {
    AttribExpr* leaf = DBoNew<AttribExpr>("DBoQueryProcessor::AttribExpr::Constructor");
    // Without memory there is nothing to hand back; the layer cannot go on.
    if (leaf == nullptr) __builtin_trap();
    // The column is copied, so one Attrib can serve several conditions and may be a temporary.
    // Resolving the leaf later changes this copy, not the caller's Attrib. If this allocation
    // gives null, the walks treat the leaf as one whose column was not found.
    leaf->m_pAttribLeft = DBoNew<Attrib>("DBoQueryProcessor::Attrib::Constructor", attrib);
    leaf->m_pValue = CopyValue(type, value, "Attrib Value");
    leaf->m_eType = type;
    leaf->m_eAttribOp = op;
    return *leaf;
}

// Both operands must come from DBoNew and belong to no other tree, since destroying the node
// deletes them. To use a condition in two places, copy it with the copy constructor first.
AttribExpr* AttribExpr::Combine(AttribExpr* left, AttribExpr* right, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op) {
    AttribExpr* node = DBoNew<AttribExpr>("DBoQueryProcessor::AttribExpr::Constructor");
    if (node == nullptr) __builtin_trap();
    node->m_pExprLeft = left;
    node->m_pExprRight = right;
    node->m_eAttribExprOp = op;
    return node;
}

// An overloaded && has no short circuit, so both operands are built before the call. C++
// precedence still shapes the tree: a || b && c becomes an OR node whose right child is the AND
// node.
AttribExpr& AttribExpr::operator&&(AttribExpr& right) {
    return *Combine(this, &right, DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
}

AttribExpr& AttribExpr::operator||(AttribExpr& right) {
    return *Combine(this, &right, DBOQUERYPROCESSOR_ATTRIBEXPROP_OR);
}

// The tree grows to the left, so conditions group in the order they arrive: a, then b with OR,
// then c with AND gives (a OR b) AND c. The op of the first call has no effect, as there is
// nothing to join yet. The address of expr is stored, so it must not be a local object.
void DBoCombineInto(AttribExpr** slot, AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op) {
    if (*slot == nullptr) {
        *slot = &expr;
        return;
    }
    DBO_ASSERT(op == DBOQUERYPROCESSOR_ATTRIBEXPROP_AND || op == DBOQUERYPROCESSOR_ATTRIBEXPROP_OR,
               "Operation must be AND or OR.");
    *slot = AttribExpr::Combine(*slot, &expr, op);
}

// Copies and destruction.

AttribExpr::AttribExpr(const AttribExpr& other) { CopyFrom(other); }

AttribExpr& AttribExpr::operator=(const AttribExpr& other) {
    // Without this test InternalDestroy would delete the very tree that is about to be copied.
    if (this == &other) return *this;
    InternalDestroy();
    CopyFrom(other);
    return *this;
}

// A deep copy: children are cloned through the copy constructor, which comes back here for each of
// them. A null column or child in other is skipped, not written, so the target must be blank,
// either newly constructed or fresh from InternalDestroy.
void AttribExpr::CopyFrom(const AttribExpr& other) {
    if (other.m_pAttribLeft != nullptr)
        m_pAttribLeft = DBoNew<Attrib>("DBoQueryProcessor::Attrib::Constructor", *other.m_pAttribLeft);
    m_pValue = CopyValue(other.m_eType, other.m_pValue, "AttribExpr Value");
    m_eType = other.m_eType;
    m_eAttribOp = other.m_eAttribOp;
    if (other.m_pExprLeft != nullptr)
        m_pExprLeft = DBoNew<AttribExpr>("DBoQueryProcessor::AttribExpr::Constructor", *other.m_pExprLeft);
    if (other.m_pExprRight != nullptr)
        m_pExprRight = DBoNew<AttribExpr>("DBoQueryProcessor::AttribExpr::Constructor", *other.m_pExprRight);
    m_eAttribExprOp = other.m_eAttribExprOp;
}

void AttribExpr::InternalDestroy() {
    // This has to run before m_eType is reset, because the type picks the way the value is freed.
    // The resets below leave a blank node that CopyFrom can fill, and a second call finds nothing
    // to free.
    FreeValue(m_eType, m_pValue);
    DBoDelete(m_pAttribLeft);
    DBoDelete(m_pExprLeft);
    DBoDelete(m_pExprRight);
    m_pValue = nullptr;
    m_pAttribLeft = nullptr;
    m_pExprLeft = nullptr;
    m_pExprRight = nullptr;
    m_eType = DBOFIELDTYPES_e(0);
    m_eAttribOp = DBOQUERYPROCESSOR_ATTRIBOP_NONE;
    m_eAttribExprOp = DBOQUERYPROCESSOR_ATTRIBEXPROP_NONE;
}

// Translation.

namespace {

// An assignment maps to equality, so an assignment leaf used in a filter compares the column with
// the value.
uint32_t EngineOperator(DBOQUERYPROCESSOR_ATTRIBOPS_e op) {
    switch (op) {
        case DBOQUERYPROCESSOR_ATTRIBOP_GREATER: return KDB_OP_GT;
        case DBOQUERYPROCESSOR_ATTRIBOP_GREATEREQUAL: return KDB_OP_GE;
        case DBOQUERYPROCESSOR_ATTRIBOP_LESS: return KDB_OP_LT;
        case DBOQUERYPROCESSOR_ATTRIBOP_LESSEQUAL: return KDB_OP_LE;
        case DBOQUERYPROCESSOR_ATTRIBOP_EQUAL: return KDB_OP_EQ;
        case DBOQUERYPROCESSOR_ATTRIBOP_NOTEQUAL: return KDB_OP_NE;
        case DBOQUERYPROCESSOR_ATTRIBOP_ASSIGNMENT: return KDB_OP_EQ;
        default:
            DBO_FAIL("GQP::AttribExpr::CreateQuery Unknown attrib operator type.");
            return KDB_OP_EQ;
    }
}

}  // namespace

// Converts the leaf's value into the form the engine stores for the resolved field, so
// ResolveKODBData has to come first. The outputs are set to an unsigned zero before the first
// return, and hold that when the field or the value is missing.
bool AttribExpr::EngineValue(ColData* data, int32_t* type, int32_t* exprType) const {
    const DBoField* field = m_pAttribLeft == nullptr ? nullptr : m_pAttribLeft->GetField();
    data->mUintData = 0;
    *type = KDB_COLTYPE_UINT;
    *exprType = KDB_COLTYPE_UINTEXPR;
    if (field == nullptr || m_pValue == nullptr) return false;
    DBO_ASSERT(field->GetDataType() == m_eType,
               "Comparing different types.  Ensure your left and right values are of same type.");
    *type = DBoManager_c::FieldTypeToColumnType(field->m_Properties);
    switch (m_eType) {
        case DBOFIELDTYPE_INTEGER: {
            const int value = *static_cast<const int*>(m_pValue);
            DBO_ASSERT(value >= field->GetRangeLow(), "AttribExpr::CreateQuery() Integer value below range low.");
            // A range high of 0 is read as no upper limit.
            DBO_ASSERT(field->GetRangeHigh() == 0 || value <= field->GetRangeHigh(),
                       "AttribExpr::CreateQuery() Integer value above range high.");
            // Integers are stored as their distance from the range low: with a low of -10, the
            // value 5 is stored as 15 and -10 as 0. Unsigned subtraction keeps the result defined
            // where a signed difference would overflow.
            data->mUintData = uint32_t(value) - uint32_t(field->GetRangeLow());
            return true;
        }
        case DBOFIELDTYPE_REAL:
            // Reals are stored as they are, with no shift by the range low.
            data->mFloatData = *static_cast<const float*>(m_pValue);
            *exprType = KDB_COLTYPE_FLOATEXPR;
            return true;
        case DBOFIELDTYPE_STRING:
            data->mStringData = DBoManager_c::SetUTF8String(static_cast<const qv::core::String*>(m_pValue));
            *exprType = KDB_COLTYPE_INTEXPR;
            return true;
        case DBOFIELDTYPE_DATE:
            // Dates, like times below, are first turned into one number and then shifted by the
            // range low in the same way as integers.
            data->mUintData = uint32_t(DBoManager_c::SetDate(static_cast<const DBoDate_s*>(m_pValue))) -
                              uint32_t(field->GetRangeLow());
            return true;
        case DBOFIELDTYPE_TIME:
            data->mUintData = uint32_t(DBoManager_c::SetTime(static_cast<const DBoTime_s*>(m_pValue))) -
                              uint32_t(field->GetRangeLow());
            return true;
        default:
            DBO_FAIL("AttribExpr::CreateQuery Unknown type.");
            *type = KDB_COLTYPE_UINT;
            return true;
    }
}

// A result of 0 means that no filter could be built. The array may be partly written by then, so
// its contents must not be used.
int AttribExpr::CreateExprNodeTree(ExprNode* nodes, unsigned capacity, const DBoDatabase* database, int nbTables,
                                   const DBoTable* const* tables) {
    int exprType = 0;
    return CreateExprNodeTreeHelper(nodes, 0, capacity, database, nbTables, tables, &exprType);
}

// Lays the tree out with each node before its left subtree and that before its right one. For (a
// && b) || c the OR goes to 0, the AND to 1, a to 2, b to 3 and c to 4, and the result is 5. The
// returned size of the left subtree tells the parent where the right one starts, and exprType
// tells it the operand's type.
int AttribExpr::CreateExprNodeTreeHelper(ExprNode* nodes, unsigned position, unsigned capacity,
                                         const DBoDatabase* database, int nbTables, const DBoTable* const* tables,
                                         int* exprType) {
    // A full array gives 0, which travels up and fails the whole filter. In 16 nodes eight
    // conditions fit, as they take 8 leaves and 7 joins; nine would need 17.
    if (position >= capacity) {
        DBO_FAIL("Too many parameters in expression.  Memory stomp!");
        return 0;
    }
    *exprType = KDB_COLTYPE_INTEXPR;
    if (!IsLeaf()) {
        uint32_t op = KDB_OP_AND;
        if (m_eAttribExprOp == DBOQUERYPROCESSOR_ATTRIBEXPROP_OR)
            op = KDB_OP_OR;
        else
            DBO_ASSERT(m_eAttribExprOp == DBOQUERYPROCESSOR_ATTRIBEXPROP_AND,
                       "GQP::AttribExpr::CreateQuery Unknown attrib expr operator type.");
        int leftType = 0;
        int rightType = 0;
        const int left = m_pExprLeft == nullptr ? 0
                                                : m_pExprLeft->CreateExprNodeTreeHelper(nodes, position + 1, capacity,
                                                                                        database, nbTables, tables,
                                                                                        &leftType);
        const int right = m_pExprRight == nullptr
                              ? 0
                              : m_pExprRight->CreateExprNodeTreeHelper(nodes, position + 1 + unsigned(left), capacity,
                                                                       database, nbTables, tables, &rightType);
        // An operand that could not be built fails the whole filter: a
        // neutral node in its place could widen it to every row.
        if (left == 0 || right == 0) return 0;
        // The parent is filled after its children, because their types and the size of the left
        // subtree are known only then.
        nodes[position].FillExpressions(ExprOp(op), ColType(leftType), &nodes[position + 1], ColType(rightType),
                                        &nodes[position + 1 + unsigned(left)]);
        return left + right + 1;
    }
    const uint32_t op = EngineOperator(m_eAttribOp);
    // The lookup must come before the field and table are read, and its result stays cached in the
    // leaf for later walks and for FindPK.
    if (m_pAttribLeft != nullptr) m_pAttribLeft->ResolveKODBData(database, nbTables, tables);
    const DBoField* field = m_pAttribLeft == nullptr ? nullptr : m_pAttribLeft->GetField();
    const DBoTable* table = m_pAttribLeft == nullptr ? nullptr : m_pAttribLeft->GetTable();
    if (field == nullptr || table == nullptr) {
        // A field that could not be found fails the filter; a derived field
        // does not narrow it.
        if (m_pAttribLeft == nullptr || m_pAttribLeft->GetDerivedField() == nullptr) return 0;
        nodes[position].FillNoOpExpr(KDB_COLTYPE_INTEXPR, nullptr);
        return 1;
    }
    ColData data{};
    int32_t type = KDB_COLTYPE_UINT;
    int32_t valueExprType = KDB_COLTYPE_UINTEXPR;
    EngineValue(&data, &type, &valueExprType);
    *exprType = valueExprType;
    nodes[position] = ExprNode();
    nodes[position].FillTableColRefOpData(ExprOp(op), table->m_Shortname, field->m_Shortname, ColType(type), data);
    return 1;
}

// One slot is held back for the terminator, so an array of 256 takes 255 assignments. The
// terminator is written even after no assignment at all: a result of 1 means an empty list, 0
// means there was no room for one.
int AttribExpr::CreateColLiteralArray(ColLiteral* literals, unsigned capacity, const DBoDatabase* database,
                                      int nbTables, const DBoTable* const* tables) {
    if (capacity == 0) return 0;
    int count = CreateColLiteralArrayHelper(literals, 0, capacity - 1, database, nbTables, tables);
    literals[count] = ColLiteral{};
    literals[count].mColRef = INVALIDREF;
    literals[count].mTableRef = INVALIDREF;
    return count + 1;
}

// Leaves are written from left to right, and the operator that joins them is not looked at. A leaf
// whose field is not found takes no slot, so the list has no gaps: with the second of three
// assignments unresolved, the others land in 0 and 1 and the terminator in 2.
int AttribExpr::CreateColLiteralArrayHelper(ColLiteral* literals, unsigned position, unsigned capacity,
                                            const DBoDatabase* database, int nbTables, const DBoTable* const* tables) {
    if (!IsLeaf()) {
        const int left = m_pExprLeft == nullptr ? 0
                                                : m_pExprLeft->CreateColLiteralArrayHelper(literals, position, capacity,
                                                                                           database, nbTables, tables);
        const int right = m_pExprRight == nullptr
                              ? 0
                              : m_pExprRight->CreateColLiteralArrayHelper(literals, position + unsigned(left), capacity,
                                                                          database, nbTables, tables);
        return left + right;
    }
    DBO_ASSERT(m_eAttribOp == DBOQUERYPROCESSOR_ATTRIBOP_ASSIGNMENT, "Only support assignment operators in sets.");
    if (m_pAttribLeft != nullptr) m_pAttribLeft->ResolveKODBData(database, nbTables, tables);
    const DBoField* field = m_pAttribLeft == nullptr ? nullptr : m_pAttribLeft->GetField();
    const DBoTable* table = m_pAttribLeft == nullptr ? nullptr : m_pAttribLeft->GetTable();
    if (field == nullptr || table == nullptr) return 0;
    if (position >= capacity) {
        DBO_FAIL("Too many parameters in expression.  Memory stomp!");
        return 0;
    }
    ColLiteral& literal = literals[position];
    literal = ColLiteral{};
    literal.mTableRef = table->m_Shortname;
    literal.mColRef = field->m_Shortname;
    literal.mColIdx = NOCOLUMN;
    int32_t type = 0;
    int32_t exprType = 0;
    EngineValue(&literal.mData, &type, &exprType);
    return 1;
}

// Demands the property of all leaves, however they are joined, and stops at the first one that
// fails. A derived field passes without a check; a leaf with no column or no matching field fails.
bool AttribExpr::CheckFieldProperties(unsigned property, const DBoDatabase* database, int nbTables,
                                      const DBoTable* const* tables) {
    if (!IsLeaf()) {
        if (m_pExprLeft != nullptr && !m_pExprLeft->CheckFieldProperties(property, database, nbTables, tables))
            return false;
        return m_pExprRight == nullptr || m_pExprRight->CheckFieldProperties(property, database, nbTables, tables);
    }
    if (m_pAttribLeft == nullptr) return false;
    m_pAttribLeft->ResolveKODBData(database, nbTables, tables);
    if (m_pAttribLeft->GetDerivedField() != nullptr) return true;
    const DBoField* field = m_pAttribLeft->GetField();
    if (field != nullptr && field->CheckProperty(property)) return true;
    DBO_FAIL("'%s:%s' is not updatable.", m_pAttribLeft->GetTable() != nullptr ? m_pAttribLeft->GetTable()->m_Name : "",
             field != nullptr ? field->m_Name : "");
    return false;
}

// Searches left before right and returns the first leaf on a primary key. It does not resolve
// columns, so one that is still unresolved is passed over. The returned Attrib belongs to the tree
// and lives no longer than it.
Attrib* AttribExpr::FindPK(DBoDatabase* database, int* value) {
    if (!IsLeaf()) {
        Attrib* found = m_pExprLeft == nullptr ? nullptr : m_pExprLeft->FindPK(database, value);
        if (found == nullptr && m_pExprRight != nullptr) found = m_pExprRight->FindPK(database, value);
        return found;
    }
    if (m_pAttribLeft == nullptr || m_pAttribLeft->GetDerivedField() != nullptr) return nullptr;
    const DBoField* field = m_pAttribLeft->GetField();
    if (field == nullptr || !field->CheckProperty(DBOFIELDPROPERTY_PRIMARYKEY)) return nullptr;
    // The value is handed out as the condition gave it, without the shift that EngineValue
    // applies: with a range low of 100, key == 105 yields 105 here but 5 in the engine. If the
    // leaf has no value, the caller's variable is left as it was.
    if (value != nullptr && m_pValue != nullptr) std::memcpy(value, m_pValue, 4);
    return m_pAttribLeft;
}

}  // namespace Vy::Kodb::QueryProcessor
