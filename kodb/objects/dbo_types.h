// The vocabulary of the table database object layer: result values, field
// and table property bits, value types, load and save modes, and the
// assertion macro. Every failed check of the layer is reported and the code
// goes on, so each check that guards memory is followed by a refusal.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/core_allocator.h"
#include "engine/core/string/string.h"

#define DBO_ASSERT(expr, ...) VY_ASSERT_MSG(expr, __VA_ARGS__)
#define DBO_FAIL(...) VY_ASSERT_MSG(false, __VA_ARGS__)

namespace Vy::Kodb {

class DBoManager_c;
class DBoDatabase;
class DBoTable;
class DBoField;
class DBoDerivedField;
class DBoSaveGroup;
class IOCallback;
namespace QueryProcessor {
class ResultRow;
}

// Operations return the negation of the success value: callers compare
// with -DBOERROR_SUCCESS. Saves answer -DBOERROR_FAIL when nothing whole
// was written, so a failed save never reads as one that worked.
constexpr int DBOERROR_SUCCESS = -1;
constexpr int DBOERROR_FAIL = -2;

enum DBOFINDMODES_e : int32_t { DBOFINDMODE_ID = 1, DBOFINDMODE_SHORTNAME = 2 };

enum DBOFIELDTYPES_e : int32_t {
    DBOFIELDTYPE_INTEGER = 1,
    DBOFIELDTYPE_REAL = 2,
    DBOFIELDTYPE_STRING = 3,
    DBOFIELDTYPE_DATE = 4,
    DBOFIELDTYPE_TIME = 5,
};
constexpr uint32_t DBOFIELDTYPES_MASK = 0xFF;

constexpr uint32_t DBOFIELDPROPERTY_NULL = 0x100;
constexpr uint32_t DBOFIELDPROPERTY_UPDATE = 0x200;
constexpr uint32_t DBOFIELDPROPERTY_PRIMARYKEY = 0x400;

constexpr uint32_t DBOTABLEPROPERTY_INSERT = 2;
constexpr uint32_t DBOTABLEPROPERTY_DELETE = 4;

enum DBOTABLESTATES_e : uint32_t { TABLESTATE_LOADED = 1, TABLESTATE_NOTLOADED = 2, TABLESTATE_COMPRESSED = 3 };

enum DBODERIVEDFIELDS_CACHEMODES_e : int32_t {
    DBODERIVEDFIELDS_CACHEMODE_PRECACHED = 1,
    DBODERIVEDFIELDS_CACHEMODE_ONDEMAND = 2,
};

enum DBOLOADMODES_e : int32_t {
    DBOLOADMODE_ENABLEDIFFLISTS = 2,
    DBOLOADMODE_DISABLEDIFFLISTS = 4,
    DBOLOADMODE_LOADALLTABLES = 8,
    DBOLOADMODE_LOADNOTABLES = 0x10,
    DBOLOADMODE_ENABLEDIFFLISTINDICES = 0x20,
    DBOLOADMODE_DISABLEDIFFLISTINDICES = 0x40,
};

enum DBOSAVEMODES_e : int32_t { DBOSAVEMODE_DATABASE = 2, DBOSAVEMODE_DIFFLISTS = 4 };

struct DBoDate_s {
    uint16_t year;
    uint8_t month;
    uint8_t day;
};

struct DBoTime_s {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

// One value of a field or derived field, by its type.
union DBoTypeUnion_u {
    int32_t mInt;
    float mReal;
    DBoDate_s mDate;
    DBoTime_s mTime;
    qv::core::String* mString;
};

using DBoDerivedFieldCallback = void (*)(unsigned tableIdentity, unsigned fieldIdentity,
                                         QueryProcessor::ResultRow* row, DBoTypeUnion_u* value);
using DBoCompressionCallback = void (*)(const void* in, unsigned inSize, void*& out, unsigned& outSize,
                                        Vy::Allocator::ICoreAllocator* allocator);

constexpr int DBO_NAME_LENGTH = 64;
constexpr int DBO_MAX_DERIVED_FIELDS = 5;
constexpr int DBO_MAX_DATABASES = 4;
// Engine reference of the primary-key information table and its columns.
constexpr uint32_t DBO_PKI_TABLE = 0x5F706B69;   // "_pki"
constexpr uint32_t DBO_PKI_TABLECOL = 0x7461626C;  // "tabl"
constexpr uint32_t DBO_PKI_KEYCOL = 0x6B65795F;    // "key_"

}  // namespace Vy::Kodb
