// Loading the localization database and reading its texts.
#include "kodb/objects/localization/localization_interface.h"

#include <cstdio>
#include <cstring>

#include "engine/filesys/directory_entry.h"
#include "kodb/objects/dbo_command.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/dbo_utf8.h"

namespace Vy::Kodb {

namespace {

// Pairs a number with the short code used to build database names.
struct Code {
    int32_t value;
    const char* code;
};

// Products 2 to 5 are the other products of the family.
constexpr Code kProducts[] = {{0, "NONE"}, {1, "ZARN"}, {2, "PRD2"}, {3, "PRD3"}, {4, "PRD4"}, {5, "PRD5"}};
constexpr Code kLanguages[] = {{0, "NON"},  {1, "POR"},  {2, "CHS"},  {3, "CHT"},  {4, "CZE"},  {5, "DAN"},
                               {6, "DUT"},  {7, "FIN"},  {8, "FRE"},  {9, "GER"},  {10, "GRE"}, {11, "HEB"},
                               {12, "HUN"}, {13, "ITA"}, {14, "JPN"}, {15, "KOR"}, {16, "NOR"}, {17, "POL"},
                               {18, "RUS"}, {19, "SPA"}, {20, "SWE"}, {21, "THA"}, {22, "ENG"}, {23, "LNG"}};
// 0 and 15 share the code "NO". That is harmless for FindCode, which goes from number to code and
// not back.
constexpr Code kCountries[] = {{0, "NO"},  {1, "BR"},  {2, "CN"},  {3, "CZ"},  {4, "DK"},  {5, "NL"},  {6, "FI"},
                               {7, "FR"},  {8, "DE"},  {9, "GR"},  {10, "IL"}, {11, "HU"}, {12, "IT"}, {13, "JP"},
                               {14, "KR"}, {15, "NO"}, {16, "PL"}, {17, "PT"}, {18, "RU"}, {19, "ES"}, {20, "SE"},
                               {21, "TH"}, {22, "MX"}, {23, "US"}, {24, "GB"}, {25, "CA"}, {26, "LG"}};

// The array's size is deduced from the argument, so a table can grow without a count to maintain.
// A number that is not listed gives null, which callers have to test.
template <size_t N>
const char* FindCode(const Code (&table)[N], int32_t value) {
    for (const Code& entry : table)
        if (entry.value == value) return entry.code;
    return nullptr;
}

// Results are error codes with the sign reversed; compare against these constants and not against
// the bare enumerators.
constexpr int kSuccess = -LOCALIZATION_ERROR_SUCCESS;
constexpr int kFail = -LOCALIZATION_ERROR_FAIL;
constexpr int kNotFound = -LOCALIZATION_ERROR_NOTFOUND;

}  // namespace

LocalizationInterface_c::LocalizationInterface_c() {
    m_pDatabase = nullptr;
    // The starting folder; EnumerateDatabaseFiles() searches whatever path is set at the time of
    // the call.
    SetPath("./");
}

// The pointer is null before a load and again after a successful release, so the test avoids
// closing a database that is not there.
LocalizationInterface_c::~LocalizationInterface_c() {
    if (m_pDatabase != nullptr) ReleaseLocalization();
}

// DEFAULT is refused because ApplyCase() reads it as "use m_Case"; stored there, it would refer to
// itself. The earlier case then stays in force.
int LocalizationInterface_c::SetCase(LOCALIZATION_CASES_e mode) {
    DBO_ASSERT(mode != LOCALIZATION_CASE_DEFAULT,
               "LocalizationInterface_c::SetCase() Can not set the case to DEFAULT.  Reserved word.");
    if (mode != LOCALIZATION_CASE_DEFAULT) m_Case = mode;
    return kSuccess;
}

// Null for a number that is not in the table. An unset product does have a code, "NONE", so a
// result that is not null does not prove that a product was chosen.
const char* LocalizationInterface_c::GetProductString() const {
    const char* code = FindCode(kProducts, m_Product);
    DBO_ASSERT(code != nullptr, "Unknown product code.");
    return code;
}

const char* LocalizationInterface_c::GetLanguageString() const {
    const char* code = FindCode(kLanguages, m_Language);
    DBO_ASSERT(code != nullptr, "Unknown language code.");
    return code;
}

const char* LocalizationInterface_c::GetCountryString() const {
    const char* code = FindCode(kCountries, m_Country);
    DBO_ASSERT(code != nullptr, "Unknown country code.");
    return code;
}

// Derives the database name from the three settings, which must be set beforehand. Product 2,
// language 9 and country 8 give "PRD2_GER_DE", which is then loaded like any other name. A number
// missing from its table ends in kFail before anything is loaded.
int LocalizationInterface_c::InitLocalization() {
    DBO_ASSERT(m_Product != LOCALIZATION_PRODUCT_NONE,
               "LocalizationInterface_c::InitLocalization() Product is not set.  Use the other InitLocalization(...) "
               "methods to define the filepath or buffers containing the database.");
    DBO_ASSERT(m_Language != LOCALIZATION_LANGUAGE_NONE,
               "LocalizationInterface_c::InitLocalization() Language is not set.  Use the other InitLocalization(...) "
               "methods to define the filepath or buffers containing the database.");
    DBO_ASSERT(m_Country != LOCALIZATION_COUNTRY_NONE,
               "LocalizationInterface_c::InitLocalization() Country is not set.  Use the other InitLocalization(...) "
               "methods to define the filepath or buffers containing the database.");
    const char* product = FindCode(kProducts, m_Product);
    const char* language = FindCode(kLanguages, m_Language);
    const char* country = FindCode(kCountries, m_Country);
    DBO_ASSERT(product != nullptr, "LocalizationInterface_c::InitLocalization() Could not find product code.");
    DBO_ASSERT(language != nullptr, "LocalizationInterface_c::InitLocalization() Could not find language code.");
    DBO_ASSERT(country != nullptr, "LocalizationInterface_c::InitLocalization() Could not find country code.");
    if (product == nullptr || language == nullptr || country == nullptr) return kFail;
    char name[DBO_NAME_LENGTH];
    std::snprintf(name, sizeof name, "%s_%s_%s", product, language, country);
    return InitLocalization(name);
}

// Loads by name and then looks up the string table; GetString() finds database texts only after
// both steps succeeded.
int LocalizationInterface_c::InitLocalization(const char* pFilename) {
    DBO_ASSERT(pFilename != nullptr, "LocalizationInterface_c::InitLocalization() pFilename cannot be NULL");
    if (pFilename == nullptr) return kFail;
    const int result = LoadDatabase(pFilename, &m_pDatabase, DBOLOADMODE_DISABLEDIFFLISTS);
    DBO_ASSERT(result == -DBOERROR_SUCCESS, "LocalizationInterface_c::InitLocalization() Could not load the database.");
    // The loader's own code is passed on, so callers can receive a DBOERROR value here as well as
    // a LOCALIZATION_ERROR one.
    if (result != -DBOERROR_SUCCESS) return result;
    DBO_ASSERT(m_pDatabase != nullptr && m_pDatabase->m_NbTables == 1, "Should have only one table loaded.");
    return InternalInitialize();
}

// The extra number is ignored; the call equals the form without it.
int LocalizationInterface_c::InitLocalization(const char* pFilename, int) { return InitLocalization(pFilename); }

// The same sequence as loading by name, but from two memory buffers, both of which are required.
int LocalizationInterface_c::InitLocalization(const char* pDBBuffer, unsigned uDBBufferSize, const char* pXMLBuffer,
                                              unsigned uXMLBufferSize) {
    DBO_ASSERT(pDBBuffer != nullptr, "LocalizationInterface_c::InitLocalization() DB Buffer cannot be NULL.");
    DBO_ASSERT(pXMLBuffer != nullptr, "LocalizationInterface_c::InitLocalization() XML Buffer cannot be NULL.");
    if (pDBBuffer == nullptr || pXMLBuffer == nullptr) return kFail;
    const int result = LoadDatabase(pDBBuffer, uDBBufferSize, pXMLBuffer, uXMLBufferSize, &m_pDatabase,
                                    DBOLOADMODE_DISABLEDIFFLISTS);
    DBO_ASSERT(result == -DBOERROR_SUCCESS, "LocalizationInterface_c::InitLocalization() Could not load the database.");
    if (result != -DBOERROR_SUCCESS) return result;
    DBO_ASSERT(m_pDatabase != nullptr && m_pDatabase->m_NbTables == 1, "Should have only one table loaded.");
    return InternalInitialize();
}

int LocalizationInterface_c::InitLocalization(const char* pDBBuffer, unsigned uDBBufferSize, const char* pXMLBuffer,
                                              unsigned uXMLBufferSize, int) {
    return InitLocalization(pDBBuffer, uDBBufferSize, pXMLBuffer, uXMLBufferSize);
}

// The string table is the first table of the description, found by its
// short name (the database's array is sorted by identity).
int LocalizationInterface_c::InternalInitialize() {
    // Cleared first so that a failed start leaves no table from an earlier load. KeyField() and
    // TextField() then return null and lookups fail in an orderly way.
    m_pLocalTable = nullptr;
    if (m_pDatabase != nullptr && m_pDatabase->m_NbTables > 0) {
        // Searches for the lowest m_DescriptionOrder, since position 0 of the sorted array need
        // not be the table described first. With orders 2, 0, 1 the search ends at index 1.
        unsigned first = 0;
        for (unsigned i = 1; i < m_pDatabase->m_NbTables; ++i)
            if (m_pDatabase->m_pTables[i].m_DescriptionOrder < m_pDatabase->m_pTables[first].m_DescriptionOrder)
                first = i;
        m_pLocalTable =
            DBoManager_c::FindTable(m_pDatabase, m_pDatabase->m_pTables[first].m_Shortname, DBOFINDMODE_SHORTNAME);
    }
    // Three fields are the minimum because the key is read from field 0 and the text from field 2.
    const bool usable = m_pLocalTable != nullptr && m_pLocalTable->m_NbFields >= 3;
    DBO_ASSERT(usable, "LocalizationInterface_c::InternalInitialize() Could not find the string table.");
    if (!usable) m_pLocalTable = nullptr;
    return usable ? kSuccess : kFail;
}

// The pointers are cleared only after the database has closed; on failure both are kept and the
// loader's code is returned. The table was found in this database, so its pointer must go at the
// same time.
int LocalizationInterface_c::ReleaseLocalization() {
    const int result = CloseDatabase(m_pDatabase);
    if (result != -DBOERROR_SUCCESS) return result;
    m_pDatabase = nullptr;
    m_pLocalTable = nullptr;
    return kSuccess;
}

// Collects the names of the ".db" entries in the current path, without the extension, the same
// form InitLocalization() builds for itself. A new call starts from zero and overwrites the
// earlier names; the list stops at kMaxDatabaseFiles.
unsigned LocalizationInterface_c::EnumerateDatabaseFiles() {
    m_NbDatabaseFiles = 0;
    qv::core::filesys::DirectoryEntry entry(GetPath(), "*");
    for (bool valid = entry.IsValid(); valid && m_NbDatabaseFiles < kMaxDatabaseFiles; valid = entry.Next()) {
        const char* name = entry.GetName();
        const size_t length = name == nullptr ? 0 : std::strlen(name);
        // The length is tested first because name + length - 3 would otherwise point before the
        // name; a null name counts as length 0 and is skipped too. The comparison is exact, so
        // ".DB" does not match.
        if (length < 3 || std::strcmp(name + length - 3, ".db") != 0) continue;
        // Names that do not fit a slot are skipped rather than cut.
        if (length - 3 >= kDatabaseFileNameSize) continue;
        // "PRD2_GER_DE.db" has 14 characters, so 11 are copied and the terminator goes to index
        // 11.
        std::memcpy(m_aDatabaseFileNames[m_NbDatabaseFiles], name, length - 3);
        m_aDatabaseFileNames[m_NbDatabaseFiles][length - 3] = 0;
        ++m_NbDatabaseFiles;
    }
    entry.CloseDirectory();
    return m_NbDatabaseFiles;
}

// The returned pointer leads into the object's own slots, so its text lasts until the next
// EnumerateDatabaseFiles(). An index past the last name found gives null.
const char* LocalizationInterface_c::GetDatabaseFileName(unsigned index) const {
    return index < m_NbDatabaseFiles ? m_aDatabaseFileNames[index] : nullptr;
}

const DBoField* LocalizationInterface_c::KeyField() const {
    return m_pLocalTable == nullptr ? nullptr : m_pLocalTable->GetFieldByIndex(0);
}

const DBoField* LocalizationInterface_c::TextField() const {
    return m_pLocalTable == nullptr || m_pLocalTable->m_NbFields < 3 ? nullptr : m_pLocalTable->GetFieldByIndex(2);
}

uint32_t LocalizationInterface_c::DatabaseRef() const { return m_pDatabase == nullptr ? 0 : m_pDatabase->m_Shortname; }

// Turns a hash into the number the key field is compared with, counted from the field's lower
// bound. The subtraction is unsigned and wraps: a converted value of 5 with a lower bound of
// -2147483648 gives 2147483653. Without a table it returns false and leaves *key alone.
bool LocalizationInterface_c::KeyOf(unsigned hashId, uint32_t* key) const {
    const DBoField* field = KeyField();
    if (field == nullptr) return false;
    *key = ConvertHashToInt(hashId) - uint32_t(field->m_RangeLow);
    return true;
}

// Texts are stored under the hash of their name, so the name is hashed and the other form does the
// work.
int LocalizationInterface_c::GetString(qv::core::String* pDstStringUTF8, const char* pSrcString,
                                       LOCALIZATION_CASES_e eCase) {
    DBO_ASSERT(pDstStringUTF8 != nullptr, "LocalizationInterface_c::GetString() must have valid strings passed in.");
    DBO_ASSERT(pSrcString != nullptr, "LocalizationInterface_c::GetString() must have valid strings passed in.");
    if (pDstStringUTF8 == nullptr || pSrcString == nullptr) return kFail;
    return GetString(pDstStringUTF8, DBoHashString(pSrcString), eCase);
}

// Asks for an override first, then reads the text field of the row with the matching key. Once the
// destination is known to be valid and no override applies, it receives some text even on failure,
// so the result code is what tells a real text from the placeholder.
int LocalizationInterface_c::GetString(qv::core::String* pDstStringUTF8, unsigned uHashId, LOCALIZATION_CASES_e eCase) {
    DBO_ASSERT(pDstStringUTF8 != nullptr, "LocalizationInterface_c::GetString() must have valid strings passed in.");
    if (pDstStringUTF8 == nullptr) return kFail;
    // An override ends the call before the hit count, so overridden texts are not counted here.
    if (GetStringOverride(pDstStringUTF8, uHashId, eCase) == kSuccess) return kSuccess;
    [[maybe_unused]] const int counted = IncrementStringHitCount(uHashId);
    DBO_ASSERT(counted == kSuccess, "Could not increment hit counter.");
    // Stays 0 when there is no table, and the placeholder then shows 0.
    uint32_t key = 0;
    const DBoField* text = TextField();
    DBO_ASSERT(text != nullptr && KeyOf(uHashId, &key), "LocalizationInterface_c::GetString() m_pLocalTable can not be NULL.");
    int result = kFail;
    // KeyOf() is called again because the call inside the assert cannot be relied on to run in
    // every build.
    if (text != nullptr && KeyOf(uHashId, &key)) {
        // The depth is in bits: 8192 gives 1024 bytes of text and one for the terminator.
        const unsigned size = text->m_Depth / 8u + 1u;
        char* buffer = static_cast<char*>(DBoAlloc(size, "LocalizationInterface_c::GetString() text."));
        if (buffer != nullptr) {
            // Cleared so that the buffer still ends in a zero when the command writes less than
            // its full size.
            std::memset(buffer, 0, size);
            KDbReturn ret;
            // The arguments follow the placeholders strictly by position: database, text field,
            // target buffer, table, key field, key.
            const bool read = DBoRunCommand(
                "use " DBO_N " select " DBO_N " into " DBO_S " from " DBO_N " where " DBO_N " = " DBO_I "\n",
                {CommandArg::Number(DatabaseRef()), CommandArg::Number(text->m_Shortname), CommandArg::Buffer(buffer, size),
                 CommandArg::Number(m_pLocalTable->m_Shortname), CommandArg::Number(KeyField()->m_Shortname),
                 CommandArg::Number(key)},
                false, &ret);
            if (read) {
                *pDstStringUTF8 = buffer;
                result = kSuccess;
            } else {
                // A key without a row is reported apart from other errors, so callers can tell an
                // unknown text from a failed read.
                result = ret.mError == KDB_ERROR_NOROWRESOLVE ? kNotFound : kFail;
            }
            DBoFree(buffer);
        }
    }
    // The number shown is the key after the range shift, not the hash passed in. With ten digits
    // the placeholder takes 26 bytes including the terminator, well within the 48.
    if (result != kSuccess) {
        char missing[48];
        std::snprintf(missing, sizeof missing, "(MISSING TXT: %u)", key);
        *pDstStringUTF8 = missing;
    }
    // Also applies to the placeholder, which in lower case reads "(missing txt: 0)".
    ApplyCase(pDstStringUTF8, eCase);
    return result;
}

// Reads straight into the caller's memory, with no temporary buffer. pDestString must hold the
// text field's width in bytes plus one, and at least 26 bytes for the placeholder.
int LocalizationInterface_c::GetString(char* pDestString, const char* pSrcString, LOCALIZATION_CASES_e eCase) {
    DBO_ASSERT(pDestString != nullptr && pSrcString != nullptr,
               "LocalizationInterface_c::GetString() must have valid strings passed in.");
    if (pDestString == nullptr || pSrcString == nullptr) return kFail;
    if (GetStringOverride(pDestString, pSrcString, eCase) == kSuccess) return kSuccess;
    const unsigned hashId = DBoHashString(pSrcString);
    [[maybe_unused]] const int counted = IncrementStringHitCount(hashId);
    DBO_ASSERT(counted == kSuccess, "Could not increment hit counter.");
    DBO_ASSERT(m_pLocalTable != nullptr, "LocalizationInterface_c::GetString() m_pLocalTable can not be NULL.");
    uint32_t key = 0;
    const DBoField* text = TextField();
    if (text == nullptr || !KeyOf(hashId, &key)) {
        std::sprintf(pDestString, "(MISSING TXT: %u)", key);
        return kFail;
    }
    KDbReturn ret;
    // The caller vouches for the buffer's size (the text field's width).
    if (DBoRunCommand("use " DBO_N " select " DBO_N " into " DBO_S " from " DBO_N " where " DBO_N " = " DBO_I "\n",
                      {CommandArg::Number(DatabaseRef()), CommandArg::Number(text->m_Shortname),
                       CommandArg::Buffer(pDestString, text->m_Depth / 8u + 1u),
                       CommandArg::Number(m_pLocalTable->m_Shortname), CommandArg::Number(KeyField()->m_Shortname),
                       CommandArg::Number(key)},
                      false, &ret))
        return kSuccess;
    // Replaces whatever the failed command may have left in the buffer.
    std::sprintf(pDestString, "(MISSING TXT: %u)", key);
    return ret.mError == KDB_ERROR_NOROWRESOLVE ? kNotFound : kFail;
}

// The Kodb:: prefix is needed: without it the name would resolve to this method, which would call
// itself.
int LocalizationInterface_c::CompareUTF8Strings(const char* a, const char* b) { return Kodb::CompareUTF8Strings(a, b); }
int LocalizationInterface_c::CompareUTF8StringsN(const char* a, const char* b, unsigned n) {
    return Kodb::CompareUTF8StringsN(a, b, n);
}
int LocalizationInterface_c::GetCollationIndex(int codePoint) { return Kodb::GetCollationIndex(codePoint); }

namespace {

// Moves on while the two code points halved are equal.
int ComparePaired(const char* a, const char* b, unsigned n) {
    // n counts code points, not bytes, and n = 0 makes any two strings equal.
    for (unsigned i = 0; i < n; ++i) {
        int lengthA = 1;
        int lengthB = 1;
        const int32_t ca = DBoReadCodePoint(a, &lengthA);
        const int32_t cb = DBoReadCodePoint(b, &lengthB);
        // 98 and 99 both halve to 49 and count as equal, whereas 97 and 98 give 48 and 49 and go
        // on to be ranked.
        if (ca / 2 != cb / 2) {
            const int rankA = Kodb::GetCollationIndex(ca);
            const int rankB = Kodb::GetCollationIndex(cb);
            if (rankA != rankB) return rankA < rankB ? -1 : 1;
            // Breaks a tie in rank by the code points themselves, so two characters that differ
            // here do not compare as equal.
            return ca < cb ? -1 : 1;
        }
        // Stops before either string is read past its terminator. One zero is enough, because 0
        // and 1 also halve to the same value.
        if (ca == 0 || cb == 0) return 0;
        a += lengthA;
        b += lengthB;
    }
    return 0;
}

}  // namespace

// The largest unsigned count serves as "no limit"; the comparison ends at a difference or at a
// terminator.
int LocalizationInterface_c::CompareUTF8StringsPaired(const char* a, const char* b) {
    return ComparePaired(a, b, 0xFFFFFFFFu);
}
int LocalizationInterface_c::CompareUTF8StringsPairedN(const char* a, const char* b, unsigned n) {
    return ComparePaired(a, b, n);
}

}  // namespace Vy::Kodb
