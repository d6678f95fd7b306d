// Localized texts. Each language and country has a small database of the
// object layer that holds one table: one row per text, keyed by the name
// hash of the text's identifier. This interface loads one such database,
// reads texts by identifier or hash id, converts letter case by language
// and country rules, formats texts with numbered parameters, and can
// override texts and count how often each is read (tables "_ovr" and
// "_mtr" inside the loaded database).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kodb/objects/dbo_manager.h"

namespace Vy::Kodb {

// The override and hit count methods return these codes with the sign flipped, so a caller sees 1
// for success, 2 for failure, 3 for not found and 4 for no change. No outcome in that set is zero,
// so a result has to be compared with a code and cannot be tested as true or false.
enum LOCALIZATION_ERRORS_e : int32_t {
    LOCALIZATION_ERROR_SUCCESS = -1,
    LOCALIZATION_ERROR_FAIL = -2,
    LOCALIZATION_ERROR_NOTFOUND = -3,
    LOCALIZATION_ERROR_NOCHANGE = -4,
};

enum LOCALIZATION_PRODUCTS_e : int32_t { LOCALIZATION_PRODUCT_NONE = 0, LOCALIZATION_PRODUCT_ZARN = 1 };
enum LOCALIZATION_LANGUAGES_e : int32_t {
    LOCALIZATION_LANGUAGE_NONE = 0,
    LOCALIZATION_LANGUAGE_FRE = 8,
    LOCALIZATION_LANGUAGE_GER = 9,
    LOCALIZATION_LANGUAGE_ENG = 22,
};
enum LOCALIZATION_COUNTRIES_e : int32_t {
    LOCALIZATION_COUNTRY_NONE = 0,
    LOCALIZATION_COUNTRY_FR = 7,
    LOCALIZATION_COUNTRY_DE = 8,
    LOCALIZATION_COUNTRY_US = 23,
};
enum LOCALIZATION_CASES_e : int32_t {
    LOCALIZATION_CASE_NONE = 0,
    LOCALIZATION_CASE_DEFAULT = 1,
    LOCALIZATION_CASE_UPPER = 2,
    LOCALIZATION_CASE_LOWER = 3,
};

using StringHitCallback = void (*)(unsigned hashId, int16_t count);
using StringFirstHitCallback = void (*)(unsigned hashId);

// Overrides and hit counts both depend on a loaded database: their tables are created inside it
// and copy the name and depth of the string table's key column. A load therefore has to come
// first, then the enable call, then the calls that read or change rows. Each feature has its own
// flag and its own table, so either can be on without the other.
class LocalizationInterface_c : public DBoManager_c {
  public:
    static constexpr unsigned kMaxDatabaseFiles = 16;
    static constexpr unsigned kDatabaseFileNameSize = 16;
    // The engine names tables and columns by 32-bit numbers. These pack four characters with the
    // first in the highest byte: '_' is 0x5F and 'o' is 0x6F, which gives 0x5F6F.... The values
    // are part of every command on the two tables, so creation, lookup and deletion have to use
    // the same constants.
    static constexpr uint32_t kOverrideTable = 0x5F6F7672;  // "_ovr"
    static constexpr uint32_t kOverrideColumn = 0x5F737472;  // "_str"
    static constexpr uint32_t kMetricsTable = 0x5F6D7472;   // "_mtr"
    static constexpr uint32_t kHitColumn = 0x5F686974;      // "_hit"

    LocalizationInterface_c();
    ~LocalizationInterface_c() override;

    // The three setters only store a value. None of them loads a database or touches one that is
    // already loaded.
    void SetProduct(LOCALIZATION_PRODUCTS_e product) { m_Product = product; }
    void SetLanguage(LOCALIZATION_LANGUAGES_e language) { m_Language = language; }
    void SetCountry(LOCALIZATION_COUNTRIES_e country) { m_Country = country; }
    LOCALIZATION_PRODUCTS_e GetProduct() const { return m_Product; }
    LOCALIZATION_LANGUAGES_e GetLanguage() const { return m_Language; }
    LOCALIZATION_COUNTRIES_e GetCountry() const { return m_Country; }
    int SetCase(LOCALIZATION_CASES_e mode);
    LOCALIZATION_CASES_e GetCase() const { return m_Case; }

    int InitLocalization();
    int InitLocalization(const char* pFilename);
    int InitLocalization(const char* pFilename, int ignored);
    int InitLocalization(const char* pDBBuffer, unsigned uDBBufferSize, const char* pXMLBuffer, unsigned uXMLBufferSize);
    int InitLocalization(const char* pDBBuffer, unsigned uDBBufferSize, const char* pXMLBuffer, unsigned uXMLBufferSize,
                         int ignored);
    int InternalInitialize();
    int ReleaseLocalization();
    DBoTable* GetLocalTable() const { return m_pLocalTable; }

    const char* GetProductString() const;
    const char* GetLanguageString() const;
    const char* GetCountryString() const;
    unsigned EnumerateDatabaseFiles();
    unsigned GetNbDatabaseFiles() const { return m_NbDatabaseFiles; }
    const char* GetDatabaseFileName(unsigned index) const;

    // Texts.
    int GetString(qv::core::String* pDstStringUTF8, const char* pSrcString, LOCALIZATION_CASES_e eCase);
    int GetString(qv::core::String* pDstStringUTF8, unsigned uHashId, LOCALIZATION_CASES_e eCase);
    // `pDestString` must hold the text field's width in bytes and a terminator.
    int GetString(char* pDestString, const char* pSrcString, LOCALIZATION_CASES_e eCase);
    int ToUpper(qv::core::String* text) const;
    int ToLower(qv::core::String* text) const;
    // Being static, this form cannot see the stored product, language and country; the caller
    // passes the ones whose rules should apply.
    static int ToUpper(qv::core::String* text, LOCALIZATION_PRODUCTS_e product, LOCALIZATION_LANGUAGES_e language,
                       LOCALIZATION_COUNTRIES_e country);
    static int ToLower(qv::core::String* text, LOCALIZATION_PRODUCTS_e product, LOCALIZATION_LANGUAGES_e language,
                       LOCALIZATION_COUNTRIES_e country);
    int ApplyCase(qv::core::String* text, LOCALIZATION_CASES_e mode) const;
    static int InternalCommonToUpperLower(qv::core::String* text, LOCALIZATION_PRODUCTS_e product,
                                          LOCALIZATION_LANGUAGES_e language, LOCALIZATION_COUNTRIES_e country,
                                          LOCALIZATION_CASES_e mode);
    static int CharToUpper(int c, LOCALIZATION_PRODUCTS_e product, LOCALIZATION_LANGUAGES_e language,
                           LOCALIZATION_COUNTRIES_e country, char* out, int* outBytes);
    static int CharToLower(int c, LOCALIZATION_PRODUCTS_e product, LOCALIZATION_LANGUAGES_e language,
                           LOCALIZATION_COUNTRIES_e country, char* out, int* outBytes);
    static int ConvertIntToUTF8Bytes(int iChar, char* pBuffer);
    // Numbered parameters ("%1d", "%2s", ...): arguments come in the order
    // of the numbers, the text places them in any order. The destination
    // must hold the result.
    static int SPrintFWithOrder(char* pDstString, const char* pFormatString, ...);
    static int VSPrintFWithOrder(char* pDstString, const char* pFormatString, va_list args);
    static int CompareUTF8Strings(const char* a, const char* b);
    static int CompareUTF8StringsN(const char* a, const char* b, unsigned n);
    static int CompareUTF8StringsPaired(const char* a, const char* b);
    static int CompareUTF8StringsPairedN(const char* a, const char* b, unsigned n);
    static int GetCollationIndex(int codePoint);
    // Subtracting 0x80000000 modulo 2^32 flips the top bit, so 0x80000001 becomes 1 and 0 becomes
    // 0x80000000. Read as a signed number, the result keeps the order of the unsigned hashes: the
    // smallest hash maps to the smallest int.
    static unsigned ConvertHashToInt(unsigned hash) { return hash - 0x80000000u; }
    // The same subtraction undoes ConvertHashToInt, since flipping the top bit twice restores it:
    // 1 becomes 0x80000001 again.
    static unsigned ConvertIntToHash(unsigned value) { return value - 0x80000000u; }

    // Overrides.
    int EnableStringOverrides(unsigned uMaxNb, unsigned uMaxSizeInBytes);
    int DisableStringOverrides();
    int AddStringOverride(const char* aSrcString, const qv::core::String* pStringOverride);
    int AddStringOverride(unsigned uHashId, const qv::core::String* pStringOverride);
    // The buffer must hold GetMaxStringOverrideSizeInBytes() + 1 bytes, whatever the length of the
    // text that is expected.
    int GetStringOverride(char* pDestString, const char* pSrcString, LOCALIZATION_CASES_e eCase);
    int GetStringOverride(qv::core::String* pDstStringUTF8, const char* pSrcString, LOCALIZATION_CASES_e eCase);
    int GetStringOverride(qv::core::String* pDstStringUTF8, unsigned uHashId, LOCALIZATION_CASES_e eCase);
    int RemoveStringOverride(const char* aSrcString);
    int RemoveStringOverride(unsigned uHashId);
    int RemoveAllStringOverrides();
    // pNbMaxItems works both ways: on entry it holds the capacity of the array, on return the
    // number of ids stored in it.
    int EnumerateStringOverrideHashIds(unsigned* pOutStringOverrideHashIds, unsigned* pNbMaxItems);
    unsigned GetMaxNumberOfStringOverrides() const;
    unsigned GetMaxStringOverrideSizeInBytes() const;
    unsigned GetNumberOfStringOverrides() const;

    // Hit counts.
    int EnableMetricsTracking();
    int DisableMetricsTracking();
    // A result of 0 can mean that the text was not read yet, but also that tracking is off or the
    // lookup failed.
    int16_t GetStringHitCount(const char* aSrcString);
    int16_t GetStringHitCount(unsigned uHashId);
    int SetStringHitCount(unsigned uHashId, int16_t count);
    int ResetStringHitCount(const char* aSrcString);
    int ResetStringHitCount(unsigned uHashId);
    int ResetAllStringsHitCount();
    // Does nothing and reports success while tracking is off, so a caller need not check the flag
    // first.
    int IncrementStringHitCount(unsigned uHashId);
    // There is one slot per kind of callback: a new one replaces the old, and null switches the
    // notification off.
    int SetStringHitCallback(StringHitCallback callback);
    int SetStringFirstHitCallback(StringFirstHitCallback callback);

  private:
    // The stored key of a hash id; false without a loaded string table.
    bool KeyOf(unsigned hashId, uint32_t* key) const;
    uint32_t DatabaseRef() const;
    // Can be null; code that runs without a prior successful KeyOf() has to check the result.
    const DBoField* KeyField() const;
    const DBoField* TextField() const;

    uint32_t m_NbDatabaseFiles = 0;
    char m_aDatabaseFileNames[kMaxDatabaseFiles][kDatabaseFileNameSize] = {};
    // Set only once the "_ovr" table has been created, and cleared before that table is destroyed.
    // The override methods test this flag rather than look for the table.
    bool m_bStringOverridesEnabled = false;
    uint32_t m_MaxNbStringOverrides = 0;
    // In bytes, without the terminator. Buffers for an override are one byte larger, and the
    // column's depth is eight times this value because depth is counted in bits.
    uint32_t m_MaxStringOverrideSize = 0;
    // Has to be true before the hit column can be written, because SetStringHitCount() and
    // ResetAllStringsHitCount() refuse to work otherwise.
    bool m_bMetricsTrackingEnabled = false;
    StringHitCallback m_pfnStringHitCallback = nullptr;
    StringFirstHitCallback m_pfnStringFirstHitCallback = nullptr;
    LOCALIZATION_PRODUCTS_e m_Product = LOCALIZATION_PRODUCT_NONE;
    LOCALIZATION_LANGUAGES_e m_Language = LOCALIZATION_LANGUAGE_NONE;
    LOCALIZATION_COUNTRIES_e m_Country = LOCALIZATION_COUNTRY_NONE;
    LOCALIZATION_CASES_e m_Case = LOCALIZATION_CASE_NONE;
    // Null until a database is loaded. Enabling metrics copies its keys, and the name and depth of
    // its key column shape both optional tables.
    DBoTable* m_pLocalTable = nullptr;
};

}  // namespace Vy::Kodb
