// The command compiler: one pass with one token of look-ahead. A text that
// does not parse runs nothing and ends with KDB_ERROR_BADARG.
#include "kodb/engine/command/compiler.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <new>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/command/cursor.h"
#include "kodb/engine/database.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_index.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/table_index.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/util.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {

// The next argument of a command, from a variable argument list or a
// counted array. Once the end marker has been read nothing more is read.
CommandArg CommandArg::Text(const char* text) {
    // The size includes the terminator, as ArgReader::Text requires: "abc" gives 4, and the scan
    // finds its end at 3. A null text gets size 0 and is refused when it is read.
    CommandArg arg{kText, text != nullptr ? uint32_t(std::strlen(text) + 1) : 0, {}};
    arg.mPointer = text;
    return arg;
}

// The next argument of a command, from a variable argument list (trusted to
// match the text) or a counted array of typed arguments. Once the end has
// been reached nothing more is read.
class ArgReader {
  public:
    // The capacity reported for a pointer from a variable argument list, whose real size is
    // unknown. Being the largest 32-bit value, it passes each "needed > capacity" test.
    static constexpr uint32_t kUnbounded = 0xFFFFFFFFu;

    // The reader works on exactly one source, and a null mList is what selects the counted array
    // in every method. The list is held by pointer so that reads advance the caller's own va_list.
    explicit ArgReader(va_list* list) : mList(list) {}
    ArgReader(const CommandArg* args, unsigned count) : mArray(args), mCount(count) {}

    // Returns false when no argument is left, when the kind is wrong or when the value is the end
    // mark. The output may already hold the end mark then, so callers must test the result before
    // using it. A number equal to ZEPEXPR_VARARGEND cannot be passed as a value, from a counted
    // array either.
    bool Unsigned(uint32_t* out) {
        if (!Available(CommandArg::kNumber)) return false;
        *out = mList != nullptr ? va_arg(*mList, unsigned) : mArray[mNext++].mUnsigned;
        return Check(*out == ZEPEXPR_VARARGEND);
    }
    bool Int(int32_t* out) {
        if (!Available(CommandArg::kNumber)) return false;
        *out = mList != nullptr ? va_arg(*mList, int) : mArray[mNext++].mInt;
        return Check(uint32_t(*out) == ZEPEXPR_VARARGEND);
    }
    // A variable argument list promotes float to double, so both float and double placeholders
    // read through here. The value is not compared with the end mark.
    bool Double(double* out) {
        if (!Available(CommandArg::kDouble)) return false;
        *out = mList != nullptr ? va_arg(*mList, double) : mArray[mNext++].mDouble;
        return true;
    }
    // A terminated text.
    bool Text(const char** out) {
        if (!Available(CommandArg::kText)) return false;
        if (mList != nullptr) {
            *out = va_arg(*mList, const char*);
        } else {
            const CommandArg& arg = mArray[mNext++];
            *out = static_cast<const char*>(arg.mPointer);
            // strnlen looks at no more than mSize bytes; reaching that limit means no terminator
            // was found. With size 4, "abc" passes and four letters without a terminator are
            // refused.
            if (*out != nullptr && strnlen(*out, arg.mSize) >= arg.mSize) return Refuse();
        }
        // A null pointer is handled like the end mark: the argument is refused and the reader
        // closes, so later reads fail as well.
        return Check(reinterpret_cast<uintptr_t>(*out) == ZEPEXPR_VARARGEND || *out == nullptr);
    }
    // Yields an address together with the room behind it. Only counted arguments know that room; a
    // list pointer is reported as kUnbounded and the later size checks let it pass.
    bool Buffer(void** out, uint32_t* capacity) {
        if (!Available(CommandArg::kBuffer)) return false;
        if (mList != nullptr) {
            *out = va_arg(*mList, void*);
            *capacity = kUnbounded;
        } else {
            const CommandArg& arg = mArray[mNext++];
            *out = const_cast<void*>(arg.mPointer);
            *capacity = arg.mSize;
        }
        return Check(reinterpret_cast<uintptr_t>(*out) == ZEPEXPR_VARARGEND || *out == nullptr);
    }
    // The pointer is handed on as it came. Its type cannot be verified beyond the kind tag, and a
    // null expression is refused rather than taken as "no condition".
    bool Expression(const void** out) {
        if (!Available(CommandArg::kExpression)) return false;
        *out = mList != nullptr ? va_arg(*mList, const void*) : mArray[mNext++].mPointer;
        return Check(reinterpret_cast<uintptr_t>(*out) == ZEPEXPR_VARARGEND || *out == nullptr);
    }
    // A null cursor is refused here, so once a command has read its cursor without failing it may
    // use mCursor directly.
    bool Cursor(ExprCursor** out) {
        if (!Available(CommandArg::kCursor)) return false;
        *out = static_cast<ExprCursor*>(mList != nullptr ? va_arg(*mList, void*)
                                                         : const_cast<void*>(mArray[mNext++].mPointer));
        return Check(reinterpret_cast<uintptr_t>(*out) == ZEPEXPR_VARARGEND || *out == nullptr);
    }
    // A function cannot be checked: only callers' argument lists pass one.
    bool Trigger(TableTrigger* out) {
        if (mList == nullptr) {
            KDB_FAIL("Table triggers cannot be passed as counted arguments");
            return false;
        }
        if (!Available(CommandArg::kNumber)) return false;
        *out = va_arg(*mList, TableTrigger);
        return Check(reinterpret_cast<uintptr_t>(*out) == ZEPEXPR_VARARGEND || *out == nullptr);
    }
    // Tells counted arguments from a variable list; the compiler uses it to refuse binary
    // assignments whose length it could not check.
    bool Bounded() const { return mList == nullptr; }
    // The final check: the list must end here.
    bool AtEnd() {
        // An end that was met too early has already been reported, so it counts as reached and
        // does not raise a second complaint.
        if (mEndSeen) return true;
        if (mList == nullptr) return mNext == mCount;
        // On a variable list this check consumes one argument, so it belongs after the last
        // placeholder has been read and not in between.
        const uint32_t value = va_arg(*mList, unsigned);
        mEndSeen = value == ZEPEXPR_VARARGEND;
        return mEndSeen;
    }

  private:
    // Runs before every read. An exhausted source closes the reader, while a wrong kind leaves
    // mNext where it was, so the argument stays unread and AtEnd later reports the mismatch too.
    bool Available(CommandArg::Kind kind) {
        if (mEndSeen || (mList == nullptr && mNext >= mCount)) {
            KDB_FAIL("val != ZEPEXPR_VARARGEND");
            mEndSeen = true;
            return false;
        }
        if (mList == nullptr && mArray[mNext].mKind != kind) {
            KDB_FAIL("The argument does not have the kind its placeholder needs");
            return false;
        }
        return true;
    }
    // Takes true for "this was the end mark" and returns the opposite, the success value of the
    // read methods. After one hit mEndSeen stops va_arg from being called beyond the list's end.
    bool Check(bool isEnd) {
        if (isEnd) {
            KDB_FAIL("val != ZEPEXPR_VARARGEND");
            mEndSeen = true;
            return false;
        }
        return true;
    }
    bool Refuse() {
        KDB_FAIL("The text argument is not terminated within its size");
        return false;
    }

    // Null for counted arguments; otherwise the caller's list, which must outlive the reader.
    va_list* mList = nullptr;
    const CommandArg* mArray = nullptr;
    unsigned mCount = 0;
    unsigned mNext = 0;
    // Set once and never cleared.
    bool mEndSeen = false;
};

namespace {

// The database a command names, else the default database of its table
// (none while no default is pushed).
Database* NamedOrDefaultDb(Database* named, uint32_t tableRef) {
    // With an empty default stack the named database is returned even when it is null, so callers
    // must still test the result.
    if (named != nullptr || DbManager::stackCount <= 0) return named;
    return DbManager::GetDefaultDbForTable(tableRef);
}

// The call site of the running command, handed to Query::Select. The entry points save and restore
// the pair, so a command started from inside another one leaves the outer one's values intact.
const char* sFile = nullptr;
unsigned sLine = 0;

// A range test on the token numbers: it holds only while the value placeholders stand together in
// the token enumeration, from TOKEN_INT8_PARAM to TOKEN_BINARY_PARAM. A new value placeholder also
// needs a case in Value.
bool IsPlaceholderValue(int32_t type) { return type >= TOKEN_INT8_PARAM && type <= TOKEN_BINARY_PARAM; }

}  // namespace

bool Compiler::sIsInit = false;
// Shared by all commands. A command's columns, joins and nodes are popped one after another and
// then used as arrays, which works because commands run under the engine lock and give their
// entries back in stack order.
Compiler::Stacks Compiler::sStack;

// Sets the limits for all commands that are alive together, open fast cursors included. End marks
// use entries as well: a select of three columns from one table takes four columns, four into
// types and two joins.
KDbError Compiler::InitStack(unsigned parseInfos, unsigned columns, unsigned intoTypes, unsigned joins,
                             unsigned exprNodes) {
    DbLock lock;
    KDB_ASSERT(!sIsInit, "false == sIsInit");
    // A second call is refused and leaves the existing stacks and their users untouched.
    if (sIsInit) return KDB_ERROR_BADARG;
    KDbError result = sStack.mIntoTypeStack.Init(sizeof(IntoType), intoTypes);
    if (result == KDB_ERROR_NONE) result = sStack.mColumnStack.Init(sizeof(ColLiteral), columns);
    if (result == KDB_ERROR_NONE) result = sStack.mExprNodeStack.Init(sizeof(ExprNode), exprNodes);
    if (result == KDB_ERROR_NONE) result = sStack.mJoinStack.Init(sizeof(JoinExpr), joins);
    if (result == KDB_ERROR_NONE) result = sStack.mParseInfoStack.Init(sizeof(Compiler), parseInfos);
    KDB_ASSERT(result == KDB_ERROR_NONE, "KDB_ERROR_NONE == dbResult");
    // All or nothing: whichever stack failed, all five are released and sIsInit stays false, so
    // the call may be repeated with other sizes.
    if (result != KDB_ERROR_NONE) {
        sStack.mIntoTypeStack.Release();
        sStack.mColumnStack.Release();
        sStack.mExprNodeStack.Release();
        sStack.mJoinStack.Release();
        sStack.mParseInfoStack.Release();
        return result;
    }
    sIsInit = true;
    return KDB_ERROR_NONE;
}

// An open fast cursor still has its command on these stacks, so such cursors must be finished
// before this call.
void Compiler::DeInitStack() {
    DbLock lock;
    KDB_ASSERT(sIsInit, "true == sIsInit");
    sStack.mIntoTypeStack.Release();
    sStack.mColumnStack.Release();
    sStack.mExprNodeStack.Release();
    sStack.mJoinStack.Release();
    sStack.mParseInfoStack.Release();
    sIsInit = false;
}

int Compiler::GetEngineVersion() {
    DbLock lock;
    return 8;
}
const char* Compiler::GetBuildDate() {
    DbLock lock;
    return "Oct 11 2007";
}
const char* Compiler::GetVersionString() {
    DbLock lock;
    // One static buffer serves all callers, who must neither free nor change it; each call writes
    // the same characters again.
    static char text[4];
    text[0] = '1';
    text[1] = '.';
    text[2] = '0';
    text[3] = 0;
    return text;
}

// The variable-argument entry. The placeholders in the text decide how many arguments are read and
// with which types, so the arguments must match the text and be followed by ZEPEXPR_VARARGEND. The
// lock is taken first and held until the command is done.
KDbError Compiler::PerformQuery(KDbReturn* ret, bool cacheHint, const char* file, unsigned line, const char* format,
                                ...) {
    DbLock lock;
    va_list list;
    va_start(list, format);
    ArgReader args(&list);
    const char* previousFile = sFile;
    const unsigned previousLine = sLine;
    sFile = file;
    sLine = line;
    const KDbError result = Run(ret, cacheHint, format, args);
    sFile = previousFile;
    sLine = previousLine;
    va_end(list);
    return result;
}

KDbError Compiler::PerformQueryList(KDbReturn* ret, bool cacheHint, const char* file, unsigned line,
                                    const char* text, const CommandArg* args, unsigned count) {
    DbLock lock;
    // A null array counts as empty whatever the count says, so the first placeholder fails instead
    // of reading through null.
    ArgReader reader(args, args != nullptr ? count : 0);
    const char* previousFile = sFile;
    const unsigned previousLine = sLine;
    sFile = file;
    sLine = line;
    const KDbError result = Run(ret, cacheHint, text, reader);
    sFile = previousFile;
    sLine = previousLine;
    return result;
}

// Runs one command from text to result: takes a slot for the parse state, resets it, lets Start
// parse and execute, then gives everything back unless a fast cursor stays open. The result is
// returned and also left in ret->mError.
KDbError Compiler::Run(KDbReturn* ret, bool cacheHint, const char* text, ArgReader& args) {
    KDB_ASSERT(sIsInit, "sIsInit");
    KDbReturn local;
    // Callers may pass no result record; the local one lets the statement methods write through
    // ret without testing it.
    if (ret == nullptr) ret = &local;
    *ret = KDbReturn{};
    if (!sIsInit) return ret->mError = KDB_ERROR_UNEXPECTED;
    void* memory = sStack.mParseInfoStack.Pop();
    if (memory == nullptr) return ret->mError = KDB_ERROR_NOMEMORY;
    // The object is built in a stack slot, not on the heap, so Release ends it with an explicit
    // destructor call and must be its only way out.
    Compiler* info = new (memory) Compiler;
    info->mArgs = &args;
    info->mCommand = KODB_SQL_NONE;
    // Zero stands for "no database named"; the statements then pass a null database or fall back
    // on the default one.
    info->mDbRef = 0;
    info->mDestTbl = INVALIDTABLEREF;
    info->mNumColumns = 0;
    info->mColumns = nullptr;
    info->mIntoType = nullptr;
    info->mNumIntoTypes = 0;
    info->mNumJoins = 0;
    info->mJoins = nullptr;
    info->mFilter = nullptr;
    info->mNumExprNodes = 0;
    info->mExprNodes = nullptr;
    info->mCursor = nullptr;
    info->mIdxRef = 0;
    info->mTrigCallback = nullptr;
    info->mUnique = false;
    info->mHasSort = false;
    info->mFailed = false;
    info->mLexer.Init(text);
    info->Start(cacheHint, ret);
    // By now the command has run, so surplus arguments are only reported and do not change its
    // result.
    KDB_ASSERT(args.AtEnd(), "The argument list does not end with ZEPEXPR_VARARGEND");
    // The reader belongs to the calling entry point and dies with it, while a kept fast cursor
    // command lives on; the pointer must not survive this call.
    info->mArgs = nullptr;
    // An open fast cursor keeps its declare command on the stacks.
    const bool keep = info->mCommand == KODB_SQL_CREATEFASTCURSOR && info->mCursor != nullptr &&
                      info->mCursor->mFastParseInfo == info;
    // Kept only if Declare linked the cursor to this very command. A fast cursor whose select
    // failed has no such link and is released here like any other command.
    if (!keep) info->Release();
    return ret->mError;
}

// Gives back the command of a fast cursor, which may lie beneath others on the stack. Entries can
// only leave from the top, so the command is marked as done and the top is cleared while it is
// marked. If A and then B are opened and A finishes first, A stays until B finishes; then both go.
void Compiler::FinishFastCursor(Compiler* info) {
    KDB_ASSERT(sStack.mParseInfoStack.InUse() > 0, "Compiler::sStack.mParseInfoStack.mIdxCurObj > 0");
    info->mCommand = KODB_SQL_FASTCURSORDONE;
    for (unsigned n = sStack.mParseInfoStack.InUse(); n > 0; --n) {
        auto* top = static_cast<Compiler*>(sStack.mParseInfoStack.Top());
        // The first command still in use ends the sweep; anything finished below it waits for a
        // later call.
        if (top == nullptr || top->mCommand != KODB_SQL_FASTCURSORDONE) break;
        top->Release();
    }
}

// Hands back exactly the entries this command counted, so each successful Pop has to be matched by
// its counter. Detach works from the top, so the command must be the newest one that still holds
// entries.
void Compiler::Release() {
    sStack.mColumnStack.Detach(mNumColumns);
    sStack.mIntoTypeStack.Detach(mNumIntoTypes);
    sStack.mJoinStack.Detach(mNumJoins);
    sStack.mExprNodeStack.Detach(mNumExprNodes);
    // The object ends before its slot is returned, and the counters were read before that; no
    // member may be touched after this line.
    this->~Compiler();
    sStack.mParseInfoStack.Detach(1);
}

// Marks the command as failed without unwinding. The parsing methods return normally, so callers
// test mFailed before the next clause, and nothing is executed once it is set.
void Compiler::Fail(const char* message) {
    KDB_FAIL("%s", message);
    mFailed = true;
}

// Consumes the token only when it matches. On a mismatch it stays current, so the caller must
// return or test mFailed rather than parse on.
bool Compiler::Expect(int32_t type, const char* message) {
    if (Current()->mType != type) {
        Fail(message);
        return false;
    }
    Next();
    return true;
}

// Handles the optional database prefix, then picks the statement by its first token. A named
// database is checked before the rest is parsed, so an unknown or loading one ends the command
// with its own error code.
void Compiler::Start(bool cacheHint, KDbReturn* ret) {
    KDB_ASSERT(ret != nullptr, "Start: ret is NULL, this param is not optional");
    if (Current()->mType == TOKEN_USES) {
        Next();
        const uint32_t dbRef = Ref32();
        if (mFailed) {
            ret->mError = KDB_ERROR_BADARG;
            return;
        }
        Database* db = DbManager::FindDb(dbRef);
        if (db == nullptr) {
            KDB_FAIL("Database not found");
            ret->mError = KDB_ERROR_DBNOTFOUND;
            return;
        }
        if (db->IsAsyncLoadInProgress()) {
            KDB_FAIL("AsyncLoading is in progress - db is locked");
            ret->mError = KDB_ERROR_LOCKED;
            return;
        }
        // Stored only after the lookup succeeded, so a nonzero mDbRef named an existing database
        // at this point.
        mDbRef = dbRef;
    }
    // The type is copied before Next moves on to the first token that the statement method
    // expects.
    const int32_t statement = Current()->mType;
    Next();
    switch (statement) {
        case TOKEN_SELECT: Select(cacheHint, ret); break;
        case TOKEN_INSERT: Insert(ret); break;
        case TOKEN_UPDATE: Update(cacheHint, ret); break;
        case TOKEN_DELETE: Delete(cacheHint, ret); break;
        case TOKEN_FETCH: Fetch(ret); break;
        case TOKEN_DECLARE:
        case TOKEN_CREATE: Declare(cacheHint, ret); break;
        default:
            KDB_FAIL("The command does not appear to start with a valid token");
            ret->mError = KDB_ERROR_BADARG;
            return;
    }
}

// Reads one four-character reference from a placeholder or from quoted text. The token is consumed
// even after a failure and all ones is returned, so the caller has to look at mFailed to tell an
// error from a reference that is really all ones.
uint32_t Compiler::Ref32() {
    const Token* token = Current();
    uint32_t value = 0xFFFFFFFFu;
    switch (token->mType) {
        case TOKEN_REF32_PARAM:
            if (!mArgs->Unsigned(&value)) {
                mFailed = true;
                value = 0xFFFFFFFFu;
            }
            break;
        case TOKEN_STRING_IDENTIFIER:
            value = 0;
            // Packs the characters with the first one on top, as KDbRef does: 'ABCD' becomes
            // 0x41424344.
            for (int i = 0; i < 4; ++i) value = (value << 8) | uint8_t(token->mSource[i]);
            break;
        case TOKEN_IDENTIFIER:
            Fail("Parser: unable to find 32-bit reference. (possibly misspelled macro, or reference not enclosed in "
                 "single quotes)");
            break;
        case TOKEN_REF64_PARAM:
            Fail("64 bit parameter not supported");
            break;
        default:
            Fail("Parser: Error parsing reference (type)");
            break;
    }
    Next();
    return value;
}

// Whether the first reference is a table or a column is known only once the token after it has
// been seen. Without a table the table part is all ones, which PatchTableRefs later replaces with
// the command's single table.
void Compiler::TableColumn(uint32_t* tableRef, uint32_t* colRef) {
    const uint32_t first = Ref32();
    if (Current()->mType == TOKEN_FIELD) {
        Next();
        *tableRef = first;
        *colRef = Ref32();
    } else {
        *tableRef = 0xFFFFFFFFu;
        *colRef = first;
    }
}

// Reads one operand: a placeholder, a column reference, a constant or a quoted text, optionally
// inside one pair of parentheses. Texts and buffers are not copied, so value points at memory of
// the caller or the lexer.
bool Compiler::Value(ExprValue* value) {
    value->mSize = 0;
    value->d.mRaw = 0;
    bool parenthesised = false;
    if (Current()->mType == TOKEN_LPAREN) {
        parenthesised = true;
        Next();
    }
    const Token* token = Current();
    const int32_t type = token->mType;
    bool ok = true;
    if (IsPlaceholderValue(type)) {
        int32_t i = 0;
        uint32_t u = 0;
        double d = 0;
        switch (type) {
            // Small integers arrive promoted to int and are cut back to their width here, with
            // sign extension for the signed ones: 511 through the 8-bit signed placeholder becomes
            // -1, through the unsigned one 255.
            case TOKEN_INT8_PARAM: ok = mArgs->Int(&i); value->mType = KDB_COLTYPE_INT; value->d.mData.mIntData = int8_t(i); break;
            case TOKEN_INT16_PARAM: ok = mArgs->Int(&i); value->mType = KDB_COLTYPE_INT; value->d.mData.mIntData = int16_t(i); break;
            case TOKEN_INTEGER_PARAM: ok = mArgs->Int(&i); value->mType = KDB_COLTYPE_INT; value->d.mData.mIntData = i; break;
            case TOKEN_UINT8_PARAM: ok = mArgs->Unsigned(&u); value->mType = KDB_COLTYPE_UINT; value->d.mData.mUintData = uint8_t(u); break;
            case TOKEN_UINT16_PARAM: ok = mArgs->Unsigned(&u); value->mType = KDB_COLTYPE_UINT; value->d.mData.mUintData = uint16_t(u); break;
            case TOKEN_UNSIGNED_PARAM: ok = mArgs->Unsigned(&u); value->mType = KDB_COLTYPE_UINT; value->d.mData.mUintData = u; break;
            case TOKEN_DOUBLE_PARAM:
                KDB_FAIL("64-bit float parameters are not supported");
                [[fallthrough]];
            case TOKEN_FLOAT_PARAM: ok = mArgs->Double(&d); value->mType = KDB_COLTYPE_FLOAT; value->d.mData.mFloatData = float(d); break;
            case TOKEN_STRING_PARAM: {
                const char* text = nullptr;
                ok = mArgs->Text(&text);
                value->mType = KDB_COLTYPE_STRING;
                value->d.mData.mStringData = const_cast<char*>(text);
                // The length is taken only after a successful read, since a refused argument may
                // have left a null pointer in text.
                if (ok) value->mSize = uint32_t(std::strlen(text) + 1);
                break;
            }
            case TOKEN_BINARY_PARAM: {
                void* bytes = nullptr;
                uint32_t capacity = 0;
                ok = mArgs->Buffer(&bytes, &capacity);
                value->mType = KDB_COLTYPE_BINARY;
                value->d.mData.mBinaryData = bytes;
                // A size of 0 says that the length is not known, which is the case for buffers
                // from a variable argument list.
                value->mSize = capacity == ArgReader::kUnbounded ? 0 : capacity;
                break;
            }
        }
        Next();
    } else if (type == TOKEN_REF32_PARAM || type == TOKEN_IDENTIFIER || type == TOKEN_STRING_IDENTIFIER) {
        uint32_t tableRef, colRef;
        TableColumn(&tableRef, &colRef);
        value->mType = KDB_COLTYPE_TABLECOLREF;
        // The column goes into the low word and the table into the high word; Predicate and
        // PatchTableRefs test these halves separately.
        value->SetWords(colRef, tableRef);
    } else if (type == TOKEN_INTCONSTANT) {
        value->mType = KDB_COLTYPE_INT;
        value->d.mData.mIntData = token->mValue.mInt;
        Next();
    } else if (type == TOKEN_FLOATCONSTANT) {
        value->mType = KDB_COLTYPE_FLOAT;
        value->d.mData.mFloatData = token->mValue.mFloat;
        Next();
    } else if (type == TOKEN_STRING_LITERAL) {
        value->mType = KDB_COLTYPE_STRING;
        value->d.mData.mStringData = const_cast<char*>(token->mValue.mText);
        value->mSize = uint32_t(std::strlen(token->mValue.mText) + 1);
        Next();
    } else {
        Fail("Error parsing while looking for some value");
        ok = false;
    }
    if (!ok) mFailed = true;
    if (parenthesised) Expect(TOKEN_RPAREN, "TOKEN_RPAREN == token->mType");
    // Also false when an earlier part of the command failed, so a true result means that the whole
    // parse is still good.
    return ok && !mFailed;
}

// Reads the operator between two operands, written out or passed as an argument. The default case
// leaves the token where it is; the others consume it, an invalid operator argument included.
uint32_t Compiler::Comparison() {
    uint32_t op = KDB_OP_EQ;
    switch (Current()->mType) {
        case TOKEN_LT: op = KDB_OP_LT; break;
        case TOKEN_LE_OP: op = KDB_OP_LE; break;
        case TOKEN_EQ_OP: op = KDB_OP_EQ; break;
        case TOKEN_GT: op = KDB_OP_GT; break;
        case TOKEN_GE_OP: op = KDB_OP_GE; break;
        case TOKEN_NE_OP: op = KDB_OP_NE; break;
        case TOKEN_VAROPERATOR_PARAM: {
            uint32_t value = 0;
            // The low 16 bits number the operators and comparisons have 1 to 8: KDB_OP_EQ,
            // 0x010003, gives 3 and is accepted. The argument comes from the caller, so it is
            // checked before it gets into the tree.
            if (!mArgs->Unsigned(&value) || !IsComparison(value) || (value & 0xFFFF) > 8) {
                Fail("Invalid comparison operator");
            } else {
                op = value;
            }
            break;
        }
        default:
            Fail("Error parsing while looking for comparison operator");
            return op;
    }
    Next();
    return op;
}

// Takes a cleared node for the filter tree. The nodes belong to the command's stack entries and
// are never freed one by one; Release returns them together by their count.
ExprNode* Compiler::TakeNode() {
    void* memory = sStack.mExprNodeStack.Pop();
    if (memory == nullptr) {
        Fail("Too many conditions in one command");
        return nullptr;
    }
    // The first node becomes the base of an array that PatchTableRefs and the ownership test in
    // Equivalent index by mNumExprNodes, so nodes must come from here only.
    if (mExprNodes == nullptr) mExprNodes = static_cast<ExprNode*>(memory);
    ++mNumExprNodes;
    // Stack slots are reused, so leftovers of an earlier command have to be wiped before a caller
    // fills in only some fields.
    std::memset(memory, 0, sizeof(ExprNode));
    return static_cast<ExprNode*>(memory);
}

// Parses "operand comparison operand" into one node. The node is taken first; if an operand fails
// it stays unused but counted, and Release gives it back with the others.
ExprNode* Compiler::Predicate() {
    ExprNode* node = TakeNode();
    if (node == nullptr) return nullptr;
    ExprValue left, right;
    if (!Value(&left)) return nullptr;
    const uint32_t op = Comparison();
    if (mFailed || !Value(&right)) return nullptr;
    // A column reference of all ones switches a condition off without a change to the text. The
    // node becomes a KDB_OP_NOP over the value 1, and Equivalent turns that 1 into 0 when the node
    // hangs directly under an or.
    const bool neutral = (left.mType == KDB_COLTYPE_TABLECOLREF && left.Low() == 0xFFFFFFFFu) ||
                         (right.mType == KDB_COLTYPE_TABLECOLREF && right.Low() == 0xFFFFFFFFu);
    if (neutral) {
        ColData one;
        one.mUintData = 1;
        node->FillDatas(KDB_OP_NOP, KDB_COLTYPE_UINT, one, KDB_COLTYPE_UINT, one);
        return node;
    }
    node->mLeftVal = left;
    node->mRightVal = right;
    node->mOperation = op;
    return node;
}

// Parses a condition and whatever follows it through && or ||. The right side is read by
// recursion, so both operators have the same rank and group to the right: a && b || c is built as
// a && (b || c). Parentheses are the way to another grouping.
ExprNode* Compiler::Equivalent() {
    ExprNode* node = nullptr;
    if (Current()->mType == TOKEN_LPAREN) {
        Next();
        node = Equivalent();
        if (!Expect(TOKEN_RPAREN, "TOKEN_RPAREN == token->mType")) return nullptr;
    } else if (Current()->mType == TOKEN_EXPRESSION_PARAM) {
        const void* pointer = nullptr;
        if (!mArgs->Expression(&pointer)) {
            mFailed = true;
            return nullptr;
        }
        // A tree built by the caller is linked in, not copied, so it must stay alive as long as
        // the filter is used. It lies outside mExprNodes, and PatchTableRefs therefore does not
        // fill in its table references.
        node = static_cast<ExprNode*>(const_cast<void*>(pointer));
        Next();
    } else {
        node = Predicate();
    }
    // Some paths return null without a message of their own; the flag is set here so that no null
    // condition passes as "no filter".
    if (node == nullptr || mFailed) {
        mFailed = true;
        return nullptr;
    }
    const int32_t logical = Current()->mType;
    if (logical != TOKEN_AND_OP && logical != TOKEN_OR_OP) return node;
    Next();
    // A joining node is taken for each operator, so n conditions need 2n - 1 nodes: three
    // conditions use five.
    ExprNode* joined = TakeNode();
    if (joined == nullptr) return nullptr;
    ExprNode* right = Equivalent();
    if (right == nullptr || mFailed) return nullptr;
    joined->mOperation = logical == TOKEN_AND_OP ? KDB_OP_AND : KDB_OP_OR;
    joined->mLeftVal.mType = KDB_COLTYPE_UINTEXPR;
    joined->mLeftVal.d.mExpr = node;
    joined->mRightVal.mType = KDB_COLTYPE_UINTEXPR;
    joined->mRightVal.d.mExpr = right;
    if (joined->mOperation == KDB_OP_OR) {
        // A neutral predicate is false under or. Only the compiler's own
        // nodes are changed, never a caller's tree.
        for (ExprNode* child : {node, right}) {
            // Works because the command's nodes are adjacent; a node supplied through an
            // expression argument falls outside the range.
            const bool own = child >= mExprNodes && child < mExprNodes + mNumExprNodes;
            if (own && child->mOperation == KDB_OP_NOP) child->mLeftVal.d.mData.mUintData = 0;
        }
    }
    // Only tokens that can follow a complete condition are accepted: a closing parenthesis, the
    // next join, where, order or the end. Stopping here puts the error at the condition instead of
    // at a later clause.
    const int32_t after = Current()->mType;
    if (after != TOKEN_RPAREN && after != TOKEN_LEFT && after != TOKEN_WHERE && after != TOKEN_INNER &&
        after != TOKEN_ORDER && after != TOKEN_EOF)
        Fail("Error parsing: unexpected token after a condition");
    return joined;
}

// A command on one table: its join list is that table and the end mark.
void Compiler::SingleTableJoin(uint32_t table) {
    auto* entry = static_cast<JoinExpr*>(sStack.mJoinStack.Pop());
    auto* end = entry != nullptr ? static_cast<JoinExpr*>(sStack.mJoinStack.Pop()) : nullptr;
    // Each entry is counted as soon as it is taken, even if its partner is missing, so that
    // Release returns exactly what was popped.
    if (entry != nullptr) ++mNumJoins;
    if (end != nullptr) ++mNumJoins;
    if (entry == nullptr || end == nullptr) {
        Fail("Too many joined tables in one command");
        return;
    }
    mJoins = entry;
    *entry = {table, 2, nullptr};
    *end = {INVALIDTABLEREF, 2, nullptr};
}

// Builds the list of tables: the leading one, then one entry for each join with its condition,
// then the end mark. The leading table must be entry 0, since unqualified columns and the default
// database are resolved through it.
void Compiler::From() {
    if (!Expect(TOKEN_FROM, "Error parsing: 'from' keyword expected")) return;
    const uint32_t table = Ref32();
    auto* entry = static_cast<JoinExpr*>(sStack.mJoinStack.Pop());
    if (entry == nullptr) {
        Fail("Too many joined tables in one command");
        return;
    }
    mJoins = entry;
    ++mNumJoins;
    *entry = {table, 2, nullptr};
    while (!mFailed && (Current()->mType == TOKEN_INNER || Current()->mType == TOKEN_LEFT)) {
        uint32_t type = KDB_JOIN_INNER;
        if (Current()->mType == TOKEN_LEFT) {
            Next();
            if (!Expect(TOKEN_OUTER, "token->mType == TOKEN_OUTER")) return;
            // Only the left join needs the word outer, and it becomes KDB_JOIN_LEFTOUTER; an inner
            // join keeps the value set above.
            type = KDB_JOIN_LEFTOUTER;
        } else {
            Next();
        }
        if (!Expect(TOKEN_JOIN, "token->mType == TOKEN_JOIN")) return;
        const uint32_t joined = Ref32();
        if (!Expect(TOKEN_ON, "token->mType == TOKEN_ON")) return;
        auto* next = static_cast<JoinExpr*>(sStack.mJoinStack.Pop());
        if (next == nullptr) {
            Fail("Too many joined tables in one command");
            return;
        }
        ++mNumJoins;
        *next = {joined, type, nullptr};
        // The entry is stored before its condition is parsed. Equivalent takes expression nodes
        // but no join entries, so the list stays in one piece.
        next->mJoinExpr = Equivalent();
    }
    // The list is handed on without a count, so the mark is what ends it. mNumJoins includes it:
    // one table gives 2, two joined tables give 3.
    auto* end = static_cast<JoinExpr*>(sStack.mJoinStack.Pop());
    if (end == nullptr) {
        Fail("Too many joined tables in one command");
        return;
    }
    ++mNumJoins;
    *end = {INVALIDTABLEREF, 2, nullptr};
}

// The clause is optional. Without it mFilter stays null, which the later steps take as having no
// condition.
void Compiler::Where() {
    if (Current()->mType != TOKEN_WHERE) return;
    Next();
    mFilter = Equivalent();
}

// Reads the variable that receives a column. Its address, type, width and room go into the into
// entry, while a text or binary target is also put into the literal so that the engine writes
// straight to it.
void Compiler::Into(ColLiteral* literal, IntoType* into) {
    Next();  // into
    const int32_t type = Current()->mType;
    void* address = nullptr;
    uint32_t capacity = 0;
    // Maps a placeholder to the variable's type and width. Texts and binary data have 0 bits
    // because their need depends on the column, which is not known while parsing.
    struct Kind {
        int32_t token;
        int32_t type;
        uint32_t bits;
    };
    static constexpr Kind kKinds[] = {
        {TOKEN_INT8_PARAM, KDB_COLTYPE_INT, 8},     {TOKEN_INT16_PARAM, KDB_COLTYPE_INT, 16},
        {TOKEN_INTEGER_PARAM, KDB_COLTYPE_INT, 32}, {TOKEN_UINT8_PARAM, KDB_COLTYPE_UINT, 8},
        {TOKEN_UINT16_PARAM, KDB_COLTYPE_UINT, 16}, {TOKEN_UNSIGNED_PARAM, KDB_COLTYPE_UINT, 32},
        {TOKEN_FLOAT_PARAM, KDB_COLTYPE_FLOAT, 32}, {TOKEN_DOUBLE_PARAM, KDB_COLTYPE_FLOAT, 64},
        {TOKEN_STRING_PARAM, KDB_COLTYPE_STRING, 0}, {TOKEN_BINARY_PARAM, KDB_COLTYPE_BINARY, 0},
    };
    for (const Kind& kind : kKinds) {
        if (kind.token != type) continue;
        // Whatever the placeholder, the argument is an address, so counted arguments must be of
        // the buffer kind here, for numbers too.
        if (!mArgs->Buffer(&address, &capacity)) {
            mFailed = true;
            return;
        }
        // A 32-bit variable needs 4 bytes, so a buffer of 2 is refused. Pointers from a variable
        // list report kUnbounded and pass.
        if (kind.bits / 8 > capacity) {
            Fail("The into buffer is smaller than its variable");
            return;
        }
        into->mAddress = address;
        into->mType = kind.type;
        into->mIntoBits = kind.bits;
        into->mCapacity = capacity;
        if (KDB_ColTypeIsPointer(kind.type)) literal->mData.mStringData = static_cast<char*>(into->mAddress);
        Next();
        return;
    }
    Fail("Invalid token following keyword 'into'");
}

// Reads columns with optional into targets; mode 1 forbids into, for lists that only name columns.
// Literals and into entries are taken in pairs, so index i in mColumns and in mIntoType means the
// same column.
void Compiler::ColumnList(int mode) {
    for (;;) {
        auto* literal = static_cast<ColLiteral*>(sStack.mColumnStack.Pop());
        auto* into = static_cast<IntoType*>(sStack.mIntoTypeStack.Pop());
        if (literal != nullptr) ++mNumColumns;
        if (into != nullptr) ++mNumIntoTypes;
        if (literal == nullptr || into == nullptr) {
            Fail("Too many columns in one command");
            return;
        }
        // The first pair gives the start of both arrays; the pairs that follow must lie directly
        // behind it, so nothing else may pop from these two stacks during the loop.
        if (mColumns == nullptr) mColumns = literal;
        if (mIntoType == nullptr) mIntoType = into;
        *literal = ColLiteral{};
        *into = IntoType{nullptr, 0, 0, 0};
        TableColumn(&literal->mTableRef, &literal->mColRef);
        if (Current()->mType == TOKEN_INTO) {
            if (mode == 1) {
                Fail("invalid 'into' keyword found");
            } else {
                Into(literal, into);
            }
        }
        if (mFailed) return;
        // The token that joins conditions also separates list entries.
        if (Current()->mType != TOKEN_AND_OP) break;
        Next();
    }
    // The list ends with a pair whose column reference is all ones, the sign that each loop over
    // mColumns stops at. It takes an entry and is counted like a real column.
    auto* end = static_cast<ColLiteral*>(sStack.mColumnStack.Pop());
    auto* endInto = static_cast<IntoType*>(sStack.mIntoTypeStack.Pop());
    if (end != nullptr) ++mNumColumns;
    if (endInto != nullptr) ++mNumIntoTypes;
    if (end == nullptr || endInto == nullptr) {
        Fail("Too many columns in one command");
        return;
    }
    *end = ColLiteral{};
    end->mTableRef = 0xFFFFFFFFu;
    end->mColRef = 0xFFFFFFFFu;
    *endInto = IntoType{nullptr, 0, 0, 0};
}

// Accepts constants and value placeholders only, so a column cannot be assigned from another
// column. The value goes into the literal and its type into the into entry, where AssignmentsFit
// finds it.
bool Compiler::AssignmentValue(ColLiteral* literal, IntoType* into) {
    ExprValue value;
    const int32_t type = Current()->mType;
    if (!IsPlaceholderValue(type) && type != TOKEN_INTCONSTANT && type != TOKEN_FLOATCONSTANT &&
        type != TOKEN_STRING_LITERAL) {
        Fail("Error parsing while looking for assignment rvalue");
        return false;
    }
    if (type == TOKEN_BINARY_PARAM && mArgs->Bounded()) {
        // The column's width, not the argument, decides how much is read.
        Fail("Binary values cannot be assigned from counted arguments");
        return false;
    }
    if (!Value(&value)) return false;
    literal->mData = value.d.mData;
    into->mType = value.mType;
    into->mIntoBits = 32;
    return true;
}

// Parses the assignments into the same paired arrays as ColumnList, with the value's type in place
// of a target variable.
void Compiler::Set() {
    if (!Expect(TOKEN_SET, "token->mType == TOKEN_SET")) return;
    for (;;) {
        auto* literal = static_cast<ColLiteral*>(sStack.mColumnStack.Pop());
        auto* into = static_cast<IntoType*>(sStack.mIntoTypeStack.Pop());
        if (literal != nullptr) ++mNumColumns;
        if (into != nullptr) ++mNumIntoTypes;
        if (literal == nullptr || into == nullptr) {
            Fail("Too many columns in one command");
            return;
        }
        if (mColumns == nullptr) mColumns = literal;
        if (mIntoType == nullptr) mIntoType = into;
        *literal = ColLiteral{};
        *into = IntoType{nullptr, 0, 0, 0};
        TableColumn(&literal->mTableRef, &literal->mColRef);
        if (!Expect(TOKEN_EQ_OP, "token->mType == TOKEN_EQ_OP")) return;
        if (!AssignmentValue(literal, into)) return;
        if (Current()->mType != TOKEN_AND_OP) break;
        Next();
    }
    // Closes the assignments with the all-ones column reference that PatchTableRefs and
    // AssignmentsFit rely on to stop.
    auto* end = static_cast<ColLiteral*>(sStack.mColumnStack.Pop());
    auto* endInto = static_cast<IntoType*>(sStack.mIntoTypeStack.Pop());
    if (end != nullptr) ++mNumColumns;
    if (endInto != nullptr) ++mNumIntoTypes;
    if (end == nullptr || endInto == nullptr) {
        Fail("Too many columns in one command");
        return;
    }
    *end = ColLiteral{};
    end->mTableRef = 0xFFFFFFFFu;
    end->mColRef = 0xFFFFFFFFu;
}

// Completes columns written without a table, in the conditions and in the column list. It has to
// run after parsing, since a select names its columns before its tables, and before execution,
// since the engine gets the references as they are.
bool Compiler::PatchTableRefs() {
    if (mJoins == nullptr || mNumJoins == 0) {
        Fail("mJoins > 0");
        return false;
    }
    const uint32_t first = mJoins[0].mTableRef;
    // One table gives a count of 2 with its end mark, or 1 where the command takes no mark. With
    // more tables a bare column would be ambiguous, so it is refused.
    const bool single = mNumJoins <= 2;
    for (uint32_t i = 0; i < mNumExprNodes; ++i) {
        ExprValue* sides[2] = {&mExprNodes[i].mLeftVal, &mExprNodes[i].mRightVal};
        for (ExprValue* side : sides) {
            if (side->mType != KDB_COLTYPE_TABLECOLREF || side->High() != 0xFFFFFFFFu) continue;
            if (!single) {
                Fail("2 >= mNumJoins");
                return false;
            }
            // The low word, the column, is kept and only the table half is replaced.
            side->SetWords(side->Low(), first);
        }
    }
    for (uint32_t i = 0; mColumns != nullptr && mColumns[i].mColRef != 0xFFFFFFFFu; ++i) {
        if (mColumns[i].mTableRef != 0xFFFFFFFFu) continue;
        if (!single) {
            Fail("2 >= mNumJoins");
            return false;
        }
        mColumns[i].mTableRef = first;
    }
    return true;
}

// Keeps a number from being used as a pointer, and the reverse: text and binary values must match
// the column's type exactly. Numbers may go into a number column of another type, so an integer
// constant for a float column passes.
bool Compiler::AssignmentsFit(const Table* table) {
    for (uint32_t i = 0; mColumns[i].mColRef != 0xFFFFFFFFu; ++i) {
        const uint8_t column = table->FindColumn(mColumns[i].mColRef);
        if (column == NOCOLUMN) continue;  // the table operation reports it
        const int32_t columnType = table->GetColDef(column)->mType;
        const int32_t valueType = mIntoType[i].mType;
        const bool fits = KDB_ColTypeIsPointer(columnType) || KDB_ColTypeIsPointer(valueType)
                              ? columnType == valueType
                              : true;
        if (!fits) {
            KDB_FAIL("The value does not suit the column's type");
            return false;
        }
    }
    return true;
}

// Copies fetched numbers from the literals into the caller's variables, each in its own width.
// Meant for the time after a successful read, because the literals were cleared before it.
void Compiler::FillFetchedValues() {
    for (uint32_t i = 0; mColumns[i].mColRef != 0xFFFFFFFFu; ++i) {
        const IntoType& into = mIntoType[i];
        // A column without an into target has no address and is skipped.
        if (into.mAddress == nullptr) continue;
        const ColData& value = mColumns[i].mData;
        switch (into.mType) {
            case KDB_COLTYPE_INT:
            case KDB_COLTYPE_UINT:
                // Narrow variables receive the low bits: 0x1234 stored into an 8-bit variable
                // leaves 0x34, and the bytes behind it are not touched.
                if (into.mIntoBits == 8) {
                    *static_cast<uint8_t*>(into.mAddress) = uint8_t(value.mUintData);
                } else if (into.mIntoBits == 16) {
                    *static_cast<uint16_t*>(into.mAddress) = uint16_t(value.mUintData);
                } else {
                    std::memcpy(into.mAddress, &value.mUintData, 4);
                }
                break;
            case KDB_COLTYPE_FLOAT:
                if (into.mIntoBits == 64) {
                    // The engine delivers a 32-bit float, which is widened before eight bytes are
                    // written.
                    const double d = value.mFloatData;
                    std::memcpy(into.mAddress, &d, 8);
                } else {
                    std::memcpy(into.mAddress, &value.mFloatData, 4);
                }
                break;
            default:
                break;  // texts and bytes were fetched into place
        }
    }
}

// Reads a single row into variables. Aggregates and select into a table begin with their own token
// and go to their own methods; the rest is parsed completely before anything is executed.
void Compiler::Select(bool cacheHint, KDbReturn* ret) {
    const int32_t first = Current()->mType;
    if (first == TOKEN_COUNT || first == TOKEN_MIN || first == TOKEN_MAX || first == TOKEN_SUM) {
        Aggregate(ret);
        return;
    }
    if (first == TOKEN_INTO) {
        SelectIntoTable(ret);
        return;
    }
    ColumnList(0);
    From();
    Where();
    if (!mFailed && Current()->mType != TOKEN_EOF) Fail("Error parsing - end of command expected");
    if (mFailed || !PatchTableRefs()) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    // Numbers are read into the literals first, texts straight into place.
    for (uint32_t i = 0; mColumns[i].mColRef != 0xFFFFFFFFu; ++i)
        if (!KDB_ColTypeIsPointer(mIntoType[i].mType)) mColumns[i].mData.mStringData = nullptr;
    // Room for 255 columns and the closing 0. The array runs parallel to mColumns, so the engine
    // can limit each write by the room of its target.
    uint32_t capacities[256];
    uint32_t i = 0;
    for (; mColumns[i].mColRef != 0xFFFFFFFFu && i < 255; ++i)
        capacities[i] = mIntoType[i].mAddress != nullptr ? mIntoType[i].mCapacity : 0;
    capacities[i] = 0;
    // Without a named database null is passed on, and the called function has to find one for the
    // tables.
    Database* db = mDbRef != 0 ? DbManager::FindDb(mDbRef) : nullptr;
    const KDbError error = KDbQryGetSingleRow(db, mJoins, mFilter, cacheHint, mColumns, capacities);
    // The caller's number variables are written only for a row that was really found; otherwise
    // they keep their old contents.
    if (error == KDB_ERROR_NONE) {
        FillFetchedValues();
        ret->mRowsAffected = 1;
    }
    ret->mError = error;
}

// Handles two forms. With set after the table one row is built from values; otherwise the rows
// come from a select and InsertSelect takes over. The token after the table name decides.
void Compiler::Insert(KDbReturn* ret) {
    if (!Expect(TOKEN_INTO, "Parser: 'into' keyword expected")) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    // Remembered before a database prefix on the table replaces mDbRef, because the two may name
    // different databases.
    const uint32_t useDb = mDbRef;
    uint32_t table = Ref32();
    if (Current()->mType == TOKEN_FIELD) {
        Next();
        mDbRef = table;
        table = Ref32();
    }
    if (Current()->mType != TOKEN_SET) {
        mDestTbl = table;
        const bool all = Current()->mType == TOKEN_MUL;
        if (all) {
            Next();
        } else {
            ColumnList(1);
        }
        InsertSelect(all, useDb, ret);
        return;
    }
    // A single entry without an end mark is enough here: on this path only PatchTableRefs reads
    // the list, and it looks at the first entry and the count.
    auto* entry = static_cast<JoinExpr*>(sStack.mJoinStack.Pop());
    if (entry == nullptr) {
        Fail("Too many joined tables in one command");
    } else {
        ++mNumJoins;
        mJoins = entry;
        *entry = {table, 2, nullptr};
    }
    Set();
    if (!mFailed && Current()->mType != TOKEN_EOF) Fail("Error parsing - end of command expected");
    if (mFailed || !PatchTableRefs()) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    Database* db = nullptr;
    // The database fixed by use; a prefix in the text does not choose it.
    if (useDb != 0) db = DbManager::FindDb(useDb);
    db = NamedOrDefaultDb(db, table);
    if (db == nullptr) {
        KDB_FAIL("Can't find the database!");
        ret->mError = KDB_ERROR_DBNOTFOUND;
        return;
    }
    if (db->IsAsyncLoadInProgress()) {
        KDB_FAIL("Async loading in progress - db is locked");
        ret->mError = KDB_ERROR_LOCKED;
        return;
    }
    Table* target = db->FindTable(table);
    if (target == nullptr) {
        KDB_FAIL("Can't find the table!");
        ret->mError = KDB_ERROR_TABLENOTFOUND;
        return;
    }
    // Checked before the insert, so a mismatch leaves the table unchanged.
    if (!AssignmentsFit(target)) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    ret->mError = target->InsertRow(mColumns, ret);
}

// Parses the table, the assignments and the condition, then leaves finding and changing the rows
// to KDbQrySetRow.
void Compiler::Update(bool cacheHint, KDbReturn* ret) {
    const uint32_t table = Ref32();
    SingleTableJoin(table);
    Set();
    Where();
    if (!mFailed && Current()->mType != TOKEN_EOF) Fail("Error parsing - end of command expected");
    if (mFailed || !PatchTableRefs()) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    Database* db = mDbRef != 0 ? DbManager::FindDb(mDbRef) : nullptr;
    // The owner is looked up only for the type check. If it or the table cannot be found, the
    // check is skipped and the call below gets the unresolved command and reports the failure.
    Database* owner = NamedOrDefaultDb(db, table);
    const Table* target = owner != nullptr ? owner->FindTable(table) : nullptr;
    if (target != nullptr && !AssignmentsFit(target)) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    ret->mError = KDbQrySetRow(db, mJoins, mFilter, mColumns, cacheHint, ret);
}

// Uses the same from clause as select, so joined tables can take part in choosing the rows.
// Without where the filter is null and no condition limits them.
void Compiler::Delete(bool cacheHint, KDbReturn* ret) {
    From();
    Where();
    if (!mFailed && Current()->mType != TOKEN_EOF) Fail("Error parsing - end of command expected");
    if (mFailed || !PatchTableRefs()) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    Database* db = mDbRef != 0 ? DbManager::FindDb(mDbRef) : nullptr;
    ret->mError = KDbQryDeleteRows(db, mJoins, mFilter, cacheHint, ret);
}

// Evaluates count, min, max and sum. First all requests are parsed into the paired arrays, then
// they are grouped by column so that one statistics call can answer several of them, and at the
// end the variables are filled together.
void Compiler::Aggregate(KDbReturn* ret) {
    mCommand = KODB_SQL_AGGREGATE;
    for (;;) {
        const int32_t token = Current()->mType;
        if (token != TOKEN_COUNT && token != TOKEN_MIN && token != TOKEN_MAX && token != TOKEN_SUM) {
            Fail("KODB_LEX_IsAggregate(eToken)");
            break;
        }
        Next();
        auto* literal = static_cast<ColLiteral*>(sStack.mColumnStack.Pop());
        auto* into = static_cast<IntoType*>(sStack.mIntoTypeStack.Pop());
        if (literal != nullptr) ++mNumColumns;
        if (into != nullptr) ++mNumIntoTypes;
        if (literal == nullptr || into == nullptr) {
            Fail("Too many columns in one command");
            break;
        }
        if (mColumns == nullptr) mColumns = literal;
        if (mIntoType == nullptr) mIntoType = into;
        *literal = ColLiteral{};
        *into = IntoType{nullptr, 0, 0, 0};
        if (!Expect(TOKEN_LPAREN, "TOKEN_LPAREN == token->mType")) break;
        if (Current()->mType == TOKEN_MUL) {
            if (token != TOKEN_COUNT) {
                Fail("TOKEN_COUNT == eToken");
                break;
            }
            Next();
            // count(*) names no column, so it gets the pair 0 and 1. Both differ from all ones,
            // which keeps PatchTableRefs from replacing the table and the loops from taking it as
            // the end mark.
            literal->mTableRef = 0;
            literal->mColRef = 1;
        } else {
            TableColumn(&literal->mTableRef, &literal->mColRef);
        }
        if (!Expect(TOKEN_RPAREN, "TOKEN_RPAREN == token->mType")) break;
        // The column index field is free until the engine needs it, so it carries the kind of
        // aggregate from parsing to grouping.
        literal->mColIdx = uint32_t(token);
        if (Current()->mType != TOKEN_INTO) {
            Fail("Parser: 'into' keyword expected");
            break;
        }
        Into(literal, into);
        // A minimum or maximum of a text or binary column goes into a buffer.
        if (!mFailed && KDB_ColTypeIsPointer(into->mType) && token != TOKEN_MIN && token != TOKEN_MAX)
            Fail("Counts and sums go into number variables");
        if (mFailed || Current()->mType != TOKEN_AND_OP) break;
        Next();
    }
    if (!mFailed) {
        auto* end = static_cast<ColLiteral*>(sStack.mColumnStack.Pop());
        auto* endInto = static_cast<IntoType*>(sStack.mIntoTypeStack.Pop());
        if (end != nullptr) ++mNumColumns;
        if (endInto != nullptr) ++mNumIntoTypes;
        if (end == nullptr || endInto == nullptr) {
            Fail("Too many columns in one command");
        } else {
            *end = ColLiteral{};
            end->mTableRef = 0xFFFFFFFFu;
            end->mColRef = 0xFFFFFFFFu;
            *endInto = IntoType{nullptr, 0, 0, 0};
        }
    }
    if (!mFailed) From();
    if (!mFailed) Where();
    if (!mFailed && Current()->mType != TOKEN_EOF) Fail("Error parsing - end of command expected");
    if (mFailed || !PatchTableRefs()) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    Database* db = mDbRef != 0 ? DbManager::FindDb(mDbRef) : nullptr;
    // Marks requests that an earlier group has already answered.
    bool done[256] = {};
    KDbError error = KDB_ERROR_NONE;
    // Results that mean "no rows" are not failures: the loop goes on, and the variables are filled
    // as after a success.
    auto benign = [](KDbError e) {
        return e == KDB_ERROR_NONE || e == KDB_ERROR_NOROWRESOLVE || e == KDB_ERROR_SEEKEOF || e == KDB_ERROR_SEEKBOF;
    };
    // Each turn forms one group around the first open request. For min(a), max(a), count(*),
    // sum(b) the first turn takes min, max and the count, the second takes the sum, so two
    // statistics calls serve four requests.
    for (uint32_t i = 0; mColumns[i].mColRef != 0xFFFFFFFFu && benign(error); ++i) {
        if (done[i]) continue;
        // Slots: count, minimum, maximum, sum; each names a literal or none.
        int slots[4] = {-1, -1, -1, -1};
        auto slotOf = [](uint32_t token) { return token == TOKEN_COUNT ? 0 : token == TOKEN_MIN ? 1 : token == TOKEN_MAX ? 2 : 3; };
        slots[slotOf(mColumns[i].mColIdx)] = int(i);
        done[i] = true;
        for (uint32_t j = i + 1; mColumns[j].mColRef != 0xFFFFFFFFu; ++j) {
            if (done[j]) continue;
            const int slot = slotOf(mColumns[j].mColIdx);
            const bool sameColumn = mColumns[j].mTableRef == mColumns[i].mTableRef && mColumns[j].mColRef == mColumns[i].mColRef;
            // A count may join the group of any column as long as its slot is free, since it needs
            // no pass of its own.
            const bool freeCount = slot == 0 && slots[0] < 0;
            if (!sameColumn && !freeCount) continue;
            // A second request of the same kind for one column is reported and left open, so it
            // gets its own turn later.
            if (slots[slot] >= 0) {
                KDB_FAIL("_SQL_COLREFINVALID == aryIntoType[eToken]");
                continue;
            }
            slots[slot] = int(j);
            done[j] = true;
        }
        const bool loneCount = slots[0] >= 0 && slots[1] < 0 && slots[2] < 0 && slots[3] < 0;
        // A count alone on one table needs no statistics: the table counts its matching rows
        // directly. With a join the rows must be formed first, so that case goes on below.
        if (loneCount && mNumJoins <= 2) {
            Database* owner = NamedOrDefaultDb(db, mJoins[0].mTableRef);
            if (owner == nullptr) {
                KDB_FAIL("Cannot resolve table ref using the default db");
                error = KDB_ERROR_DBNOTFOUND;
                break;
            }
            if (owner->IsAsyncLoadInProgress()) {
                KDB_FAIL("Async loading in progress - db is locked");
                error = KDB_ERROR_LOCKED;
                break;
            }
            Table* table = owner->FindTable(mJoins[0].mTableRef);
            if (table == nullptr) {
                error = KDB_ERROR_TABLENOTFOUND;
                break;
            }
            uint16_t count = 0;
            error = table->GetNumRows(mFilter, &count);
            ret->mRowsAffected = count;
            mColumns[slots[0]].mData.mUintData = count;
            continue;
        }
        ColStats stats{};
        // The column is taken from a minimum, maximum or sum when there is one. The count comes
        // last because it may carry the pair for count(*), which names no real column.
        const int lead = slots[1] >= 0 ? slots[1] : slots[2] >= 0 ? slots[2] : slots[3] >= 0 ? slots[3] : slots[0];
        const ColLiteral& column = mColumns[lead];
        if (!ExtremesFit(db, column, slots[1], slots[2])) {
            error = KDB_ERROR_BADARG;
            break;
        }
        uint32_t bufferBytes[2] = {0, 0};
        // For a text or binary extreme the statistics write into the caller's buffer, so its
        // address goes in beforehand with its size. Index 0 is the minimum, index 1 the maximum.
        if (slots[1] >= 0 && KDB_ColTypeIsPointer(mIntoType[slots[1]].mType)) {
            stats.mMin.mStringData = static_cast<char*>(mIntoType[slots[1]].mAddress);
            bufferBytes[0] = mIntoType[slots[1]].mCapacity;
        }
        if (slots[2] >= 0 && KDB_ColTypeIsPointer(mIntoType[slots[2]].mType)) {
            stats.mMax.mStringData = static_cast<char*>(mIntoType[slots[2]].mAddress);
            bufferBytes[1] = mIntoType[slots[2]].mCapacity;
        }
        // A column of the leading table is passed with table reference 0; columns of other joined
        // tables keep their own.
        error = KDbQryColStats(db, mJoins, mFilter, KDbTableColRef(column.mTableRef == mJoins[0].mTableRef ? 0 : column.mTableRef, column.mColRef),
                               &stats, ret, bufferBytes);
        if (!benign(error)) break;
        ret->mRowsAffected = uint16_t(stats.mCount);
        if (slots[0] >= 0) mColumns[slots[0]].mData.mUintData = stats.mCount;
        // The results return to the literals first, so FillFetchedValues can store them in each
        // variable's width.
        if (slots[1] >= 0) mColumns[slots[1]].mData = stats.mMin;
        if (slots[2] >= 0) mColumns[slots[2]].mData = stats.mMax;
        if (slots[3] >= 0) mColumns[slots[3]].mData = stats.mSum;
    }
    // After a real failure no number is copied out, even if earlier groups had succeeded.
    if (!benign(error)) {
        ret->mRowsAffected = 0;
    } else {
        FillFetchedValues();
    }
    ret->mError = error;
}

// A minimum or maximum goes into a variable of its column's kind: a number
// for a number column, a buffer of the same type for a text or binary one
// (its room is checked by the statistics). A column that cannot be resolved
// here is reported by the statistics.
bool Compiler::ExtremesFit(Database* db, const ColLiteral& column, int minSlot, int maxSlot) {
    Database* owner = NamedOrDefaultDb(db, mJoins[0].mTableRef);
    const Table* table = owner != nullptr ? owner->InternalFindTable(column.mTableRef) : nullptr;
    const uint8_t index = table != nullptr ? table->FindColumn(column.mColRef) : NOCOLUMN;
    if (index == NOCOLUMN) return true;
    const int32_t type = table->GetColDef(index)->mType;
    for (const int slot : {minSlot, maxSlot}) {
        // A negative slot means that this extreme was not requested.
        if (slot < 0) continue;
        const int32_t into = mIntoType[slot].mType;
        const bool fits = KDB_ColTypeIsPointer(into) ? into == type
                                                    : type == KDB_COLTYPE_INT || type == KDB_COLTYPE_UINT ||
                                                          type == KDB_COLTYPE_FLOAT;
        if (!fits) {
            KDB_FAIL("A minimum or maximum goes into a variable of its column's kind");
            return false;
        }
    }
    return true;
}

// Expands "*" into one literal for each column of the source table. It runs after parsing, when
// the table is known, and fills the same arrays as ColumnList, so later steps cannot tell the two
// apart.
bool Compiler::AllColumns(Database* database) {
    // Needs an empty column list and exactly one table: the count of 2 is the table and its end
    // mark.
    if (mNumColumns != 0 || mNumJoins != 2) {
        Fail("create source list with joined tables not supported");
        return false;
    }
    Table* table = database != nullptr ? database->FindTable(mJoins[0].mTableRef) : nullptr;
    if (table == nullptr) {
        KDB_FAIL("Database not found for the table");
        return false;
    }
    // The extra turn writes the end mark, so a table with 3 columns takes 4 entries. The counter
    // has 8 bits, so the loop relies on mNumCols staying below 255; otherwise it would wrap and
    // not end.
    for (uint8_t c = 0; c <= table->mNumCols; ++c) {
        auto* literal = static_cast<ColLiteral*>(sStack.mColumnStack.Pop());
        auto* into = static_cast<IntoType*>(sStack.mIntoTypeStack.Pop());
        if (literal != nullptr) ++mNumColumns;
        if (into != nullptr) ++mNumIntoTypes;
        if (literal == nullptr || into == nullptr) {
            Fail("Too many columns in one command");
            return false;
        }
        if (mColumns == nullptr) mColumns = literal;
        if (mIntoType == nullptr) mIntoType = into;
        *literal = ColLiteral{};
        *into = IntoType{nullptr, 0, 0, 0};
        literal->mTableRef = c < table->mNumCols ? table->mTableRef : 0xFFFFFFFFu;
        literal->mColRef = c < table->mNumCols ? table->GetColDef(c)->mRef : 0xFFFFFFFFu;
    }
    return true;
}

// "into", the new table (optionally "database . table"), "*" or a column
// list, from and where; `all` tells "*". The database in use stays the
// source's.
void Compiler::IntoTableClause(bool* all) {
    Next();  // into
    uint32_t table = Ref32();
    if (Current()->mType == TOKEN_FIELD) {
        Next();
        // Overwrites the database in use with the target's, so callers save the old reference
        // first if they need it for the source.
        mDbRef = table;
        table = Ref32();
    }
    mDestTbl = table;
    *all = false;
    if (Current()->mType == TOKEN_MUL) {
        *all = true;
        Next();
    } else if (!mFailed) {
        ColumnList(1);
    }
    if (!mFailed) From();
    if (!mFailed) Where();
}

// Builds the new table `mDestTbl` in the database of `mDbRef` from the rows
// of the statement's select over `source`.
void Compiler::CreateOutputTable(Database* source, bool all, KDbReturn* ret) {
    // The new table needs a database named by the command, through uses or as a prefix; no default
    // is looked up for it.
    Database* destination = DbManager::FindDb(mDbRef);
    if (destination == nullptr) {
        KDB_FAIL("cannot find the destination database");
        ret->mError = KDB_ERROR_DBNOTFOUND;
        return;
    }
    // The columns behind "*" are resolved in the source's database, which may be a default one and
    // need not be the destination.
    if (all) {
        Database* owner = NamedOrDefaultDb(source, mJoins[0].mTableRef);
        if (!AllColumns(owner)) {
            ret->mError = KDB_ERROR_BADARG;
            return;
        }
    }
    // The select has a result record of its own, so that its outcome does not mix with the one the
    // table creation writes to ret.
    KDbReturn selected;
    Query* query = Query::Select(source, mJoins, mFilter, mHasSort ? mSort : nullptr, false, &selected, sFile, sLine);
    if (query == nullptr) {
        ret->mError = selected.mError;
        return;
    }
    uint64_t columns[MAXCOLUMNS + 1];
    uint32_t count = 0;
    for (; mColumns[count].mColRef != 0xFFFFFFFFu && count < uint32_t(MAXCOLUMNS); ++count) {
        // As in Aggregate, the leading table is written as 0 in the combined references.
        const uint32_t tableRef = mColumns[count].mTableRef == mJoins[0].mTableRef ? 0 : mColumns[count].mTableRef;
        columns[count] = KDbTableColRef(tableRef, mColumns[count].mColRef);
    }
    columns[count] = INVALIDTABLECOLREF;
    ret->mError = KDbQryCreateTbl(destination, mDestTbl, query, columns, ret);
    // The query is only a means here and is destroyed whether or not the table was made. An error
    // from the creation outranks one from the cleanup.
    const KDbError destroyed = query->Destroy();
    if (ret->mError == KDB_ERROR_NONE) ret->mError = destroyed;
}

void Compiler::SelectIntoTable(KDbReturn* ret) {
    mCommand = KODB_SQL_SELECTINTOTABLE;
    // Saved because IntoTableClause may replace mDbRef with the destination; the select must still
    // read from the database in use.
    const uint32_t useDb = mDbRef;
    bool all = false;
    IntoTableClause(&all);
    if (!mFailed) OrderBy();
    if (!mFailed && Current()->mType != TOKEN_EOF) Fail("Error parsing - end of command expected");
    if (mFailed || !PatchTableRefs()) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    CreateOutputTable(useDb != 0 ? DbManager::FindDb(useDb) : nullptr, all, ret);
}

// Copies rows of a select into an existing table. The columns were parsed before this call, so the
// select itself accepts only "*". A plain whole-table copy takes a shorter path than a filtered,
// joined or column-wise one.
void Compiler::InsertSelect(bool allColumns, uint32_t useDbRef, KDbReturn* ret) {
    mCommand = allColumns ? KODB_SQL_INSERTSELECTALL : KODB_SQL_INSERTSELECTCOLUMNS;
    // The target entry taken by Insert is given back: the source's join list
    // starts here.
    if (mNumJoins > 0) {
        sStack.mJoinStack.Detach(mNumJoins);
        mNumJoins = 0;
        mJoins = nullptr;
    }
    if (!mFailed) Expect(TOKEN_SELECT, "TOKEN_SELECT == token->mType");
    if (!mFailed) Expect(TOKEN_MUL, "TOKEN_MUL == token->mType");
    if (!mFailed) From();
    if (!mFailed) Where();
    if (!mFailed && Current()->mType != TOKEN_EOF) Fail("Error parsing - end of command expected");
    if (mFailed || !PatchTableRefs()) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    // The source is the database of use; a prefix of the target names only
    // the target's database.
    Database* useDb = useDbRef != 0 ? DbManager::FindDb(useDbRef) : nullptr;
    Database* source = NamedOrDefaultDb(useDb, mJoins[0].mTableRef);
    if (source == nullptr) {
        KDB_FAIL("Can't find the database!");
        ret->mError = KDB_ERROR_DBNOTFOUND;
        return;
    }
    // A database that is still loading is refused before any row is copied.
    if (source->IsAsyncLoadInProgress()) {
        KDB_FAIL("Async loading in progress - db is locked");
        ret->mError = KDB_ERROR_LOCKED;
        return;
    }
    Database* targetDb = DbManager::FindDb(mDbRef);
    Table* target = targetDb != nullptr ? targetDb->FindTable(mDestTbl) : nullptr;
    if (target == nullptr) {
        KDB_FAIL("Can't find the table!");
        ret->mError = KDB_ERROR_TABLENOTFOUND;
        return;
    }
    // With all columns, no filter and a single source table, the table copies its rows itself and
    // no query is needed.
    if (allColumns && mFilter == nullptr && mNumJoins == 2) {
        Table* table = source->FindTable(mJoins[0].mTableRef);
        if (table == nullptr) {
            KDB_FAIL("Can't find the table!");
            ret->mError = KDB_ERROR_TABLENOTFOUND;
            return;
        }
        ret->mError = table->CopyRowsWithTrigger(target, ret);
        return;
    }
    // On the general path "*" must be spelled out, since the row copy works from a column list.
    if (allColumns && !AllColumns(source)) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    ret->mError = KDbQryRowCopyTrig(useDb, mJoins, mFilter, mColumns, target, ret);
}

// Reads the optional sort keys into mSort, each with an optional direction; ascending is the
// default. The direction may also come from an argument, which is why it is checked after parsing.
void Compiler::OrderBy() {
    if (Current()->mType != TOKEN_ORDER) return;
    Next();
    if (!Expect(TOKEN_BY, "token->mType == TOKEN_BY")) return;
    int count = 0;
    for (;;) {
        uint32_t tableRef, colRef;
        TableColumn(&tableRef, &colRef);
        uint32_t order = KDB_SORT_ASCENDING;
        if (Current()->mType == TOKEN_ORDER_PARAM) {
            if (!mArgs->Unsigned(&order)) {
                mFailed = true;
                return;
            }
            Next();
        } else if (Current()->mType == TOKEN_ASCENDING) {
            Next();
        } else if (Current()->mType == TOKEN_DESCENDING) {
            order = KDB_SORT_DESCENDING;
            Next();
        }
        if (order > KDB_SORT_DESCENDING) {
            Fail("KDB_SortOrderIsValid(colSort->mOrder)");
            return;
        }
        // A key with an all-ones column is dropped, so a caller can switch off sorting through an
        // argument.
        if (colRef != 0xFFFFFFFFu) {
            // At most seven keys are stored, so the end mark lands at index 7 at the latest.
            if (count >= 7) {
                Fail("--sorts > 0");
                return;
            }
            // A bare column belongs to the leading table. It is filled in here because
            // PatchTableRefs does not visit the sort keys.
            if (tableRef == 0xFFFFFFFFu) tableRef = mJoins != nullptr ? mJoins[0].mTableRef : 0;
            mSort[count++] = {tableRef, colRef, order, 0};
        }
        if (Current()->mType != TOKEN_AND_OP) break;
        Next();
    }
    mSort[count] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};
    // If all keys were dropped, the command counts as unsorted and a null sort list is passed on.
    mHasSort = count > 0;
}

// Finds the database that an index or trigger is to be created in. On null the error is already in
// ret, so the caller just returns.
Database* Compiler::TargetDatabase(uint32_t tableRef, KDbReturn* ret) {
    Database* db = mDbRef != 0 ? DbManager::FindDb(mDbRef) : nullptr;
    db = NamedOrDefaultDb(db, tableRef);
    if (db == nullptr) {
        KDB_FAIL("The database doesn't exist!");
        ret->mError = KDB_ERROR_DBNOTFOUND;
        return nullptr;
    }
    if (db->IsAsyncLoadInProgress()) {
        KDB_FAIL("Async loading in progress - db is locked");
        ret->mError = KDB_ERROR_LOCKED;
        return nullptr;
    }
    return db;
}

// Serves both declare and create. The first part parses one of three objects, a cursor, an index
// or a trigger, and sets mCommand; the switch at the end carries it out only if the whole text was
// valid.
void Compiler::Declare(bool cacheHint, KDbReturn* ret) {
    const int32_t object = Current()->mType;
    uint32_t sourceDb = 0;
    bool allColumns = false;
    if (object == TOKEN_CURSOR_PARAM) {
        // The argument is read at the placeholder's place in the text, because arguments can only
        // be taken in order.
        if (!mArgs->Cursor(&mCursor)) mFailed = true;
        Next();
        if (Current()->mType == TOKEN_FASTCURSOR) {
            Next();
            mCommand = KODB_SQL_CREATEFASTCURSOR;
        } else if (!Expect(TOKEN_CURSOR, "TOKEN_CURSOR == pObjectToken->mType")) {
            ret->mError = KDB_ERROR_BADARG;
            return;
        } else {
            mCommand = KODB_SQL_CREATECURSOR;
        }
        const bool fast = mCommand == KODB_SQL_CREATEFASTCURSOR;
        Expect(TOKEN_FOR, "TOKEN_FOR == token->mType");
        Expect(TOKEN_SELECT, "TOKEN_SELECT == token->mType");
        // A fast cursor's fetches take the declare's column list: it must have one.
        if (!mFailed && fast && (Current()->mType == TOKEN_INTO || Current()->mType == TOKEN_MUL))
            Fail("mSqlObject.mCommand != KODB_SQL_CREATEFASTCURSOR");
        if (!mFailed && Current()->mType == TOKEN_INTO) {
            // A cursor over a new table made from the select's rows.
            mCommand = KODB_SQL_CURSORINTOTABLE;
            // The database in use is kept as the source before the into clause can name another
            // one for the new table.
            sourceDb = mDbRef;
            IntoTableClause(&allColumns);
        } else {
            // With "*" no column list is built; mColumns stays null, which PatchTableRefs allows
            // for.
            if (!mFailed && Current()->mType == TOKEN_MUL) {
                Next();
            } else if (!mFailed) {
                ColumnList(0);
            }
            if (!mFailed) From();
            if (!mFailed) Where();
        }
    } else if (object == TOKEN_INDEX_PARAM) {
        if (!mArgs->Unsigned(&mIdxRef)) mFailed = true;
        Next();
        if (Current()->mType == TOKEN_UNIQUE) {
            mUnique = true;
            Next();
        }
        Expect(TOKEN_INDEX, "TOKEN_INDEX == pObjectToken->mType");
        mCommand = KODB_SQL_CREATEINDEX;
        Expect(TOKEN_ON, "TOKEN_ON == token->mType");
        const uint32_t table = Ref32();
        SingleTableJoin(table);
        if (!mFailed) Where();
    } else if (object == TOKEN_TABLETRIG_PARAM) {
        if (!mArgs->Trigger(&mTrigCallback)) mFailed = true;
        Next();
        Expect(TOKEN_TABLETRIGGER, "TOKEN_TABLETRIGGER == pObjectToken->mType");
        mCommand = KODB_SQL_CREATETABLETRIGGER;
        Expect(TOKEN_FOR, "TOKEN_FOR == pObjectToken->mType");
        const uint32_t table = Ref32();
        SingleTableJoin(table);
    } else {
        Fail("Error parsing after 'declare' keyword");
    }
    if (!mFailed) OrderBy();
    if (!mFailed && Current()->mType != TOKEN_EOF) Fail("Error parsing - end of command expected");
    if (mFailed || !PatchTableRefs()) {
        // An error code set earlier is kept; only a parse failure without one becomes a bad
        // argument.
        if (ret->mError == KDB_ERROR_NONE) ret->mError = KDB_ERROR_BADARG;
        return;
    }
    ColSort* sort = mHasSort ? mSort : nullptr;
    switch (mCommand) {
        case KODB_SQL_CREATECURSOR:
        case KODB_SQL_CREATEFASTCURSOR: {
            // The cursor must not hold a query already, since SetQuery would replace it. A new
            // cursor therefore has to start with a null mQuery, and a used one must be closed
            // first.
            if (mCursor->mQuery != nullptr) {
                KDB_FAIL("CreateCursor:Cursor may not be initialized or is being used by other query\n");
                ret->mError = KDB_ERROR_BADARG;
                return;
            }
            mCursor->mRowIdx = 0;
            mCursor->mTableRef = mJoins[0].mTableRef;
            Database* db = mDbRef != 0 ? DbManager::FindDb(mDbRef) : nullptr;
            Query* query = Query::Select(db, mJoins, mFilter, sort, cacheHint, ret, sFile, sLine);
            mCursor->SetQuery(query);
            const KDbError e = ret->mError;
            // A select without matching rows still opens the cursor; a fetch then finds nothing.
            const bool opened = query != nullptr && (e == KDB_ERROR_NONE || e == KDB_ERROR_NOROWRESOLVE ||
                                                     e == KDB_ERROR_SEEKEOF || e == KDB_ERROR_SEEKBOF);
            // A fast cursor that did not open is an ordinary one: its command is given back.
            if (mCommand == KODB_SQL_CREATEFASTCURSOR && opened) mCursor->mFastParseInfo = this;
            return;
        }
        case KODB_SQL_CURSORINTOTABLE: {
            mCursor->mRowIdx = 0;
            if (mCursor->mQuery != nullptr) {
                KDB_FAIL("CreateCursor: Cursor may not be initialized or is being used by other query\n");
                ret->mError = KDB_ERROR_BADARG;
                return;
            }
            // The table is made first and the cursor's own query then runs over it. An empty
            // result is no failure, so the cursor is opened over the empty table as well.
            CreateOutputTable(sourceDb != 0 ? DbManager::FindDb(sourceDb) : nullptr, allColumns, ret);
            const KDbError made = ret->mError;
            if (made != KDB_ERROR_NONE && made != KDB_ERROR_NOROWRESOLVE && made != KDB_ERROR_SEEKEOF &&
                made != KDB_ERROR_SEEKBOF)
                return;
            JoinExpr joins[2] = {{mDestTbl, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
            mCursor->mTableRef = mDestTbl;
            Query* query = Query::Select(DbManager::FindDb(mDbRef), joins, nullptr, sort, false, ret, sFile, sLine);
            mCursor->SetQuery(query);
            return;
        }
        case KODB_SQL_CREATEINDEX:
        case KODB_SQL_CREATETABLETRIGGER: {
            Database* db = TargetDatabase(mJoins[0].mTableRef, ret);
            if (db == nullptr) return;
            Table* table = db->FindTable(mJoins[0].mTableRef);
            if (table == nullptr) {
                KDB_FAIL("The table doesn't exist!");
                ret->mError = KDB_ERROR_TABLENOTFOUND;
                return;
            }
            if (mCommand == KODB_SQL_CREATEINDEX) {
                KDbError error = KDB_ERROR_NONE;
                // The index is kept by the table; only the error comes back, through the last
                // argument.
                table->CreateIndex(mIdxRef, sort, mFilter, mUnique, &error);
                ret->mError = error;
            } else {
                ret->mError = table->AddTrigger(mTrigCallback);
            }
            return;
        }
        default:
            KDB_FAIL("Attempting to use declare statement with unsupported token type.");
            ret->mError = KDB_ERROR_BADARG;
            return;
    }
}

// Checks each target against its column before a row is read, because texts and binary data are
// written straight into the caller's memory. Columns that cannot be found are left to the
// retrieve.
bool Compiler::FetchBuffersFit(Query* query) {
    for (uint32_t i = 0; mColumns[i].mColRef != 0xFFFFFFFFu; ++i) {
        const IntoType& into = mIntoType[i];
        // Skips columns without a target, and targets from a variable list, whose size is unknown.
        if (into.mAddress == nullptr || into.mCapacity == 0xFFFFFFFFu) continue;
        const Table* table = nullptr;
        // The table behind a query depends on its type: a query index may cover several tables and
        // is searched by reference, the other types have a single table.
        if (query->mQueryType == KDB_QRYTYPE_QINDEX) {
            const QuerySearch* search = query->GetQueryIndexObject()->mSearch;
            const int position = search->FindTable(mColumns[i].mTableRef);
            if (position >= 0) table = search->mTables[position];
        } else {
            table = query->mQueryType == KDB_QRYTYPE_TABLE ? query->GetTableObject()
                                                          : query->GetTableIndexObject()->mTable;
        }
        if (table == nullptr) continue;  // the retrieve reports it
        const uint8_t column = table->FindColumn(mColumns[i].mColRef);
        if (column == NOCOLUMN) continue;
        const ColDef* def = table->GetColDef(column);
        // A number goes into the variable's own width (its low bits).
        uint32_t needed = into.mIntoBits / 8;
        // Column sizes are in bits and a text needs room for its terminator: a column of 80 bits
        // takes 11 bytes. A binary column of the same size takes 10.
        if (def->mType == KDB_COLTYPE_STRING) needed = def->mSize / 8 + 1;
        if (def->mType == KDB_COLTYPE_BINARY) needed = def->mSize / 8;
        // Blob values have no width to check against: refused here.
        if (KDB_ColTypeIsBlob(def->mType) || needed > into.mCapacity ||
            KDB_ColTypeIsPointer(def->mType) != KDB_ColTypeIsPointer(into.mType)) {
            KDB_FAIL("A fetch buffer cannot hold its column");
            return false;
        }
    }
    return true;
}

// Reads the cursor's current row and moves it on. An ordinary cursor brings its columns and
// variables in the fetch text; a fast one reuses those of its declare, which saves parsing them
// for each row.
void Compiler::Fetch(KDbReturn* ret) {
    if (!Expect(TOKEN_FROM, "Error parsing: 'from' keyword expected")) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    if (Current()->mType != TOKEN_CURSOR_PARAM) {
        Fail("TOKEN_CURSOR_PARAM == token->mType");
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    mCommand = KODB_SQL_FETCH;
    if (!mArgs->Cursor(&mCursor)) mFailed = true;
    Next();
    Compiler* fast = !mFailed ? mCursor->mFastParseInfo : nullptr;
    if (fast != nullptr) {
        // The columns and variables of the fast cursor's declare, borrowed:
        // this command neither counts nor gives them back.
        KDB_ASSERT(fast->mCommand == KODB_SQL_CREATEFASTCURSOR, "KODB_SQL_CREATEFASTCURSOR == pFastParseInfo->mSqlObject.mCommand");
        KDB_ASSERT(mColumns == nullptr && mIntoType == nullptr, "NULL == mColumns");
        if (fast->mCommand != KODB_SQL_CREATEFASTCURSOR || fast->mColumns == nullptr) {
            Fail("The fast cursor has no column list");
        } else {
            // The counters stay at 0 for borrowed lists, so releasing this command leaves the
            // entries with the fast cursor that owns them.
            mColumns = fast->mColumns;
            mIntoType = fast->mIntoType;
        }
    } else if (!mFailed) {
        ColumnList(2);
    }
    if (!mFailed && Current()->mType != TOKEN_EOF) Fail("Error parsing - end of command expected");
    if (!mFailed) {
        // Gives PatchTableRefs the cursor's table for columns named without one. As in Insert,
        // there is no end mark because nothing here walks the list.
        auto* entry = static_cast<JoinExpr*>(sStack.mJoinStack.Pop());
        if (entry == nullptr) {
            Fail("Too many joined tables in one command");
        } else {
            ++mNumJoins;
            mJoins = entry;
            *entry = {mCursor->mTableRef, 2, nullptr};
        }
    }
    if (mFailed || !PatchTableRefs()) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    if (mCursor->mQuery == nullptr) {
        KDB_FAIL("0 < mSqlObject.mData.mCursor->mQuery");
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    if (!FetchBuffersFit(mCursor->mQuery)) {
        ret->mError = KDB_ERROR_BADARG;
        return;
    }
    // Clears number literals, which for a fast cursor still hold the last row's values. Text
    // targets with an address must stay, as the engine writes through them.
    for (uint32_t i = 0; mColumns[i].mColRef != 0xFFFFFFFFu; ++i)
        if (!KDB_ColTypeIsPointer(mIntoType[i].mType) || mIntoType[i].mAddress == nullptr)
            mColumns[i].mData.mStringData = nullptr;
    // The row is counted from the first one: index 0 right after the declare, 2 for the third
    // fetch.
    const KDbError error = mCursor->mQuery->Retrieve(KDB_SEEK_FIRST, mCursor->mRowIdx, mColumns);
    // The cursor moves on whatever the result was, so the next fetch asks for the following row
    // even after an error.
    mCursor->AdvanceRowIdx(1);
    if (error == KDB_ERROR_NONE) {
        FillFetchedValues();
        ret->mRowsAffected = 1;
    }
    ret->mError = error;
}

}  // namespace Vy::Kodb
