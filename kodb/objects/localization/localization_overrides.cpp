// Text overrides ("_ovr") and hit counts ("_mtr"): two optional tables in
// the loaded localization database, keyed like the string table.
#include <cstring>

#include "kodb/engine/command/cursor.h"
#include "kodb/engine/database.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_command.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/dbo_utf8.h"
#include "kodb/objects/localization/localization_interface.h"

namespace Vy::Kodb {

namespace {

// The codes are negative in the enum and positive as results: kNotFound is -(-3) = 3. Comparisons
// inside this file use these constants, never the enum values.
constexpr int kSuccess = -LOCALIZATION_ERROR_SUCCESS;
constexpr int kFail = -LOCALIZATION_ERROR_FAIL;
constexpr int kNotFound = -LOCALIZATION_ERROR_NOTFOUND;
constexpr int kNoChange = -LOCALIZATION_ERROR_NOCHANGE;

// Turns the outcome of a select into a result code. A select that matches no row also counts as a
// failed command, so the error in ret is what separates a missing row from a real failure. It is
// only looked at when ok is false.
int Judge(bool ok, const KDbReturn& ret) {
    if (ok) return kSuccess;
    return ret.mError == KDB_ERROR_NOROWRESOLVE ? kNotFound : kFail;
}

}  // namespace

// Creates the empty "_ovr" table with room for uMaxNb rows. The limits are stored before the
// database is checked, but the flag is set only if the table was created, so after a failure the
// other override methods still treat the feature as off.
int LocalizationInterface_c::EnableStringOverrides(unsigned uMaxNb, unsigned uMaxSizeInBytes) {
    DBO_ASSERT(!m_bStringOverridesEnabled, "StringOverrides already enabled.");
    m_MaxNbStringOverrides = uMaxNb;
    m_MaxStringOverrideSize = uMaxSizeInBytes;
    Database* db = m_pDatabase == nullptr ? nullptr : m_pDatabase->m_pDatabase;
    const DBoField* key = KeyField();
    if (db == nullptr || key == nullptr) return kFail;
    DBO_ASSERT(db->FindTable(kOverrideTable) == nullptr, "String Override Table already exists!");
    // The key column takes its name and depth from the string table, so a key made by KeyOf() fits
    // both tables and the same where clause works on either. The text column's depth is in bits: a
    // limit of 64 bytes gives 512. CreateTable() receives no column count, so the entry with
    // INVALIDREF has to stay last to end the list.
    const ColDef columns[] = {{KDB_COLTYPE_UINT, -1, key->m_Shortname, key->m_Depth},
                              {KDB_COLTYPE_STRING, -1, kOverrideColumn, 8u * uMaxSizeInBytes},
                              {18, -1, INVALIDREF, 0}};
    Table* table = nullptr;
    const KDbError error = db->CreateTable(int(kOverrideTable), columns, uint16_t(uMaxNb), &table);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not create String Override Table!");
    m_bStringOverridesEnabled = error == KDB_ERROR_NONE;
    return m_bStringOverridesEnabled ? kSuccess : kFail;
}

// Drops the table with all overrides in it. The flag is cleared first, so from then on lookups
// answer kNotFound whether or not the table could be destroyed. A missing table still gives
// success, because the wanted state is already reached.
int LocalizationInterface_c::DisableStringOverrides() {
    DBO_ASSERT(m_bStringOverridesEnabled, "StringOverrides not enabled.");
    m_bStringOverridesEnabled = false;
    m_MaxNbStringOverrides = 0;
    m_MaxStringOverrideSize = 0;
    Database* db = m_pDatabase == nullptr ? nullptr : m_pDatabase->m_pDatabase;
    const bool exists = db != nullptr && db->FindTable(kOverrideTable) != nullptr;
    DBO_ASSERT(exists, "String Override Table doesn't exist!");
    if (!exists) return kSuccess;
    [[maybe_unused]] const KDbError error = db->DestroyTable(int(kOverrideTable));
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not destroy String Override Table!");
    return kSuccess;
}

// Hashes the identifier and leaves the rest to the overload below, so an override added by name
// can be found by hash id and the other way round.
int LocalizationInterface_c::AddStringOverride(const char* aSrcString, const qv::core::String* pStringOverride) {
    DBO_ASSERT(m_bStringOverridesEnabled, "StringOverrides not enabled.");
    DBO_ASSERT(aSrcString != nullptr && pStringOverride != nullptr,
               "LocalizationInterface_c::AddStringOverride() must have valid strings passed in.");
    if (aSrcString == nullptr) return kFail;
    return AddStringOverride(DBoHashString(aSrcString), pStringOverride);
}

// Stores one override per key. It first compares the new text with what GetString() returns now
// and stops with kNoChange if they are equal, then updates the existing row or inserts a new one.
int LocalizationInterface_c::AddStringOverride(unsigned uHashId, const qv::core::String* pStringOverride) {
    DBO_ASSERT(m_bStringOverridesEnabled, "StringOverrides not enabled.");
    DBO_ASSERT(pStringOverride != nullptr, "LocalizationInterface_c::AddStringOverride() must have valid strings passed in.");
    uint32_t key = 0;
    // KeyOf() also proves that a string table is loaded. The commands below use KeyField() without
    // a null check and rely on this test having passed.
    if (!m_bStringOverridesEnabled || pStringOverride == nullptr || !KeyOf(uHashId, &key)) return kFail;
    const char* text = SetUTF8String(pStringOverride);
    // The override's column holds m_MaxStringOverrideSize bytes; a longer
    // text is refused by the engine rather than cut.
    qv::core::String current;
    // A text that is not found is acceptable here: an override may be added for an id that has no
    // row in the string table.
    [[maybe_unused]] const int read = GetString(&current, uHashId, LOCALIZATION_CASE_DEFAULT);
    DBO_ASSERT(read == kSuccess || read == kNotFound, "Could not read the current text.");
    // The namespace is needed: without it the name would resolve to the class's static member
    // CompareUTF8Strings(), which hides the free function.
    if (Kodb::CompareUTF8Strings(current.c_str(), text) == 0) return kNoChange;
    qv::core::String existing;
    // Only the success code matters; the text read here is thrown away. It decides between update
    // and insert, which keeps one row per key. A second row for the same key would make later
    // selects by that key ambiguous.
    const bool update = GetStringOverride(&existing, uHashId, LOCALIZATION_CASE_NONE) == kSuccess;
    bool ok;
    if (update) {
        ok = DBoRunCommand("use " DBO_N " update " DBO_N " set " DBO_N " = " DBO_S " where " DBO_N " = " DBO_I "\n",
                           {CommandArg::Number(DatabaseRef()), CommandArg::Number(kOverrideTable),
                            CommandArg::Number(kOverrideColumn), CommandArg::Text(text),
                            CommandArg::Number(KeyField()->m_Shortname), CommandArg::Number(key)},
                           false);
        DBO_ASSERT(ok, "Could not update string override.");
    } else {
        ok = DBoRunCommand("use " DBO_N " insert into " DBO_N " set " DBO_N " = " DBO_I " and " DBO_N " = " DBO_S "\n",
                           {CommandArg::Number(DatabaseRef()), CommandArg::Number(kOverrideTable),
                            CommandArg::Number(KeyField()->m_Shortname), CommandArg::Number(key),
                            CommandArg::Number(kOverrideColumn), CommandArg::Text(text)},
                           false);
        DBO_ASSERT(ok, "Could not insert string override.");
    }
    return ok ? kSuccess : kFail;
}

// Selects straight into the caller's buffer, with no temporary copy. The case mode is unnamed
// because it is not used: the text arrives as it was stored. The overloads for qv::core::String do
// apply it.
int LocalizationInterface_c::GetStringOverride(char* pDestString, const char* pSrcString, LOCALIZATION_CASES_e) {
    // With overrides off the answer is the same as for an id that has no override, and the
    // arguments are not even checked. A caller can therefore ask first and fall back on the string
    // table without knowing whether the feature is on.
    if (!m_bStringOverridesEnabled) return kNotFound;
    DBO_ASSERT(pDestString != nullptr && pSrcString != nullptr,
               "LocalizationInterface_c::GetStringOverride() must have valid strings passed in.");
    uint32_t key = 0;
    if (pDestString == nullptr || pSrcString == nullptr || !KeyOf(DBoHashString(pSrcString), &key)) return kFail;
    KDbReturn ret;
    // The caller vouches that the buffer holds the longest override.
    const bool ok =
        DBoRunCommand("use " DBO_N " select " DBO_N " into " DBO_S " from " DBO_N " where " DBO_N " = " DBO_I "\n",
                      {CommandArg::Number(DatabaseRef()), CommandArg::Number(kOverrideColumn),
                       CommandArg::Buffer(pDestString, m_MaxStringOverrideSize + 1),
                       CommandArg::Number(kOverrideTable), CommandArg::Number(KeyField()->m_Shortname),
                       CommandArg::Number(key)},
                      false, &ret);
    return Judge(ok, ret);
}

int LocalizationInterface_c::GetStringOverride(qv::core::String* pDstStringUTF8, const char* pSrcString,
                                               LOCALIZATION_CASES_e eCase) {
    if (!m_bStringOverridesEnabled) return kNotFound;
    DBO_ASSERT(pDstStringUTF8 != nullptr && pSrcString != nullptr,
               "LocalizationInterface_c::GetStringOverride() must have valid strings passed in.");
    if (pDstStringUTF8 == nullptr || pSrcString == nullptr) return kFail;
    return GetStringOverride(pDstStringUTF8, DBoHashString(pSrcString), eCase);
}

// Reads the override into a temporary buffer, then converts it to the destination string and
// applies the case mode. On any failure the destination is left as it was.
int LocalizationInterface_c::GetStringOverride(qv::core::String* pDstStringUTF8, unsigned uHashId,
                                               LOCALIZATION_CASES_e eCase) {
    if (!m_bStringOverridesEnabled) return kNotFound;
    DBO_ASSERT(pDstStringUTF8 != nullptr, "LocalizationInterface_c::GetStringOverride() must have valid strings passed in.");
    uint32_t key = 0;
    if (pDstStringUTF8 == nullptr || !KeyOf(uHashId, &key)) return kFail;
    // Sized for the longest text the column can hold plus a terminator, as the length of the
    // stored text is not known before the select.
    const unsigned size = m_MaxStringOverrideSize + 1;
    char* buffer = static_cast<char*>(
        DBoAlloc(size, "LocalizationInterface_c::GetStringOverride() Database temporary storage (char8_t*)."));
    DBO_ASSERT(buffer != nullptr, "LocalizationInterface_c::GetStringOverride() Not enough memory.");
    if (buffer == nullptr) return kFail;
    // Zeroing all bytes means that whatever the engine leaves unwritten, including the extra last
    // byte, ends the text.
    std::memset(buffer, 0, size);
    KDbReturn ret;
    const bool ok =
        DBoRunCommand("use " DBO_N " select " DBO_N " into " DBO_S " from " DBO_N " where " DBO_N " = " DBO_I "\n",
                      {CommandArg::Number(DatabaseRef()), CommandArg::Number(kOverrideColumn),
                       CommandArg::Buffer(buffer, size), CommandArg::Number(kOverrideTable),
                       CommandArg::Number(KeyField()->m_Shortname), CommandArg::Number(key)},
                      false, &ret);
    // Conversion and case mapping happen only here, at reading; the table keeps the text as it was
    // given to AddStringOverride(), so one stored override can serve every case mode.
    if (ok) {
        GetUTF8String(buffer, pDstStringUTF8);
        ApplyCase(pDstStringUTF8, eCase);
    }
    // Reached on success and on failure alike, so no return may be added between the allocation
    // and this line without freeing the buffer.
    DBoFree(buffer);
    return Judge(ok, ret);
}

int LocalizationInterface_c::RemoveStringOverride(const char* aSrcString) {
    DBO_ASSERT(aSrcString != nullptr, "LocalizationInterface_c::RemoveStringOverride() must have valid strings passed in.");
    if (aSrcString == nullptr) return kSuccess;
    return RemoveStringOverride(DBoHashString(aSrcString));
}

// Deletes the override's row and leaves the string table alone. The result is success in every
// case, even when overrides are off or the id has no key, so it does not tell whether a row was
// there.
int LocalizationInterface_c::RemoveStringOverride(unsigned uHashId) {
    DBO_ASSERT(m_bStringOverridesEnabled, "StringOverrides not enabled.");
    uint32_t key = 0;
    if (!m_bStringOverridesEnabled || !KeyOf(uHashId, &key)) return kSuccess;
    [[maybe_unused]] const bool ok =
        DBoRunCommand("use " DBO_N " delete from " DBO_N " where " DBO_N " = " DBO_I "\n",
                      {CommandArg::Number(DatabaseRef()), CommandArg::Number(kOverrideTable),
                       CommandArg::Number(KeyField()->m_Shortname), CommandArg::Number(key)},
                      true);
    DBO_ASSERT(ok, "Could not delete string override.");
    return kSuccess;
}

// Without a where clause the delete covers the whole table. The table itself, its limits and the
// flag remain, so new overrides can be added at once; DisableStringOverrides() is the call that
// gives the table up.
int LocalizationInterface_c::RemoveAllStringOverrides() {
    DBO_ASSERT(m_bStringOverridesEnabled, "StringOverrides not enabled.");
    if (!m_bStringOverridesEnabled) return kSuccess;
    [[maybe_unused]] const bool ok = DBoRunCommand(
        "use " DBO_N " delete from " DBO_N "\n", {CommandArg::Number(DatabaseRef()), CommandArg::Number(kOverrideTable)},
        true);
    DBO_ASSERT(ok, "Could not delete string override.");
    return kSuccess;
}

// Walks the table with a cursor in ascending key order and copies the key of each row to pOut. On
// entry *pNbMaxItems is the capacity, on return the number stored. If the array is too small, the
// result is the first part of the list and still counts as success.
int LocalizationInterface_c::EnumerateStringOverrideHashIds(unsigned* pOut, unsigned* pNbMaxItems) {
    DBO_ASSERT(m_bStringOverridesEnabled, "StringOverrides not enabled.");
    DBO_ASSERT(pOut != nullptr, "ppOutStringOverrideHashIds must not be NULL.");
    DBO_ASSERT(pNbMaxItems != nullptr, "uMaxItems must not be NULL.");
    if (!m_bStringOverridesEnabled || pOut == nullptr || pNbMaxItems == nullptr || KeyField() == nullptr) return kFail;
    const uint32_t keyColumn = KeyField()->m_Shortname;
    ExprCursor cursor;
    [[maybe_unused]] const bool opened = DBoRunCommand(
        "use " DBO_N " declare " DBO_C " cursor for select * from " DBO_N " order by " DBO_N " asc\n",
        {CommandArg::Number(DatabaseRef()), CommandArg::Cursor(&cursor), CommandArg::Number(kOverrideTable),
         CommandArg::Number(keyColumn)},
        true);
    DBO_ASSERT(opened, "Could not create string override cursor.");
    unsigned stored = 0;
    // Starts as the normal end state, so that a cursor that did not open skips the loop, passes
    // the check after it and yields zero items.
    KDbError last = KDB_ERROR_SEEKEOF;
    while (cursor.IsOpen()) {
        uint32_t key = 0;
        KDbReturn ret;
        // The argument list is a temporary that lives until the end of this full expression, so
        // the pointer from begin() stays valid during the call but must not be kept. The 3 is the
        // number of arguments and has to match the list.
        const KDbError error = Compiler::PerformQueryList(
            &ret, false, __FILE__, __LINE__, "fetch from " DBO_C " " DBO_N " into " DBO_I "\n",
            std::initializer_list<CommandArg>{CommandArg::Cursor(&cursor), CommandArg::Number(keyColumn),
                                              CommandArg::Buffer(&key, sizeof key)}
                .begin(),
            3);
        // A fetch can fail in two places: the call itself reports an error, or it succeeds and the
        // error is in ret. The call's own error takes precedence; reaching the end of the rows
        // also arrives here as an error and ends the loop.
        last = error != KDB_ERROR_NONE ? error : ret.mError;
        if (last != KDB_ERROR_NONE) break;
        // Checked after the fetch, so an array of exactly the right size is no overflow. With
        // capacity 2 and two rows, the third fetch finds the end and the loop stops above. With
        // three rows, the third fetch delivers a key, stored is already 2, and the key is dropped.
        if (stored >= *pNbMaxItems) {
            DBO_FAIL("uMaxItems is being exceeded.  Increase the size of array.");
            // The overflow was reported just above; this value keeps the check after the loop from
            // reporting it a second time.
            last = KDB_ERROR_SEEKEOF;
            break;
        }
        pOut[stored++] = key;
    }
    DBO_ASSERT(last == KDB_ERROR_SEEKEOF || last == KDB_ERROR_NOROWRESOLVE, "Did not reach end of cursor as expected.");
    // The cursor is still open after a normal end and after an overflow, and is closed here for
    // both.
    if (cursor.IsOpen()) cursor.Destroy();
    *pNbMaxItems = stored;
    return kSuccess;
}

unsigned LocalizationInterface_c::GetMaxNumberOfStringOverrides() const {
    DBO_ASSERT(m_bStringOverridesEnabled, "StringOverrides not enabled.");
    return m_MaxNbStringOverrides;
}

unsigned LocalizationInterface_c::GetMaxStringOverrideSizeInBytes() const {
    DBO_ASSERT(m_bStringOverridesEnabled, "StringOverrides not enabled.");
    return m_MaxStringOverrideSize;
}

// Asks the table for its current row count instead of keeping a counter, so adding and removing
// need no bookkeeping. Without a table the answer is 0.
unsigned LocalizationInterface_c::GetNumberOfStringOverrides() const {
    DBO_ASSERT(m_bStringOverridesEnabled, "StringOverrides not enabled.");
    Table* table = m_pDatabase == nullptr || m_pDatabase->m_pDatabase == nullptr
                       ? nullptr
                       : m_pDatabase->m_pDatabase->FindTable(kOverrideTable);
    DBO_ASSERT(table != nullptr, "String Override Table doesn't exist!");
    uint16_t rows = 0;
    if (table == nullptr) return 0;
    [[maybe_unused]] const KDbError error = table->GetNumRows(nullptr, &rows);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not find the number of rows in string override table.");
    return rows;
}

// Hit counts.

int LocalizationInterface_c::EnableMetricsTracking() {
    // Builds the "_mtr" table in three steps: create it with as many rows as the string table has
    // now, copy all keys over, set all counts to zero. Later increments only change rows that
    // exist, so every text needs its row from the start.
    DBO_ASSERT(!m_bMetricsTrackingEnabled, "Metrics Tracking already enabled.");
    Database* db = m_pDatabase == nullptr ? nullptr : m_pDatabase->m_pDatabase;
    const DBoField* key = KeyField();
    // The key test has to stand before the use of m_pLocalTable, which is dereferenced without a
    // null check of its own.
    if (db == nullptr || key == nullptr || m_pLocalTable->m_pTable == nullptr) return kFail;
    DBO_ASSERT(db->FindTable(kMetricsTable) == nullptr, "Metrics Tracking Table already exists!");
    uint16_t rows = 0;
    [[maybe_unused]] const KDbError counted = m_pLocalTable->m_pTable->GetNumRows(nullptr, &rows);
    DBO_ASSERT(counted == KDB_ERROR_NONE, "Could not find the number of rows in stringtable.");
    // The count column is 16 bits deep, matching the int16_t that the methods below read and write
    // with a size of 2.
    const ColDef columns[] = {{KDB_COLTYPE_UINT, -1, key->m_Shortname, key->m_Depth},
                              {KDB_COLTYPE_INT, -1, kHitColumn, 16},
                              {18, -1, INVALIDREF, 0}};
    Table* metrics = nullptr;
    [[maybe_unused]] const KDbError created = db->CreateTable(int(kMetricsTable), columns, rows, &metrics);
    DBO_ASSERT(created == KDB_ERROR_NONE && metrics != nullptr, "Could not create Metrics Tracking Table!");
    if (metrics == nullptr) return kFail;
    // Both lists carry no length and end with an invalid reference, so the last entry has to stay
    // in place. The one real join names the string table as the source.
    JoinExpr joins[2] = {{m_pLocalTable->m_Shortname, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ColLiteral literals[2] = {};
    // Only the key column is copied. The hit column has no source here, which is why the counts
    // are set explicitly afterwards.
    literals[0].mTableRef = m_pLocalTable->m_Shortname;
    literals[0].mColRef = key->m_Shortname;
    literals[1].mColRef = INVALIDREF;
    KDbReturn ret;
    [[maybe_unused]] const KDbError copied = KDbQryRowCopyTrig(db, joins, nullptr, literals, metrics, &ret);
    // No matching row just means that the string table is empty, which is a valid state: the
    // metrics table then stays empty too.
    DBO_ASSERT(copied == KDB_ERROR_NONE || copied == KDB_ERROR_NOROWRESOLVE,
               "Could not populate Metrics Tracking Table!");
    // Must come before the reset, which returns kFail and changes nothing while the flag is false.
    m_bMetricsTrackingEnabled = true;
    ResetAllStringsHitCount();
    return kSuccess;
}

// Discards the table and with it all counts; enabling again starts from zero. The two callbacks
// stay registered. As with overrides, the flag is cleared first and a missing table still gives
// success.
int LocalizationInterface_c::DisableMetricsTracking() {
    DBO_ASSERT(m_bMetricsTrackingEnabled, "Metrics Tracking is not enabled.");
    m_bMetricsTrackingEnabled = false;
    Database* db = m_pDatabase == nullptr ? nullptr : m_pDatabase->m_pDatabase;
    const bool exists = db != nullptr && db->FindTable(kMetricsTable) != nullptr;
    DBO_ASSERT(exists, "String Metrics Tracking doesn't exist!");
    if (!exists) return kSuccess;
    [[maybe_unused]] const KDbError error = db->DestroyTable(int(kMetricsTable));
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not destroy String Metrics Tracking!");
    return kSuccess;
}

int16_t LocalizationInterface_c::GetStringHitCount(const char* aSrcString) {
    DBO_ASSERT(m_bMetricsTrackingEnabled, "Metrics Tracking not enabled.");
    DBO_ASSERT(aSrcString != nullptr, "LocalizationInterface_c::GetStringHitCount() must have a valid string passed in.");
    if (aSrcString == nullptr) return 0;
    return GetStringHitCount(DBoHashString(aSrcString));
}

// Selects the hit column of the row whose key matches. Disabled tracking, an id without a key and
// a failed query all return 0, so the value alone does not show an error.
int16_t LocalizationInterface_c::GetStringHitCount(unsigned uHashId) {
    DBO_ASSERT(m_bMetricsTrackingEnabled, "Metrics Tracking is not enabled.");
    uint32_t key = 0;
    Database* db = m_pDatabase == nullptr ? nullptr : m_pDatabase->m_pDatabase;
    if (!m_bMetricsTrackingEnabled || db == nullptr || !KeyOf(uHashId, &key)) return 0;
    JoinExpr joins[2] = {{kMetricsTable, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode filter(kMetricsTable, KeyField()->m_Shortname, KDB_OP_EQ, key, KDB_COLTYPE_UINT);
    int16_t count = 0;
    // The last argument is the size of count in bytes and has to follow the column's 16 bits.
    const KDbError error =
        KDbQryGetSingleColumn(db, joins, &filter, KDbTableColRef(kMetricsTable, kHitColumn), &count, 2);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not get hitcount!");
    return error == KDB_ERROR_NONE ? count : 0;
}

// Overwrites the count of an existing row and inserts nothing; the rows come from
// EnableMetricsTracking(). Resetting and incrementing both end up here, but the callbacks are not
// called from this method.
int LocalizationInterface_c::SetStringHitCount(unsigned uHashId, int16_t count) {
    DBO_ASSERT(m_bMetricsTrackingEnabled, "Metrics Tracking is not enabled.");
    uint32_t key = 0;
    Database* db = m_pDatabase == nullptr ? nullptr : m_pDatabase->m_pDatabase;
    if (!m_bMetricsTrackingEnabled || db == nullptr || !KeyOf(uHashId, &key)) return kFail;
    JoinExpr joins[2] = {{kMetricsTable, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode filter(kMetricsTable, KeyField()->m_Shortname, KDB_OP_EQ, key, KDB_COLTYPE_UINT);
    KDbReturn ret;
    const KDbError error =
        KDbQrySetColumn(db, joins, &filter, KDbTableColRef(kMetricsTable, kHitColumn), &count, 2, &ret);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not set hitcount!");
    return error == KDB_ERROR_NONE ? kSuccess : kFail;
}

int LocalizationInterface_c::ResetStringHitCount(const char* aSrcString) {
    DBO_ASSERT(m_bMetricsTrackingEnabled, "Metrics Tracking not enabled.");
    DBO_ASSERT(aSrcString != nullptr, "LocalizationInterface_c::GetStringHitCount() must have a valid string passed in.");
    if (aSrcString == nullptr) return kFail;
    return SetStringHitCount(DBoHashString(aSrcString), 0);
}

int LocalizationInterface_c::ResetStringHitCount(unsigned uHashId) { return SetStringHitCount(uHashId, 0); }

// Sets every count to zero in a single query. EnableMetricsTracking() also uses it to give the
// fresh rows their first value.
int LocalizationInterface_c::ResetAllStringsHitCount() {
    DBO_ASSERT(m_bMetricsTrackingEnabled, "Metrics Tracking is not enabled.");
    Database* db = m_pDatabase == nullptr ? nullptr : m_pDatabase->m_pDatabase;
    if (!m_bMetricsTrackingEnabled || db == nullptr) return kFail;
    JoinExpr joins[2] = {{kMetricsTable, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    const int16_t zero = 0;
    KDbReturn ret;
    // The null filter selects all rows. In an empty table nothing matches, and the check below
    // accepts that as a normal outcome.
    [[maybe_unused]] const KDbError error = KDbQrySetColumn(db, joins, nullptr, KDbTableColRef(kMetricsTable, kHitColumn), &zero, 2, &ret);
    DBO_ASSERT(error == KDB_ERROR_NONE || error == KDB_ERROR_NOROWRESOLVE, "Could not set all hitcounts to 0!");
    return kSuccess;
}

// Reads the count, adds one, writes it back, and then notifies. These are separate queries, so two
// increments of the same text that overlap could lose a hit.
int LocalizationInterface_c::IncrementStringHitCount(unsigned uHashId) {
    if (!m_bMetricsTrackingEnabled) return kSuccess;
    // The addition is done unsigned so that it cannot overflow as a signed number. After 32767 the
    // value wraps: 32767 + 1 is 0x8000, which reads as -32768 in 16 bits, and counting goes on
    // upwards from there.
    const int16_t count = int16_t(uint16_t(GetStringHitCount(uHashId)) + 1u);
    [[maybe_unused]] const int set = SetStringHitCount(uHashId, count);
    DBO_ASSERT(set == kSuccess, "Could not set hit count.");
    // The first hit is recognised by the new count being 1, so it is reported again after a reset.
    // Both callbacks run after the write, so one that asks for the count gets the new value, and
    // the first-hit callback comes before the general one.
    if (count == 1 && m_pfnStringFirstHitCallback != nullptr) m_pfnStringFirstHitCallback(uHashId);
    if (m_pfnStringHitCallback != nullptr) m_pfnStringHitCallback(uHashId, count);
    return kSuccess;
}

// Can be called at any time, also before tracking is enabled; the callback is used from the next
// counted hit on. It is a plain function pointer without a context argument, so the receiver has
// to find its own state.
int LocalizationInterface_c::SetStringHitCallback(StringHitCallback callback) {
    m_pfnStringHitCallback = callback;
    return kSuccess;
}

// Independent of the general callback: with both set, the first hit of a text triggers both.
int LocalizationInterface_c::SetStringFirstHitCallback(StringFirstHitCallback callback) {
    m_pfnStringFirstHitCallback = callback;
    return kSuccess;
}

}  // namespace Vy::Kodb
