// The command compiler: compiles one line of the command language, with its
// placeholder arguments, into a join list, a filter tree and column
// literals, and runs it at once through the table and query operations.
// Nothing is kept between calls. All per-command storage comes from five
// fixed object stacks set up once.
//
// Arguments come either from a variable argument list ended by
// ZEPEXPR_VARARGEND (the caller vouches that it matches the text) or from a
// counted array; texts that come from outside must use the array form, in
// which a placeholder without an argument is a parse error, never a read
// beyond the arguments.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"
#include "kodb/engine/command/lexer.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/table.h"
#include "kodb/engine/command/object_stack.h"

namespace Vy::Kodb {

class ExprCursor;

constexpr uint32_t ZEPEXPR_VARARGEND = 0xDEADDEADu;

enum SqlCommand : uint32_t {
    KODB_SQL_NONE = 0,
    KODB_SQL_CREATECURSOR = 1,
    KODB_SQL_CREATEFASTCURSOR = 2,
    KODB_SQL_CREATEINDEX = 3,
    KODB_SQL_CREATETABLETRIGGER = 4,
    KODB_SQL_SELECTINTOTABLE = 5,
    KODB_SQL_CURSORINTOTABLE = 6,
    KODB_SQL_INSERTSELECTALL = 7,
    KODB_SQL_INSERTSELECTCOLUMNS = 8,
    KODB_SQL_AGGREGATE = 9,
    KODB_SQL_FETCH = 10,
    KODB_SQL_FASTCURSORDONE = 11,
};

// One argument of the counted form, with its kind and, for buffers, its
// size, so that a text cannot make a number be read as an address or make
// a fetch write beyond a buffer.
struct CommandArg {
    enum Kind : uint32_t { kNumber, kDouble, kText, kBuffer, kExpression, kCursor };
    Kind mKind;
    uint32_t mSize;  // bytes of a buffer, or of a text with its terminator
    union {
        uint32_t mUnsigned;
        int32_t mInt;
        double mDouble;
        const void* mPointer;
    };

    static CommandArg Number(uint32_t value) {
        CommandArg arg{kNumber, 4, {}};
        arg.mUnsigned = value;
        return arg;
    }
    static CommandArg Real(double value) {
        CommandArg arg{kDouble, 8, {}};
        arg.mDouble = value;
        return arg;
    }
    static CommandArg Text(const char* text);
    static CommandArg Buffer(void* buffer, uint32_t size) {
        CommandArg arg{kBuffer, size, {}};
        arg.mPointer = buffer;
        return arg;
    }
    static CommandArg Expression(const ExprNode* node) {
        CommandArg arg{kExpression, 0, {}};
        arg.mPointer = node;
        return arg;
    }
    static CommandArg Cursor(ExprCursor* cursor) {
        CommandArg arg{kCursor, 0, {}};
        arg.mPointer = cursor;
        return arg;
    }
};

struct IntoType {
    void* mAddress;
    int32_t mType;
    uint32_t mIntoBits;
    uint32_t mCapacity;  // bytes behind mAddress; all ones when the caller vouches
};

class ArgReader;
class Database;
class Query;

class Compiler {
  public:
    // Marks a fast cursor's declare command finished and gives back, from
    // the top of the stacks down, every finished one no later command lies on.
    static void FinishFastCursor(Compiler* info);
    static KDbError InitStack(unsigned parseInfos, unsigned columns, unsigned intoTypes, unsigned joins,
                              unsigned exprNodes);
    static void DeInitStack();
    static bool IsInit() { return sIsInit; }
    static KDbError PerformQuery(KDbReturn* ret, bool cacheHint, const char* file, unsigned line, const char* format,
                                 ...);
    static KDbError PerformQueryList(KDbReturn* ret, bool cacheHint, const char* file, unsigned line,
                                     const char* text, const CommandArg* args, unsigned count);

    static int GetEngineVersion();
    static const char* GetBuildDate();
    static const char* GetVersionString();

    struct Stacks {
        ObjectStack mParseInfoStack;
        ObjectStack mColumnStack;
        ObjectStack mIntoTypeStack;
        ObjectStack mJoinStack;
        ObjectStack mExprNodeStack;
    };
    static Stacks sStack;

  private:
    static KDbError Run(KDbReturn* ret, bool cacheHint, const char* text, ArgReader& args);

    void Start(bool cacheHint, KDbReturn* ret);
    void Select(bool cacheHint, KDbReturn* ret);
    void Insert(KDbReturn* ret);
    void Update(bool cacheHint, KDbReturn* ret);
    void Delete(bool cacheHint, KDbReturn* ret);
    void Declare(bool cacheHint, KDbReturn* ret);
    void Aggregate(KDbReturn* ret);
    bool ExtremesFit(Database* db, const ColLiteral& column, int minSlot, int maxSlot);
    void SelectIntoTable(KDbReturn* ret);
    void IntoTableClause(bool* all);
    void CreateOutputTable(Database* source, bool all, KDbReturn* ret);
    void InsertSelect(bool allColumns, uint32_t useDbRef, KDbReturn* ret);
    // Column literals for every column of the statement's one source table.
    bool AllColumns(Database* database);
    void Fetch(KDbReturn* ret);
    void OrderBy();
    Database* TargetDatabase(uint32_t tableRef, KDbReturn* ret);
    bool FetchBuffersFit(Query* query);
    uint32_t Ref32();
    void TableColumn(uint32_t* tableRef, uint32_t* colRef);
    bool Value(ExprValue* value);
    uint32_t Comparison();
    ExprNode* Equivalent();
    ExprNode* Predicate();
    ExprNode* TakeNode();
    void SingleTableJoin(uint32_t table);
    void From();
    void Where();
    void ColumnList(int mode);
    void Into(ColLiteral* literal, IntoType* into);
    void Set();
    bool AssignmentValue(ColLiteral* literal, IntoType* into);
    bool PatchTableRefs();
    // The values of a set clause must suit their columns: a number is never
    // stored as a text address, nor a text read as bytes.
    bool AssignmentsFit(const Table* table);
    void FillFetchedValues();
    void Release();
    void Fail(const char* message);
    const Token* Current() const { return mLexer.GetCurrentToken(); }
    const Token* Next() { return mLexer.Advance(); }
    bool Expect(int32_t type, const char* message);

    ArgReader* mArgs;
    uint32_t mCommand;
    uint32_t mDbRef;
    uint32_t mDestTbl;
    uint32_t mNumColumns;
    ColLiteral* mColumns;
    IntoType* mIntoType;
    uint32_t mNumJoins;
    JoinExpr* mJoins;
    ExprNode* mFilter;
    uint32_t mNumExprNodes;
    ExprNode* mExprNodes;
    uint32_t mNumIntoTypes;
    ExprCursor* mCursor;
    uint32_t mIdxRef;
    TableTrigger mTrigCallback;
    bool mUnique;
    bool mHasSort;
    ColSort mSort[8];
    bool mFailed;
    Lexer mLexer;

    static bool sIsInit;
};

}  // namespace Vy::Kodb
