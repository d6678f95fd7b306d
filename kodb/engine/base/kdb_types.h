// The vocabulary shared by every part of the table database engine: result
// codes, references and list terminators, column types, column definitions
// and literals, sort and join entries, expression operators and the table
// flags.
//
// Table and column references are four ASCII characters with the first one
// in the most significant byte; all ones names nothing and ends every list.
// ColDef keeps its four 32-bit fields because database files store it as it
// lies in memory.
#pragma once

#include <cstdint>

namespace Vy::Kodb {

enum KDbError : int32_t {
    KDB_ERROR_NONE = 0,
    KDB_ERROR_UNEXPECTED = 1,
    KDB_ERROR_NOMEMORY = 2,
    KDB_ERROR_BADARG = 3,
    KDB_ERROR_DBEXISTS = 4,
    KDB_ERROR_DBNOTFOUND = 5,
    KDB_ERROR_TABLEEXISTS = 6,
    KDB_ERROR_TABLENOTFOUND = 7,
    KDB_ERROR_COLEXISTS = 8,
    KDB_ERROR_COLNOTFOUND = 9,
    KDB_ERROR_CALLBACKEXISTS = 10,
    KDB_ERROR_CALLBACKNOTFOUND = 11,
    KDB_ERROR_INDEXEXISTS = 12,
    KDB_ERROR_INDEXNOTFOUND = 13,
    KDB_ERROR_TRIGGEREXISTS = 14,
    KDB_ERROR_TRIGGERNOTFOUND = 15,
    KDB_ERROR_QUERYEXISTS = 16,
    KDB_ERROR_QUERYNOTFOUND = 17,
    KDB_ERROR_UNIQUEVIOLATION = 18,
    KDB_ERROR_MAXROWS = 19,
    KDB_ERROR_SEEKBOF = 20,
    KDB_ERROR_SEEKEOF = 21,
    KDB_ERROR_ROWDELETED = 22,
    KDB_ERROR_NOROWRESOLVE = 23,
    KDB_ERROR_DEFMISMATCH = 24,
    KDB_ERROR_NETPENDING = 25,
    KDB_ERROR_OUTOFSYNC = 26,
    KDB_ERROR_CLIENTONLY = 27,
    KDB_ERROR_SERVERONLY = 28,
    KDB_ERROR_NETUNKNOWN = 29,
    KDB_ERROR_INUSE = 30,
    KDB_ERROR_LOCKED = 31,
    KDB_ERROR_NOTCONNECTED = 32,
    KDB_ERROR_SESSIONEXISTS = 33,
    KDB_ERROR_BADREQUEST = 34,
    KDB_ERROR_NORESEND = 35,
    KDB_ERROR_IO = 36,
    KDB_ERROR_VERSION = 37,
    KDB_ERROR_IOOPEN = 38,
    KDB_ERROR_IOCLOSE = 39,
    KDB_ERROR_IONOMEDIA = 40,
    KDB_ERROR_IONOTFORMATTED = 41,
    KDB_ERROR_IOFULL = 42,
    KDB_ERROR_IOCRC = 43,
    KDB_ERROR_IOFORMAT = 44,
    KDB_ERROR_MAXCOLUMNS = 49,
    KDB_ERROR_INTERNAL = 50,
    KDB_ERROR_UNSUPPORTED = 51,
};

// The result record of commands, selects, row operations and helpers. The
// two trailing words are only ever cleared.
struct KDbReturn {
    uint16_t mRowsAffected = 0;
    KDbError mError = KDB_ERROR_NONE;
    uint16_t mReserved16 = 0;
    uint32_t mReserved32 = 0;
};

constexpr uint32_t INVALIDTABLEREF = 0xFFFFFFFFu;
constexpr uint32_t INVALIDREF = 0xFFFFFFFFu;
constexpr uint64_t INVALIDTABLECOLREF = 0xFFFFFFFFFFFFFFFFull;
constexpr uint16_t MAXTABLEROWS = 0xFFFF;
constexpr uint16_t NOROW = 0xFFFF;
constexpr int MAXCOLUMNS = 254;
constexpr int MAXLISTENTRIES = 255;
constexpr int MAXJOINS = 10;
constexpr int MAXDATABASES = 255;
constexpr uint32_t SENTINEL = 0x1020;
constexpr uint8_t NOCOLUMN = 255;
// Smallest column reference: smaller ones are taken as column indexes.
constexpr uint32_t MINCOLUMNREF = 0xFF;
constexpr uint8_t ROWNUMBERCOLUMN = 254;  // pseudo-column: the row index
constexpr int BITFIELD_WRITESIZE = 32;

// Four characters, first in the most significant byte.
constexpr uint32_t KDbRef(const char (&name)[5]) {
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
           (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}
constexpr uint64_t KDbTableColRef(uint32_t table, uint32_t column) {
    return (uint64_t(table) << 32) | column;
}

enum ColType : int32_t {
    KDB_COLTYPE_STRING = 0,
    KDB_COLTYPE_BINARY = 1,
    KDB_COLTYPE_INT = 2,
    KDB_COLTYPE_UINT = 3,
    KDB_COLTYPE_FLOAT = 4,
    KDB_COLTYPE_TABLECOLREF = 6,
    KDB_COLTYPE_INTRANGE = 7,
    KDB_COLTYPE_UINTRANGE = 8,
    KDB_COLTYPE_FLOATRANGE = 9,
    KDB_COLTYPE_INTEXPR = 10,
    KDB_COLTYPE_UINTEXPR = 11,
    KDB_COLTYPE_FLOATEXPR = 12,
    KDB_COLTYPE_BLOB8 = 13,
    KDB_COLTYPE_BLOB16 = 14,
    KDB_COLTYPE_BLOB32 = 15,
    KDB_COLTYPE_NULL = 16,
};
constexpr int32_t KDB_COLTYPE_LAST_STORAGETYPE = 4;
constexpr int32_t KDB_COLTYPE_LAST_RANGE = 9;

constexpr bool KDB_ColTypeIsStorage(int32_t t) { return t >= 0 && t <= 4; }
constexpr bool KDB_ColTypeIsPointer(int32_t t) { return t == 0 || t == 1; }
constexpr bool KDB_ColTypeIsRange(int32_t t) { return t >= 7 && t <= 9; }
constexpr bool KDB_ColTypeIsExpr(int32_t t) { return t >= 10 && t <= 12; }
constexpr bool KDB_ColTypeIsBlob(int32_t t) { return t >= 13 && t <= 15; }
constexpr bool KDB_ColTypeIsValid(int32_t t) { return t >= 0 && t <= 16; }

// One column definition; the layout is stored in database files.
struct ColDef {
    int32_t mType;
    int32_t mBitOffset;
    uint32_t mRef;
    uint32_t mSize;  // bits
};
static_assert(sizeof(ColDef) == 16);

// One column value: a 32-bit number or a pointer to the caller's buffer.
union ColData {
    int32_t mIntData;
    uint32_t mUintData;
    float mFloatData;
    char* mStringData;
    void* mBinaryData;
};

struct ColLiteral {
    ColData mData;
    uint32_t mTableRef;
    uint32_t mColRef;  // all ones ends a list
    uint32_t mColIdx;  // filled by the engine, 255 when unknown
};

enum SortOrder : uint32_t { KDB_SORT_ASCENDING = 0, KDB_SORT_DESCENDING = 1 };

struct ColSort {
    uint32_t mTableRef;
    uint32_t mColRef;  // all ones ends a list
    uint32_t mOrder;
    uint32_t mColIdx;
};

class ExprNode;

enum JoinType : uint32_t { KDB_JOIN_INNER = 0, KDB_JOIN_LEFTOUTER = 1 };

struct JoinExpr {
    uint32_t mTableRef;  // INVALIDTABLEREF ends a list
    uint32_t mJoinType;
    ExprNode* mJoinExpr;
};

enum ExprOp : uint32_t {
    KDB_OP_NOP = 0x000000,
    KDB_OP_LT = 0x010001,
    KDB_OP_LE = 0x010002,
    KDB_OP_EQ = 0x010003,
    KDB_OP_GT = 0x010004,
    KDB_OP_GE = 0x010005,
    KDB_OP_NE = 0x010006,
    KDB_OP_INRANGE = 0x010007,
    KDB_OP_NOTINRANGE = 0x010008,
    KDB_OP_AND = 0x020009,
    KDB_OP_OR = 0x02000A,
    KDB_OP_XOR = 0x02000B,
    KDB_OP_NOT = 0x02000C,
    KDB_OP_ADD = 0x04000D,
    KDB_OP_SUB = 0x04000E,
    KDB_OP_DIV = 0x04000F,
    KDB_OP_MUL = 0x040010,
    KDB_OP_PERCENT = 0x040011,
    KDB_OP_MINOF = 0x040012,
    KDB_OP_MAXOF = 0x040013,
    KDB_OP_BITAND = 0x080014,
    KDB_OP_BITOR = 0x080015,
    KDB_OP_BITXOR = 0x080016,
    KDB_OP_BITNOT = 0x080017,
    KDB_OP_FDIV = 0x100018,
    KDB_OP_FROUND = 0x100019,
    KDB_OP_FSQRT = 0x10001A,
    KDB_OP_FPERCENT = 0x10001B,
};
constexpr uint32_t KDB_OP_FIRST = 0;
constexpr uint32_t KDB_OP_LAST = 0x10001B;
constexpr uint32_t KDB_OPCLASS_COMPARE = 0x10000;
constexpr uint32_t KDB_OPCLASS_LOGICAL = 0x20000;
constexpr uint32_t KDB_OPCLASS_ARITH = 0x40000;
constexpr uint32_t KDB_OPCLASS_BITWISE = 0x80000;
constexpr uint32_t KDB_OPCLASS_FLOAT = 0x100000;

enum TableFlags : uint32_t {
    KDB_TBLFLAG_INUSE = 0x01,
    KDB_TBLFLAG_PERSISTENT = 0x02,
    KDB_TBLFLAG_MODIFIED = 0x04,
    KDB_TBLFLAG_TEMPLATE = 0x08,
    KDB_TBLFLAG_NOROWAREA = 0x10,
    KDB_TBLFLAG_VARSTRING = 0x20,
    KDB_TBLFLAG_HUFFMAN = 0x40,
};

enum LoadType : int32_t {
    KDB_LOAD_REPLACE = 0,
    KDB_LOAD_NEWONLY = 1,
    KDB_LOAD_APPEND = 2,
    KDB_LOAD_CLEARAPPEND = 3,
};

enum SeekType : int32_t { KDB_SEEK_CURRENT = 0, KDB_SEEK_FIRST = 1, KDB_SEEK_LAST = 2 };

}  // namespace Vy::Kodb
