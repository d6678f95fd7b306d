// The XML description of a database: its name and short names, tables and
// fields with their limits, indices, save groups and deprecated fields.
//
// The text is outside data, written in the format's own tag dialect (see
// dbo_description_scan.h): values in double quotes or bare, tags on one
// line, each element in its one form (kForms), and the lists of tables and
// of deprecated fields without closing tags of their own (a closing tag is
// named by the keyword its word begins with, so "</tables>" is a "table"
// closing tag, which closes nothing after the last table). It is read into
// work arrays of fixed size; an element, attribute or value form that is
// not listed below is a parse error, reported as minus the line on which
// its tag began. What was read before the error stays in the database, so
// that its owned arrays are freed with it. A text larger than its buffer is
// refused before anything is read from it.
//
// Values: integers are decimal (digits, "-", ".") or "#" and lower-case
// hexadecimal digits; names use the characters "-" to "Z" and "_" to "z";
// save-group lists add ",". Short names are four characters, the first in
// the least significant byte. Flags are set by "True".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kodb/engine/io/ext_io_callback.h"
#include "kodb/objects/dbo_description_scan.h"
#include "kodb/objects/dbo_field_types.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_save_group.h"
#include "kodb/objects/dbo_table.h"

namespace Vy::Kodb {

namespace {

// ResolveKodbTblIdx stores table indices in eight bits with 255 as the mark for "none", so 255
// tables, numbered 0 to 254, are the most that fit.
constexpr unsigned kMaxTables = 255;
// CloseTable stores the number of fields as uint8_t, so this limit cannot grow without widening
// that member.
constexpr unsigned kMaxFields = 255;
constexpr unsigned kMaxIndices = 255;
constexpr unsigned kMaxDeprecatedFields = 20;
// The longest attribute value, without its terminating zero. Start enforces it, and the name
// buffer for save groups relies on it.
constexpr size_t kMaxToken = 127;
// Another version raises an assertion, but the description is still read.
constexpr int kDescriptionVersion = 6;

// Both ranges include their ends. An empty text fails, so the value checks built on this refuse
// empty attributes as well.
bool InRanges(const char* text, char low1, char high1, char low2, char high2) {
    if (*text == 0) return false;
    for (const char* p = text; *p != 0; ++p) {
        const char c = *p;
        if (!((c >= low1 && c <= high1) || (c >= low2 && c <= high2))) return false;
    }
    return true;
}

bool IsName(const char* text) { return InRanges(text, '-', 'Z', '_', 'z'); }
// The comma is the character just before "-", so moving the lower bound by one admits the comma
// and nothing else.
bool IsList(const char* text) { return InRanges(text, ',', 'Z', '_', 'z'); }

// Accepts "#ff" as 255 and refuses "#FF", since upper-case digits lie outside the ranges. On
// failure *out keeps its value.
bool ParseInt(const char* text, int32_t* out) {
    if (text[0] == '#') {
        if (!InRanges(text + 1, '0', '9', 'a', 'f')) return false;
        *out = int32_t(std::strtoul(text + 1, nullptr, 16));
        return true;
    }
    // This checks the characters and not their order, so "12.7" passes and gives 12, and a lone
    // "-" gives 0.
    if (!InRanges(text, '0', '9', '-', '.')) return false;
    // The decimal number at the start, up to the first other character.
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    int64_t value = 0;
    // The mask keeps the low 32 bits at each step, so a long row of digits cannot overflow the
    // 64-bit value: 4294967297 ends as 1.
    for (; *p >= '0' && *p <= '9'; ++p) value = (value * 10 + (*p - '0')) & 0xFFFFFFFF;
    *out = int32_t(uint32_t(negative ? -value : value));
    return true;
}

// "ABCD" becomes 0x44434241. With assertions off a shorter text leaves the upper bytes zero, so
// "AB" becomes 0x4241, and characters after the fourth are ignored.
bool ParseShortname(const char* text, uint32_t* out) {
    if (!IsName(text)) return false;
    DBO_ASSERT(std::strlen(text) == 4, "StringLength(pString) == 4");
    uint32_t value = 0;
    for (int i = 0; i < 4 && text[i] != 0; ++i) value |= uint32_t(uint8_t(text[i])) << (8 * i);
    *out = value;
    return true;
}

// The comparison is exact: "true" or "1" leaves the flag clear, and the callers do not treat that
// as an error.
bool ParseFlag(const char* text) { return std::strcmp(text, "True") == 0; }

// The type is looked up by the hash of its name. When the lookup gives 0, *out is left alone and
// the call still succeeds; just a text that is not a name is a parse error.
bool ParseType(const char* text, uint32_t* out) {
    if (!IsName(text)) return false;
    const int type = FindFieldTypeByHash(DBoHashString(text));
    if (type != 0) *out = uint32_t(type);
    return true;
}

// Cuts a name that is too long for the buffer. Identities are hashed from the full value, so a cut
// name does not change them.
void CopyName(char* to, const char* from) { std::snprintf(to, DBO_NAME_LENGTH, "%s", from); }

// Turns scanner events into database entries. AllocateWork, Parse and Commit run in this order; in
// between, ScanDescription calls Open and Close, Start hands each attribute to the parser of its
// element, and the entries grow in the work arrays. The pointers to the current table, field,
// index and so on lead into these arrays and are null when nothing is open.
class DescriptionReader final : public DescriptionEvents {
  public:
    DescriptionReader(DBoManager_c* manager, DBoDatabase* database) : mManager(manager), mDb(database) {}
    ~DescriptionReader() { FreeWork(); }

    // Empties the database into the work arrays. After it returns true, Commit has to run, even
    // after a parse error, or the tables the database held before are lost.
    bool AllocateWork();
    // Parses the text; 1, or minus the line of the first error.
    int Parse(const char* text, unsigned length);
    void Commit();

  private:
    bool Open(const char* element, const char* const* attributes, bool selfClosing) override;
    bool Close(const char* element) override;
    void Start(const char* element, const char* const* attributes);
    void End(const char* element);
    void Fail() { mFailed = true; }

    bool Database(const char* key, const char* value);
    bool Parameter(const char* key, const char* value);
    bool TableAttribute(const char* key, const char* value, bool first);
    bool FieldAttribute(const char* key, const char* value, bool first);
    bool IndexAttribute(const char* key, const char* value, bool first);
    bool IndexFieldAttribute(const char* key, const char* value, bool first);
    bool DeprecatedAttribute(const char* key, const char* value, bool first);
    void CloseTable();
    void CloseIndex();
    void FreePendingFields();

    void FreeWork();

    DBoManager_c* mManager;
    DBoDatabase* mDb;
    // Stays set once raised. Start and End then do nothing, and Open reports the failure to the
    // scanner.
    bool mFailed = false;

    DBoTable* mTables = nullptr;
    unsigned mNbTables = 0;
    DBoTable* mTable = nullptr;  // open table, or null
    // One set of fields serves each table in turn: CloseTable copies the fields out and empties
    // the set for the next table.
    DBoField* mFields = nullptr;
    unsigned mNbFields = 0;
    DBoField* mField = nullptr;
    DBoIndex_s* mIndices = nullptr;
    unsigned mNbIndices = 0;
    DBoIndex_s* mIndex = nullptr;
    // Collects the fields of the open index until CloseIndex knows their number and allocates a
    // block of that size.
    DBoIndexField_s mIndexFields[DBoIndex_s::kMaxFields] = {};
    unsigned mNbIndexFields = 0;
    DBoIndexField_s* mIndexField = nullptr;
    DBoDeprecatedField* mDeprecated = nullptr;
    unsigned mNbDeprecated = 0;
    DBoDeprecatedField* mDeprecatedField = nullptr;
};

// Allocates the arrays first and touches the database after that, so a failed allocation leaves
// the database as it was; the destructor then frees whatever was obtained.
bool DescriptionReader::AllocateWork() {
    mTables = DBoNewArray<DBoTable>(kMaxTables, "DBoManager_c::XML Parser work tables.");
    mFields = DBoNewArray<DBoField>(kMaxFields, "DBoManager_c::XML Parser work fields.");
    mIndices = static_cast<DBoIndex_s*>(DBoAlloc(sizeof(DBoIndex_s) * kMaxIndices, "DBoManager_c::XML Parser work indices."));
    mDeprecated = DBoNewArray<DBoDeprecatedField>(kMaxDeprecatedFields, "DBoManager_c::XML Parser work deprecated fields.");
    const bool ok = mTables != nullptr && mFields != nullptr && mIndices != nullptr && mDeprecated != nullptr;
    DBO_ASSERT(ok, "DBoManager_c::ImportXMLFile() Could not allocate the work arrays.");
    if (!ok) return false;
    // A description adds to what the database holds already.
    for (unsigned i = 0; i < mDb->m_NbTables && i < kMaxTables; ++i) mTables[mNbTables++] = mDb->m_pTables[i];
    for (unsigned i = 0; i < mDb->m_NbIndices && i < kMaxIndices; ++i) mIndices[mNbIndices++] = mDb->m_pIndices[i];
    for (unsigned i = 0; i < mDb->m_NbDeprecatedFields && i < kMaxDeprecatedFields; ++i)
        mDeprecated[mNbDeprecated++] = mDb->m_pDeprecatedFields[i];
    // The held entries have been copied, so from here until Commit they live in the work arrays
    // alone.
    DBoDeleteArray(mDb->m_pTables);
    DBoFree(mDb->m_pIndices);
    DBoDeleteArray(mDb->m_pDeprecatedFields);
    mDb->m_pTables = nullptr;
    mDb->m_pIndices = nullptr;
    mDb->m_pDeprecatedFields = nullptr;
    mDb->m_NbTables = mDb->m_NbIndices = mDb->m_NbDeprecatedFields = 0;
    // The groups point at tables in the array just deleted. The groups themselves stay, and Commit
    // links them to the new array.
    for (unsigned i = 0; i < mDb->m_NbSaveGroups; ++i) mDb->m_pSaveGroups[i].ClearTablePointers();
    return true;
}

void DescriptionReader::FreeWork() {
    // Comes first because it still reads mFields.
    FreePendingFields();
    DBoDeleteArray(mTables);
    DBoDeleteArray(mFields);
    DBoFree(mIndices);
    DBoDeleteArray(mDeprecated);
    mTables = nullptr;
    mFields = nullptr;
    mIndices = nullptr;
    mDeprecated = nullptr;
}

// Frees the parent names of fields that no table has taken over. CloseTable blanks the fields it
// hands on, so their names are not freed here a second time.
void DescriptionReader::FreePendingFields() {
    for (unsigned i = 0; i < mNbFields; ++i) {
        DBoFree(mFields[i].m_pFKParentTableName);
        mFields[i] = DBoField();
    }
    mNbFields = 0;
    mField = nullptr;
}

int DescriptionReader::Parse(const char* text, unsigned length) {
    if (length == 0) return -1;  // an empty description describes nothing
    const int result = ScanDescription(text, length, this);
    // Negative scanner results pass through unchanged; a success of another value is replaced by
    // the one success code that the callers know.
    return result < 0 ? result : -DBOERROR_SUCCESS;
}

// How each element is written: with content and a closing tag, or ended
// by "/>" in its own tag ("indices" either way).
struct ElementForm {
    const char* name;
    bool container;
    bool selfClosing;
};
constexpr ElementForm kForms[] = {
    {"database", true, false},   {"parameters", true, false},      {"parameter", false, true},
    {"tables", true, false},     {"table", true, false},           {"fields", true, false},
    {"field", false, true},      {"indices", true, true},          {"index", true, false},
    {"indexfields", true, false}, {"indexfield", false, true},     {"deprecatedfields", true, false},
    {"deprecatedfield", false, true},
};

// The format's keywords in the order its reader tries them: a closing tag
// is named by the first keyword its word begins with, and what follows the
// keyword up to ">" is skipped.
constexpr const char* kKeywords[] = {
    "database", "name",     "short",      "write",   "depth",         "max",     "memory",          "parameter",
    "key",      "table",    "insert",     "delete",  "update",        "field",   "type",            "null",
    "range",    "high",     "low",        "fkparenttable", "version", "savegroups", "indices",      "indexfield",
    "index",    "sortdirection", "deprecatedfield", "reason", "defaultvalueint", "difflistproperty",
};

// The loop refuses an element written in the wrong form, such as a "field" with a closing tag of
// its own. A name that is not in the table passes the loop and is refused by Start.
bool DescriptionReader::Open(const char* element, const char* const* attributes, bool selfClosing) {
    for (const ElementForm& form : kForms) {
        if (std::strcmp(element, form.name) != 0) continue;
        if (!(selfClosing ? form.selfClosing : form.container)) return false;
        break;
    }
    Start(element, attributes);
    // No closing tag will follow a self-closing element, so it is ended at once.
    if (!mFailed && selfClosing) End(element);
    return !mFailed;
}

// Closing tags: "table" and "index" end their object (closing nothing when
// none is open, as the "table" of a "</tables>" does after its last table),
// the lists of fields and index fields end the current one, the parameter
// list, "database" and "indices" close nothing. The lists of tables and of
// deprecated fields have no closing tag of their own.
bool DescriptionReader::Close(const char* element) {
    const char* keyword = nullptr;
    // The first match wins, so the order of the keywords matters: "indexfield" stands before
    // "index", otherwise the closing tag of "indexfields" would end the index itself.
    for (const char* candidate : kKeywords) {
        if (std::strncmp(element, candidate, std::strlen(candidate)) != 0) continue;
        keyword = candidate;
        break;
    }
    if (keyword == nullptr) return false;
    const char* rest = element + std::strlen(keyword);
    if (std::strcmp(keyword, "database") == 0 || std::strcmp(keyword, "indices") == 0) return true;
    if (std::strcmp(keyword, "table") == 0) {
        // A closing "tables" tag arrives here as well, because "table" is its prefix. After the
        // last table none is open and nothing happens.
        if (mTable != nullptr) CloseTable();
        return !mFailed;
    }
    if (std::strcmp(keyword, "index") == 0) {
        if (mIndex != nullptr) CloseIndex();
        return !mFailed;
    }
    // What follows the keyword tells a list from a single element: "fields" leaves "s" and ends
    // the list, while a closing "field" tag leaves nothing and is refused below.
    const bool list = rest[0] == 's';
    if (std::strcmp(keyword, "parameter") == 0) return list;
    if (std::strcmp(keyword, "field") == 0 && list) {
        mField = nullptr;
        return true;
    }
    if (std::strcmp(keyword, "indexfield") == 0 && list) {
        mIndexField = nullptr;
        return true;
    }
    return false;
}

// Chooses the handler for the element, then feeds it the attributes in their written order. An
// element that creates an entry uses parser, which is told which attribute is the first;
// "database" and "parameter" write straight into the database and use plain.
void DescriptionReader::Start(const char* element, const char* const* attributes) {
    if (mFailed) return;
    using AttributeParser = bool (DescriptionReader::*)(const char*, const char*, bool);
    AttributeParser parser = nullptr;
    bool (DescriptionReader::*plain)(const char*, const char*) = nullptr;
    if (std::strcmp(element, "database") == 0) {
        plain = &DescriptionReader::Database;
    } else if (std::strcmp(element, "parameter") == 0) {
        // One amount per parameter element.
        if (attributes[0] == nullptr || attributes[2] != nullptr) {
            Fail();
            return;
        }
        plain = &DescriptionReader::Parameter;
    } else if (std::strcmp(element, "table") == 0) {
        parser = &DescriptionReader::TableAttribute;
    } else if (std::strcmp(element, "field") == 0) {
        parser = &DescriptionReader::FieldAttribute;
    } else if (std::strcmp(element, "index") == 0) {
        parser = &DescriptionReader::IndexAttribute;
    } else if (std::strcmp(element, "indexfield") == 0) {
        parser = &DescriptionReader::IndexFieldAttribute;
    } else if (std::strcmp(element, "deprecatedfield") == 0) {
        parser = &DescriptionReader::DeprecatedAttribute;
    } else if (std::strcmp(element, "parameters") == 0 || std::strcmp(element, "tables") == 0 ||
               std::strcmp(element, "fields") == 0 || std::strcmp(element, "indices") == 0 ||
               std::strcmp(element, "indexfields") == 0 || std::strcmp(element, "deprecatedfields") == 0) {
        // These elements just group others and take no attributes.
        if (attributes[0] != nullptr) Fail();
        return;
    } else {
        Fail();
        return;
    }
    // An element that starts an object needs its first attribute first.
    if (parser != nullptr && attributes[0] == nullptr) {
        Fail();
        return;
    }
    // The first attribute creates the entry and sets the current pointer that later attributes
    // use. Stopping at the first failure is therefore needed: after a refused "name" there may be
    // no current table to write to.
    for (int i = 0; attributes[i] != nullptr && !mFailed; i += 2) {
        const char* key = attributes[i];
        const char* value = attributes[i + 1];
        // Checked before the handlers run, because the save-group code copies parts of the value
        // into a buffer of kMaxToken + 1 bytes.
        if (std::strlen(value) > kMaxToken) {
            Fail();
            return;
        }
        const bool ok = parser != nullptr ? (this->*parser)(key, value, i == 0) : (this->*plain)(key, value);
        if (!ok) Fail();
    }
}

// Of the database name just the hash is kept. "writename" is checked for its characters and then
// dropped.
bool DescriptionReader::Database(const char* key, const char* value) {
    if (std::strcmp(key, "name") == 0) {
        if (!IsName(value)) return false;
        mDb->m_HashID = DBoHashString(value);
        return true;
    }
    if (std::strcmp(key, "shortname") == 0) return ParseShortname(value, &mDb->m_Shortname);
    if (std::strcmp(key, "version") == 0) {
        if (!ParseInt(value, &mDb->m_Version)) return false;
        DBO_ASSERT(mDb->m_Version == kDescriptionVersion, "Expected version: %d Received version: %d\n",
                   kDescriptionVersion, mDb->m_Version);
        return true;
    }
    if (std::strcmp(key, "writename") == 0) return IsName(value);
    if (std::strcmp(key, "writeshortname") == 0) return ParseShortname(value, &mDb->m_DeltaShortname);
    return false;
}

bool DescriptionReader::Parameter(const char* key, const char* value) {
    int32_t amount = 0;
    if (!ParseInt(value, &amount)) return false;
    // A total past 32 bits is a damaged description, not a budget.
    int32_t* total = std::strcmp(key, "maxmemory") == 0        ? &mDb->m_MemoryTotal
                     : std::strcmp(key, "writemaxmemory") == 0 ? &mDb->m_WriteMemoryTotal
                                                               : nullptr;
    // Amounts of several parameters add up: 100 and then 50 for "maxmemory" make 150. The builtin
    // returns true on overflow, which turns into a parse error here, as does an unknown key.
    return total != nullptr && !__builtin_add_overflow(*total, amount, total);
}

// "name" has to come first, as it claims the next work slot and opens the table. The remaining
// attributes may follow in any order and fill the open table.
bool DescriptionReader::TableAttribute(const char* key, const char* value, bool first) {
    if (first) {
        if (std::strcmp(key, "name") != 0 || !IsName(value)) return false;
        if (mTable != nullptr) return false;  // tables do not nest
        DBO_ASSERT(mNbTables < kMaxTables, "pDatabase->m_NbTables < 255");
        if (mNbTables >= kMaxTables) return false;
        DBoTable& table = mTables[mNbTables++];
        table = DBoTable();
        table.m_HashID = DBoHashString(value);
        CopyName(table.m_Name, value);
        table.m_pDerivedFields = DBoNewArray<DBoDerivedField>(DBO_MAX_DERIVED_FIELDS, "Space for derived fields.");
        table.m_TableState = TABLESTATE_NOTLOADED;
        // 1 means that difference lists are on for the table, 2 that they are off; a table without
        // the attribute stays off.
        table.m_DiffListProperty = 2;
        // The position counts from 0, and mNbTables has already moved on. Tables taken over from
        // the database come first, so with two of them the first new table gets 2.
        table.m_DescriptionOrder = mNbTables - 1;
        mTable = &table;
        // Drops leftovers, so that the new table starts with an empty field set.
        FreePendingFields();
        return true;
    }
    DBoTable& table = *mTable;
    int32_t number = 0;
    if (std::strcmp(key, "shortname") == 0) return ParseShortname(value, &table.m_Shortname);
    // The comma operator stores the amount and returns true. A value that ParseInt refuses matches
    // none of the later tests and ends at the final return false. Amounts range from 0 to 65535,
    // as the member has sixteen bits.
    if (std::strcmp(key, "maxinsert") == 0 && ParseInt(value, &number)) return table.m_MaxInserts = uint16_t(number), true;
    if (std::strcmp(key, "maxupdate") == 0 && ParseInt(value, &number)) return table.m_MaxUpdates = uint16_t(number), true;
    if (std::strcmp(key, "maxdelete") == 0 && ParseInt(value, &number)) return table.m_MaxDeletes = uint16_t(number), true;
    if (std::strcmp(key, "insertshortname") == 0) {
        // Naming an insert delta table is what marks the table as open to inserts;
        // "deleteshortname" does the same for deletes. "updateshortname" sets no such property
        // here, since updating is marked on single fields.
        table.m_Properties |= DBOTABLEPROPERTY_INSERT;
        return ParseShortname(value, &table.m_InsertDeltaShortname);
    }
    if (std::strcmp(key, "updateshortname") == 0) return ParseShortname(value, &table.m_UpdateDeltaShortname);
    if (std::strcmp(key, "deleteshortname") == 0) {
        table.m_Properties |= DBOTABLEPROPERTY_DELETE;
        return ParseShortname(value, &table.m_DeleteDeltaShortname);
    }
    if (std::strcmp(key, "savegroups") == 0) {
        if (!IsList(value)) return false;
        const char* part = value;
        // Cuts the list at its commas: "A,B" handles "A", then "B", and the part without a comma
        // behind it ends the loop.
        for (;;) {
            const char* comma = std::strchr(part, ',');
            char name[kMaxToken + 1];
            const size_t length = comma != nullptr ? size_t(comma - part) : std::strlen(part);
            std::memcpy(name, part, length);
            name[length] = 0;
            const unsigned hash = DBoHashString(name);
            // A group comes into being when a table first names it. It is fetched again
            // afterwards, because AddSaveGroup returns a status and may have moved the array.
            if (mDb->GetSaveGroup(hash) == nullptr) mDb->AddSaveGroup(int(hash));
            DBoSaveGroup* group = mDb->GetSaveGroup(hash);
            // The search keeps a table from entering a group twice, as with "A,A". The address
            // stored is that of the work slot, which Commit replaces.
            if (group != nullptr && group->FindTableIndex(&table) < 0) group->AddTable(&table);
            if (comma == nullptr) break;
            part = comma + 1;
        }
        return true;
    }
    if (std::strcmp(key, "difflistproperty") == 0) {
        if (!IsName(value)) return false;
        const bool enabled = std::strcmp(value, "ENABLED") == 0;
        DBO_ASSERT(enabled || std::strcmp(value, "DISABLED") == 0,
                   "difflistproperty must be either ENABLED or DISABLED.");
        // ENABLED takes effect just when the database was loaded with difference lists; otherwise
        // the table gets 2, the same as DISABLED.
        table.m_DiffListProperty = enabled && mDb->IsDiffListEnabled() ? 1 : 2;
        return true;
    }
    return false;
}

bool DescriptionReader::FieldAttribute(const char* key, const char* value, bool first) {
    if (first) {
        // A field needs an open table, so one that stands outside a "table" element is a parse
        // error.
        if (std::strcmp(key, "name") != 0 || !IsName(value) || mTable == nullptr) return false;
        DBO_ASSERT(mNbFields < kMaxFields, "pTable->m_NbFields < 255");
        if (mNbFields >= kMaxFields) return false;
        DBoField& field = mFields[mNbFields++];
        field = DBoField();
        field.m_HashID = DBoHashString(value);
        CopyName(field.m_Name, value);
        mField = &field;
        return true;
    }
    DBoField& field = *mField;
    int32_t number = 0;
    if (std::strcmp(key, "shortname") == 0) return ParseShortname(value, &field.m_Shortname);
    // The type is assigned to the whole property word, while "null", "key" and "update" add their
    // bits to it. In a description the type therefore has to come before those three.
    if (std::strcmp(key, "type") == 0) return ParseType(value, &field.m_Properties);
    if (std::strcmp(key, "null") == 0 && IsName(value)) {
        // A value other than "True" is accepted and leaves the bit clear.
        if (ParseFlag(value)) field.m_Properties |= DBOFIELDPROPERTY_NULL;
        return true;
    }
    if (std::strcmp(key, "key") == 0 && IsName(value)) {
        if (ParseFlag(value)) field.m_Properties |= DBOFIELDPROPERTY_PRIMARYKEY;
        return true;
    }
    if (std::strcmp(key, "update") == 0 && IsName(value)) {
        if (ParseFlag(value)) field.m_Properties |= DBOFIELDPROPERTY_UPDATE;
        return true;
    }
    if (std::strcmp(key, "rangelow") == 0 && ParseInt(value, &number)) return field.m_RangeLow = number, true;
    if (std::strcmp(key, "rangehigh") == 0 && ParseInt(value, &number)) return field.m_RangeHigh = number, true;
    if (std::strcmp(key, "depth") == 0 && ParseInt(value, &number)) {
        DBO_ASSERT(number >= 0, "ParseXMLUnsignedInt() Parsed out a signed int32_t.");
        field.m_Depth = uint16_t(number);
        return true;
    }
    if (std::strcmp(key, "fkparenttable") == 0 && IsName(value)) {
        // The block is allocated once, so a repeated attribute overwrites the name instead of
        // losing the first block. If the allocation fails, reading goes on without a parent name.
        if (field.m_pFKParentTableName == nullptr)
            field.m_pFKParentTableName = static_cast<char*>(
                DBoAlloc(DBO_NAME_LENGTH, "DBoManager_c::XML Parser() Allocate memory for fkparenttablename."));
        if (field.m_pFKParentTableName != nullptr) CopyName(field.m_pFKParentTableName, value);
        return true;
    }
    return false;
}

// An index is opened by its short name, not by a "name", and it cannot nest in another index.
bool DescriptionReader::IndexAttribute(const char* key, const char* value, bool first) {
    if (first) {
        if (std::strcmp(key, "shortname") != 0 || mIndex != nullptr) return false;
        DBO_ASSERT(mNbIndices < kMaxIndices, "pDatabase->m_NbIndices < 255");
        if (mNbIndices >= kMaxIndices) return false;
        DBoIndex_s& index = mIndices[mNbIndices];
        // The slot is raw memory from DBoAlloc, so each member is set before use. The null pointer
        // and the zero count stay as they are for an index without fields.
        index = DBoIndex_s{0, 0, nullptr, 0};
        if (!ParseShortname(value, &index.m_Shortname)) return false;
        // The slot counts after its short name has been read, so a refused one leaves no
        // half-filled index behind.
        ++mNbIndices;
        mIndex = &index;
        mNbIndexFields = 0;
        mIndexField = nullptr;
        return true;
    }
    if (std::strcmp(key, "tableshortname") == 0) return ParseShortname(value, &mIndex->m_TableShortname);
    return false;
}

// Follows the same pattern as IndexAttribute, one level down, and fills the array inside the
// reader. An index field needs an open index, and one past DBoIndex_s::kMaxFields is a parse
// error.
bool DescriptionReader::IndexFieldAttribute(const char* key, const char* value, bool first) {
    if (first) {
        if (std::strcmp(key, "shortname") != 0 || mIndex == nullptr) return false;
        DBO_ASSERT(mNbIndexFields < DBoIndex_s::kMaxFields, "pIndex->m_NbIndexFields < 4");
        if (mNbIndexFields >= DBoIndex_s::kMaxFields) return false;
        DBoIndexField_s& field = mIndexFields[mNbIndexFields];
        field = DBoIndexField_s{0, 0};
        if (!ParseShortname(value, &field.m_Shortname)) return false;
        ++mNbIndexFields;
        mIndexField = &field;
        return true;
    }
    if (std::strcmp(key, "sortdirection") == 0) return ParseInt(value, &mIndexField->m_SortDirection);
    return false;
}

// An entry names its table by text and identity and is not bound to an open table. The link is
// made later, when PostLoadEvent looks the table up.
bool DescriptionReader::DeprecatedAttribute(const char* key, const char* value, bool first) {
    if (first) {
        if (std::strcmp(key, "tablename") != 0 || !IsName(value)) return false;
        DBO_ASSERT(mNbDeprecated < kMaxDeprecatedFields, "Too many deprecated fields.");
        // Entries taken over from the database count too: with 15 held already, the sixth new one
        // is refused.
        if (mNbDeprecated >= kMaxDeprecatedFields) return false;
        DBoDeprecatedField& entry = mDeprecated[mNbDeprecated++];
        entry = DBoDeprecatedField();
        entry.m_pDeprecatedReason =
            static_cast<char*>(DBoAlloc(DBoDeprecatedField::kReasonSize, "Memory to deprecated reason."));
        // An entry without a "reason" then still has a valid, empty string.
        if (entry.m_pDeprecatedReason != nullptr) entry.m_pDeprecatedReason[0] = 0;
        CopyName(entry.m_TableName, value);
        entry.m_TableHashID = DBoHashString(value);
        mDeprecatedField = &entry;
        return true;
    }
    DBoDeprecatedField& entry = *mDeprecatedField;
    if (std::strcmp(key, "fieldname") == 0 && IsName(value)) {
        CopyName(entry.m_FieldName, value);
        entry.m_FieldHashID = DBoHashString(value);
        return true;
    }
    if (std::strcmp(key, "type") == 0) {
        uint32_t type = 0;
        if (!ParseType(value, &type)) return false;
        entry.m_Type |= type;
        return true;
    }
    // The reason is held to the characters of a name, so one that contains a space is a parse
    // error.
    if (std::strcmp(key, "reason") == 0 && IsName(value)) {
        if (entry.m_pDeprecatedReason != nullptr)
            std::snprintf(entry.m_pDeprecatedReason, DBoDeprecatedField::kReasonSize, "%s", value);
        return true;
    }
    if (std::strcmp(key, "defaultvalueint") == 0) return ParseInt(value, &entry.m_DefaultValue);
    return false;
}

// Open calls this for elements that end in their own tag. Clearing the current pointer marks the
// entry as finished; the entry itself stays in its work array.
void DescriptionReader::End(const char* element) {
    if (mFailed) return;
    if (std::strcmp(element, "table") == 0) {
        CloseTable();
    } else if (std::strcmp(element, "index") == 0) {
        CloseIndex();
    } else if (std::strcmp(element, "field") == 0) {
        mField = nullptr;
    } else if (std::strcmp(element, "indexfield") == 0) {
        mIndexField = nullptr;
    } else if (std::strcmp(element, "deprecatedfield") == 0) {
        mDeprecatedField = nullptr;
    }
}

// Moves the collected fields into an array of just the needed size and gives it to the open table.
// If that array cannot be allocated, the table is kept without fields.
void DescriptionReader::CloseTable() {
    if (mTable == nullptr) {
        Fail();
        return;
    }
    if (mNbFields > 0) {
        DBoField* fields = DBoNewArray<DBoField>(mNbFields, "DBoManager_c::Allocating memory for fields.");
        if (fields != nullptr) {
            for (unsigned i = 0; i < mNbFields; ++i) {
                fields[i] = mFields[i];
                // The copy now owns the parent name. Without blanking the slot, FreePendingFields
                // below would free a name that the table still uses.
                mFields[i] = DBoField();
            }
            mTable->m_pFields = fields;
            mTable->m_NbFields = uint8_t(mNbFields);
        }
    }
    FreePendingFields();
    // With no table open, the next "table" element is accepted and a stray "field" is refused.
    mTable = nullptr;
}

// Gives the open index a block of its own for the collected fields. An index without fields, or
// one whose block cannot be allocated, keeps a null pointer and a count of 0.
void DescriptionReader::CloseIndex() {
    if (mIndex == nullptr) {
        Fail();
        return;
    }
    if (mNbIndexFields > 0) {
        mIndex->m_pIndexFields = static_cast<DBoIndexField_s*>(DBoAlloc(
            sizeof(DBoIndexField_s) * mNbIndexFields, "DBoManager_c::XML Parser Allocating memory for index fields."));
        if (mIndex->m_pIndexFields != nullptr) {
            std::memcpy(mIndex->m_pIndexFields, mIndexFields, sizeof(DBoIndexField_s) * mNbIndexFields);
            mIndex->m_NbIndexFields = mNbIndexFields;
        }
    }
    mIndex = nullptr;
    mIndexField = nullptr;
    mNbIndexFields = 0;
}

// Moves the work arrays into the database: tables sorted by identity
// (stable), parents set, save groups linked again by identity.
void DescriptionReader::Commit() {
    // The table itself stays in the list with what its attributes set. An index left open likewise
    // stays, with no fields.
    if (mTable != nullptr) {
        // A table left open by an error keeps no fields.
        FreePendingFields();
        mTable = nullptr;
    }
    if (mNbTables > 0) {
        DBoTable* tables = DBoNewArray<DBoTable>(mNbTables, "DBoManager_c::XML Parser Allocating memory for tables.");
        if (tables != nullptr) {
            bool* placed = static_cast<bool*>(DBoAlloc(mNbTables, "Temp space for unsorted tables."));
            if (placed != nullptr) std::memset(placed, 0, mNbTables);
            for (unsigned out = 0; placed != nullptr && out < mNbTables; ++out) {
                unsigned lowest = mNbTables;
                // Picks the lowest identity not placed yet; lowest == mNbTables means that the
                // round has no candidate so far. The strict comparison keeps equal identities in
                // their written order: 7, 3, 7 gives 3, the first 7, the second 7.
                for (unsigned i = 0; i < mNbTables; ++i)
                    if (!placed[i] && (lowest == mNbTables || mTables[i].m_HashID < mTables[lowest].m_HashID))
                        lowest = i;
                // There are as many rounds as tables and each places one, so a candidate is found
                // in every round.
                placed[lowest] = true;
                tables[out] = mTables[lowest];
            }
            DBoFree(placed);
            mDb->m_pTables = tables;
            mDb->m_NbTables = mNbTables;
        }
        // The database has the tables now, so the work slots let go of them before FreeWork
        // deletes the array.
        for (unsigned i = 0; i < mNbTables; ++i) mTables[i] = DBoTable();
        mNbTables = 0;
    }
    if (mNbIndices > 0) {
        mDb->m_pIndices = static_cast<DBoIndex_s*>(
            DBoAlloc(sizeof(DBoIndex_s) * mNbIndices, "DBoManager_c::XML Parser Allocating memory for indices."));
        if (mDb->m_pIndices != nullptr) {
            // The copy takes over the pointers to the index fields. FreeWork later frees just the
            // array of indices, not the blocks behind it.
            std::memcpy(mDb->m_pIndices, mIndices, sizeof(DBoIndex_s) * mNbIndices);
            mDb->m_NbIndices = mNbIndices;
        }
        mNbIndices = 0;
    }
    if (mNbDeprecated > 0) {
        mDb->m_pDeprecatedFields = DBoNewArray<DBoDeprecatedField>(
            mNbDeprecated, "DBoManager_c::XML Parser Allocating memory for deprecated fields.");
        if (mDb->m_pDeprecatedFields != nullptr) {
            for (unsigned i = 0; i < mNbDeprecated; ++i) mDb->m_pDeprecatedFields[i] = mDeprecated[i];
            mDb->m_NbDeprecatedFields = mNbDeprecated;
        }
        mNbDeprecated = 0;
    }
    mDb->m_pManager = mManager;
    for (unsigned t = 0; t < mDb->m_NbTables; ++t) {
        DBoTable& table = mDb->m_pTables[t];
        // Parents are set this late because sorting copies the tables: an address taken earlier
        // would point into the work array.
        table.m_pParentDatabase = mDb;
        for (unsigned f = 0; f < table.m_NbFields; ++f) table.m_pFields[f].m_pParentTable = &table;
        // Covers the whole block of derived fields, used or not, so a slot filled later already
        // knows its table. The block is null when its allocation failed.
        for (unsigned d = 0; d < DBO_MAX_DERIVED_FIELDS && table.m_pDerivedFields != nullptr; ++d)
            table.m_pDerivedFields[d].m_pParentTable = &table;
    }
    // Comes last, as it needs the sorted array in its final place.
    for (unsigned i = 0; i < mDb->m_NbSaveGroups; ++i) mDb->m_pSaveGroups[i].RelinkTables();
}

}  // namespace

// Wraps the file in a callback and leaves the rest to the overload below, with the default buffer
// size.
int DBoManager_c::ImportXMLFile(const char* fileName, DBoDatabase* database) {
    DBO_ASSERT(fileName != nullptr, "fileName");
    if (fileName == nullptr) return -DBOERROR_SUCCESS;
    ExtIoCallback callback;
    callback.SetFileName(fileName);
    return ImportXMLFile(&callback, kDefaultXmlBufferSize, database);
}

int DBoManager_c::ImportXMLFile(IOCallback* callback, unsigned bufferSize, DBoDatabase* database) {
    DBO_ASSERT(callback != nullptr && database != nullptr, "callback");
    if (callback == nullptr || database == nullptr) return -DBOERROR_SUCCESS;
    // A size of 0 stands for the default.
    if (bufferSize == 0) bufferSize = kDefaultXmlBufferSize;
    char* buffer = static_cast<char*>(DBoAlloc(bufferSize, "DBoManager_c::ImportXMLFile() Allocating space to load XML file."));
    DBO_ASSERT(buffer != nullptr, "p != 0");
    if (buffer == nullptr) return -DBOERROR_SUCCESS;
    unsigned length = 0;
    bool tooLarge = false;
    KDbError error = callback->Open(bufferSize, true);
    DBO_ASSERT(error == KDB_ERROR_NONE, "DBoManager_c::ImportXMLFile() Could not open the XML file.");
    if (error == KDB_ERROR_NONE) {
        error = callback->Read(buffer, bufferSize, &length);
        DBO_ASSERT(error == KDB_ERROR_NONE, "DBoManager_c::ImportXMLFile() Could not read the XML file.");
        // A full buffer may hide more text: one more byte tells.
        if (error == KDB_ERROR_NONE && length >= bufferSize) {
            char more = 0;
            unsigned extra = 0;
            // A text that fills the buffer to the last byte is still accepted, as long as this
            // read brings nothing more.
            tooLarge = callback->Read(&more, 1, &extra) == KDB_ERROR_NONE && extra > 0;
        }
        [[maybe_unused]] const KDbError closed = callback->Close();
        DBO_ASSERT(closed == KDB_ERROR_NONE, "DBoManager_c::ImportXMLFile() Could not close the XML file.");
    }
    if (length > bufferSize) length = bufferSize;
    if (tooLarge) {
        // Part of a description would describe a different database: nothing
        // is imported, and the error names the line at which the text was cut.
        DBO_FAIL("DBoManager_c::ImportXMLFile() XML file too large.  Need to increase DBOMANAGER_XMLFILE_LENGTH?");
        int line = 1;
        for (unsigned i = 0; i < length; ++i) line += buffer[i] == '\n' ? 1 : 0;
        DBoFree(buffer);
        return -line;
    }
    int result = -DBOERROR_SUCCESS;
    {
        // The inner scope frees the work arrays as soon as the commit is done, before the text
        // buffer goes.
        DescriptionReader reader(this, database);
        if (reader.AllocateWork()) {
            result = reader.Parse(buffer, length);
            // Runs after a parse error too, since AllocateWork emptied the database and its
            // earlier tables return to it just through this call.
            reader.Commit();
        }
    }
    DBoFree(buffer);
    return result;
}

// Adds the report to ImportXMLFile: a negative result is printed as a line number and then
// returned unchanged, so the caller still has to test it.
int DBoManager_c::BuildDescription(const char* fileName, DBoDatabase* database) {
    const int result = ImportXMLFile(fileName, database);
    if (result < 0) {
        std::printf("ERROR: XML parse error at line %d\n", -result);
        DBO_FAIL("DBoManager_c::BuildDescription Parse Error.");
    }
    return result;
}

// The same report for a text that comes from a callback instead of a named file.
int DBoManager_c::BuildDescription(IOCallback* callback, unsigned bufferSize, DBoDatabase* database) {
    const int result = ImportXMLFile(callback, bufferSize, database);
    if (result < 0) {
        std::printf("ERROR: XML parse error at line %d\n", -result);
        DBO_FAIL("DBoManager_c::BuildDescription Parse Error.");
    }
    return result;
}

}  // namespace Vy::Kodb
