// Localized texts: loading a string table, lookups, letter case, collation,
// numbered formats, overrides and hit counts.
#include <cstring>
#include <string>

#include "kodb/objects/localization/localization_interface.h"
#include "tests/kodb/objects/objects_fixture.h"

namespace dbotest {
namespace {

// Adds one step to the shared fixture: Load() puts a three-text table image and its description
// into the inherited mImage and mXml, then hands both to the interface. The buffers live in the
// fixture for the whole test, so they stay valid after Load() returns. The interface itself is a
// local of the test body, so it is gone before TearDown() looks for leftover managers and memory.
class LocalizationTest : public ObjectsTest {
  protected:
    // Writing the image needs a live manager, so loc must be constructed before this call. With
    // twoTables the description names a second table, but the image still holds just one.
    int Load(LocalizationInterface_c& loc, bool twoTables = false) {
        mXml = LocalizationDescription(twoTables);
        mImage = LocalizationImage({{"hello", "Hello %1s"}, {"cafe", "caf\u00e9"}, {"bye", "Bye"}});
        return loc.InitLocalization(mImage.data(), unsigned(mImage.size()), mXml.data(), unsigned(mXml.size()));
    }
};

// The image stores each text under its identifier's hash with the top bit flipped, while callers
// pass the identifier or the plain hash, so the interface has to flip the bit itself. "HELLO"
// finds "hello" because the hash folds case.
TEST_F(LocalizationTest, TextsByIdentifierAndHash) {
    LocalizationInterface_c loc;
    ASSERT_EQ(Load(loc), 1);
    ASSERT_NE(loc.GetLocalTable(), nullptr);
    qv::core::String text;
    EXPECT_EQ(loc.GetString(&text, "HELLO", LOCALIZATION_CASE_NONE), 1);
    EXPECT_STREQ(text.c_str(), "Hello %1s");
    EXPECT_EQ(loc.GetString(&text, DBoHashString("bye"), LOCALIZATION_CASE_UPPER), 1);
    EXPECT_STREQ(text.c_str(), "BYE");
    char buffer[40];
    EXPECT_EQ(loc.GetString(buffer, "cafe", LOCALIZATION_CASE_UPPER), 1);
    EXPECT_STREQ(buffer, "caf\u00e9");  // this form does not convert case

    // Missing: the message carries the stored key, and the case applies.
    const unsigned key = DBoHashString("nothing") ^ 0x80000000u;
    // Status 3 means the text was not found, but the output is still filled with a message. Its
    // number is the decimal form of the flipped hash, not of the plain one. The message starts out
    // in capitals, as the LOCALIZATION_CASE_NONE read below shows, and LOCALIZATION_CASE_LOWER
    // turns it to small letters here.
    EXPECT_EQ(loc.GetString(&text, "nothing", LOCALIZATION_CASE_LOWER), 3);
    EXPECT_EQ(std::string(text.c_str()), "(missing txt: " + std::to_string(key) + ")");
    EXPECT_EQ(loc.GetString(buffer, "nothing", LOCALIZATION_CASE_NONE), 3);
    EXPECT_EQ(std::string(buffer), "(MISSING TXT: " + std::to_string(key) + ")");

    // LOCALIZATION_CASE_DEFAULT in a lookup means "use the case set here", so "Bye" reads as
    // "BYE". For that reason it cannot itself be set as the case: the attempt below raises an
    // assertion and leaves LOCALIZATION_CASE_UPPER in force.
    EXPECT_EQ(loc.SetCase(LOCALIZATION_CASE_UPPER), 1);
    EXPECT_EQ(loc.GetString(&text, "bye", LOCALIZATION_CASE_DEFAULT), 1);
    EXPECT_STREQ(text.c_str(), "BYE");
    loc.SetCase(LOCALIZATION_CASE_DEFAULT);
    EXPECT_TRUE(Asserted("Reserved word."));
    EXPECT_EQ(loc.GetCase(), LOCALIZATION_CASE_UPPER);

    // Release must drop both the table pointer and the database registered with the manager, while
    // loc itself is still alive.
    EXPECT_EQ(loc.ReleaseLocalization(), 1);
    EXPECT_EQ(loc.GetLocalTable(), nullptr);
    EXPECT_EQ(DBoManager_c::GetNbDatabases(), 0);
}

// A second described table raises an assertion but does not fail the load. "aaa_extra" sorts
// before "strings" by name, so getting "strings" shows that the order in the description decides.
TEST_F(LocalizationTest, TwoTablesGoOnWithTheFirstDescribed) {
    LocalizationInterface_c loc;
    EXPECT_EQ(Load(loc, true), 1);
    EXPECT_TRUE(Asserted("Should have only one table loaded."));
    ASSERT_NE(loc.GetLocalTable(), nullptr);
    EXPECT_STREQ(loc.GetLocalTable()->GetName(), "strings");
}

TEST_F(LocalizationTest, CodesAndFileName) {
    LocalizationInterface_c loc;
    loc.SetProduct(LOCALIZATION_PRODUCT_ZARN);
    loc.SetLanguage(LOCALIZATION_LANGUAGE_ENG);
    loc.SetCountry(LOCALIZATION_COUNTRY_US);
    EXPECT_STREQ(loc.GetProductString(), "ZARN");
    EXPECT_STREQ(loc.GetLanguageString(), "ENG");
    EXPECT_STREQ(loc.GetCountryString(), "US");
    // A value outside the enumeration is accepted by the setter and shows up later: the string
    // getter yields null, and the InitLocalization() without arguments, which needs the code,
    // gives up with status 2.
    loc.SetCountry(LOCALIZATION_COUNTRIES_e(99));
    EXPECT_EQ(loc.GetCountryString(), nullptr);
    EXPECT_EQ(loc.InitLocalization(), 2);
    EXPECT_TRUE(Asserted("Could not find country code."));
    // The cast picks the overload that takes a string pointer. A null pointer gives the same
    // status 2.
    EXPECT_EQ(loc.InitLocalization(static_cast<const char*>(nullptr)), 2);
}

// Case conversion must leave printf directives alone, or a converted text would format its
// arguments wrongly. The rows fix what counts as a directive: flags such as "-" and "#", a width,
// "*", a precision with digits and the "l" prefix do. A space flag or a dot without digits does
// not, so "% d" becomes "% D" and "%.d" becomes "%.D".
TEST_F(LocalizationTest, CaseKeepsConversionDirectives) {
    struct Case {
        const char* in;
        const char* upper;
    } const cases[] = {
        {"a %s b %d %1d", "A %s B %d %1d"},
        {"x %-5.2f %ld %% y", "X %-5.2f %ld %% Y"},
        {"ends with %", "ENDS WITH %"},
        {"% d", "% D"},
        {"%.d", "%.D"},
        {"%#x and %*d", "%#x AND %*d"},
    };
    for (const Case& c : cases) {
        qv::core::String text(c.in);
        LocalizationInterface_c::ToUpper(&text, LOCALIZATION_PRODUCT_NONE, LOCALIZATION_LANGUAGE_ENG,
                                         LOCALIZATION_COUNTRY_US);
        EXPECT_STREQ(text.c_str(), c.upper) << c.in;
    }
    // An unrecognized directive is plain text, so its letter is converted too, and here the result
    // happens to read as a valid "%s".
    qv::core::String lower("MiXeD %S");
    LocalizationInterface_c::ToLower(&lower, LOCALIZATION_PRODUCT_NONE, LOCALIZATION_LANGUAGE_ENG,
                                     LOCALIZATION_COUNTRY_US);
    EXPECT_STREQ(lower.c_str(), "mixed %s");  // "S" is no conversion
}

// The same letter converts differently by language and country. German turns sharp s into "SS", so
// the text can grow, while English leaves it. French capitals lose their accents, and French lower
// case leaves an accented capital as it is, so only the T changes. The last row is malformed
// UTF-8: its two bytes are taken as code points 0xFF and 0xC3 and written back as four bytes.
TEST_F(LocalizationTest, CaseRulesByLanguageAndCountry) {
    struct Case {
        const char* in;
        LOCALIZATION_LANGUAGES_e language;
        LOCALIZATION_COUNTRIES_e country;
        LOCALIZATION_CASES_e mode;
        const char* out;
    } const cases[] = {
        {"stra\u00dfe", LOCALIZATION_LANGUAGE_GER, LOCALIZATION_COUNTRY_DE, LOCALIZATION_CASE_UPPER, "STRASSE"},
        {"stra\u00dfe", LOCALIZATION_LANGUAGE_ENG, LOCALIZATION_COUNTRY_US, LOCALIZATION_CASE_UPPER, "STRA\u00dfE"},
        {"\u00e9t\u00e9", LOCALIZATION_LANGUAGE_FRE, LOCALIZATION_COUNTRY_FR, LOCALIZATION_CASE_UPPER, "ETE"},
        {"\u00e9t\u00e9", LOCALIZATION_LANGUAGE_ENG, LOCALIZATION_COUNTRY_US, LOCALIZATION_CASE_UPPER, "\u00c9T\u00c9"},
        {"\u00c9T\u00c9", LOCALIZATION_LANGUAGE_ENG, LOCALIZATION_COUNTRY_US, LOCALIZATION_CASE_LOWER, "\u00e9t\u00e9"},
        {"\u00c9T\u00c9", LOCALIZATION_LANGUAGE_FRE, LOCALIZATION_COUNTRY_FR, LOCALIZATION_CASE_LOWER, "\u00c9t\u00c9"},
        {"\u0153uvre \u2026", LOCALIZATION_LANGUAGE_ENG, LOCALIZATION_COUNTRY_US, LOCALIZATION_CASE_UPPER,
         "\u0152UVRE \u2026"},
        {"\xff\xc3", LOCALIZATION_LANGUAGE_ENG, LOCALIZATION_COUNTRY_US, LOCALIZATION_CASE_UPPER, "\u00ff\u00c3"},
    };
    for (const Case& c : cases) {
        qv::core::String text(c.in);
        LocalizationInterface_c::InternalCommonToUpperLower(&text, LOCALIZATION_PRODUCT_NONE, c.language, c.country,
                                                            c.mode);
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    // The result is the number of bytes written. The four values fall in the four UTF-8 length
    // ranges, which end at 0x7F, 0x7FF and 0xFFFF, and the last one fills the buffer completely.
    char bytes[4];
    EXPECT_EQ(LocalizationInterface_c::ConvertIntToUTF8Bytes(0x41, bytes), 1);
    EXPECT_EQ(LocalizationInterface_c::ConvertIntToUTF8Bytes(0xE9, bytes), 2);
    EXPECT_EQ(LocalizationInterface_c::ConvertIntToUTF8Bytes(0x20AC, bytes), 3);
    EXPECT_EQ(LocalizationInterface_c::ConvertIntToUTF8Bytes(0x1F600, bytes), 4);
}

TEST_F(LocalizationTest, CollationOrder) {
    using L = LocalizationInterface_c;
    EXPECT_EQ(L::CompareUTF8StringsN("a", "A", 5), -1);
    EXPECT_EQ(L::CompareUTF8StringsN("A", "\u00e0", 5), -1);
    EXPECT_EQ(L::CompareUTF8StringsN("\u00e0", "b", 5), -1);
    EXPECT_EQ(L::CompareUTF8StringsN("b", "a", 5), 1);
    EXPECT_EQ(L::CompareUTF8StringsN("abc", "abd", 2), 0);
    EXPECT_EQ(L::CompareUTF8StringsN("same", "same", 99), 0);
    // Texts that differ at characters without a rank are still different.
    EXPECT_NE(L::CompareUTF8StringsN("x!", "x?", 5), 0);
    // A longer text sorts after its own prefix even when the extra character has no rank.
    EXPECT_EQ(L::CompareUTF8StringsN("ab", "ab!", 5), -1);
    EXPECT_EQ(L::CompareUTF8Strings("ab", "ab"), 0);
    EXPECT_NE(L::CompareUTF8Strings("ab", "aB"), 0);
    // Ranks start with the ten digits at 0 to 9, which puts 'a' at 10. A character outside the
    // ranking gets -1.
    EXPECT_EQ(L::GetCollationIndex('0'), 0);
    EXPECT_EQ(L::GetCollationIndex('a'), 10);
    EXPECT_EQ(L::GetCollationIndex(0x17B), 131);
    EXPECT_EQ(L::GetCollationIndex('!'), -1);
}

// The number after "%" is an argument position, not a width, so a translation can reorder its
// arguments. The arguments are still passed in position order: 7 is number 1 and "Ann" is number
// 2. The result, 21, is the length without the terminator, and a lone "%" at the end is copied.
TEST_F(LocalizationTest, NumberedFormats) {
    char out[128];
    EXPECT_EQ(LocalizationInterface_c::SPrintFWithOrder(out, "%2s has %1d goals, 100%", 7, "Ann"), 21);
    EXPECT_STREQ(out, "Ann has 7 goals, 100%");
    // Positions 1, 3, 2 print 'x', 9 and 1.5. The arguments differ in type, so each must be
    // fetched with the type its own directive names, in position order and not in order of
    // appearance.
    LocalizationInterface_c::SPrintFWithOrder(out, "%1c%3u%2f", 'x', 1.5, 9u);
    EXPECT_STREQ(out, "x91.500000");
    // Two directives both name position 1, so position 2 has no directive. That raises the
    // assertion, yet the first argument is still printed twice.
    LocalizationInterface_c::SPrintFWithOrder(out, "%1d and %1d", 4);
    EXPECT_TRUE(Asserted("Missing parameter '2' from format string."));
    EXPECT_STREQ(out, "4 and 4");
}

// An override hides the table's text without changing it. The first attempt gives the text the
// table already holds, so status 4 comes back and nothing is stored. Overriding "bye" twice
// replaces the entry, so the count stays 1, and an identifier the table lacks is accepted as well.
TEST_F(LocalizationTest, Overrides) {
    LocalizationInterface_c loc;
    ASSERT_EQ(Load(loc), 1);
    loc.EnableMetricsTracking();
    EXPECT_EQ(loc.EnableStringOverrides(3, 20), 1);
    qv::core::String text("Bye");
    EXPECT_EQ(loc.AddStringOverride("bye", &text), 4);
    EXPECT_EQ(loc.GetNumberOfStringOverrides(), 0u);
    text = "So long";
    EXPECT_EQ(loc.AddStringOverride("bye", &text), 1);
    text = "Later";
    EXPECT_EQ(loc.AddStringOverride("bye", &text), 1);
    EXPECT_EQ(loc.GetNumberOfStringOverrides(), 1u);
    text = "Brand new";
    EXPECT_EQ(loc.AddStringOverride("unknown", &text), 1);
    text = "Hi";
    EXPECT_EQ(loc.AddStringOverride("hello", &text), 1);
    // Sets the counts to zero here, so the hit counts checked below come from the reads that
    // follow.
    loc.ResetAllStringsHitCount();

    qv::core::String read;
    EXPECT_EQ(loc.GetString(&read, "bye", LOCALIZATION_CASE_UPPER), 1);
    EXPECT_STREQ(read.c_str(), "LATER");
    EXPECT_EQ(loc.GetString(&read, "unknown", LOCALIZATION_CASE_NONE), 1);
    EXPECT_STREQ(read.c_str(), "Brand new");
    EXPECT_EQ(loc.GetStringHitCount("bye"), 0);  // overrides are not counted

    // count carries the capacity in and the number of keys written out. Three overrides exist and
    // two fit, so the assertion is raised, the call still returns 1, and the keys come out in
    // ascending order.
    unsigned keys[2];
    unsigned count = 2;
    EXPECT_EQ(loc.EnumerateStringOverrideHashIds(keys, &count), 1);
    EXPECT_TRUE(Asserted("uMaxItems is being exceeded."));
    EXPECT_EQ(count, 2u);
    EXPECT_LT(keys[0], keys[1]);

    // With the override gone the table's text shows again, and this read is the first one to be
    // counted.
    loc.RemoveStringOverride("bye");
    EXPECT_EQ(loc.GetString(&read, "bye", LOCALIZATION_CASE_NONE), 1);
    EXPECT_STREQ(read.c_str(), "Bye");
    EXPECT_EQ(loc.GetStringHitCount("bye"), 1);
    loc.RemoveAllStringOverrides();
    EXPECT_EQ(loc.GetNumberOfStringOverrides(), 0u);
    EXPECT_EQ(loc.DisableStringOverrides(), 1);
    EXPECT_EQ(loc.GetString(&read, "hello", LOCALIZATION_CASE_NONE), 1);
    EXPECT_STREQ(read.c_str(), "Hello %1s");
    loc.DisableMetricsTracking();
}

// The hit callbacks are plain functions without a context argument, so they record into this
// shared list. It outlives a test, so a test must clear it before use.
std::vector<std::pair<unsigned, int>>& Hits() {
    static std::vector<std::pair<unsigned, int>> hits;
    return hits;
}
void OnHit(unsigned hash, int16_t count) { Hits().push_back({hash, count}); }
// Stored as -1 to tell a first hit from an ordinary one, whose count starts at 1.
void OnFirstHit(unsigned hash) { Hits().push_back({hash, -1}); }

TEST_F(LocalizationTest, HitCounts) {
    LocalizationInterface_c loc;
    ASSERT_EQ(Load(loc), 1);
    Hits().clear();
    EXPECT_EQ(loc.EnableMetricsTracking(), 1);
    loc.SetStringHitCallback(OnHit);
    loc.SetStringFirstHitCallback(OnFirstHit);
    qv::core::String text;
    loc.GetString(&text, "cafe", LOCALIZATION_CASE_NONE);
    loc.GetString(&text, "cafe", LOCALIZATION_CASE_NONE);
    const unsigned cafe = DBoHashString("cafe");
    // Two reads give three entries, because the first read calls both callbacks, the first-hit one
    // before the counting one.
    ASSERT_EQ(Hits().size(), 3u);
    EXPECT_EQ(Hits()[0], std::make_pair(cafe, -1));
    EXPECT_EQ(Hits()[1], std::make_pair(cafe, 1));
    EXPECT_EQ(Hits()[2], std::make_pair(cafe, 2));
    EXPECT_EQ(loc.GetStringHitCount("cafe"), 2);
    // The count is a signed 16-bit value and wraps: one more read after 32767 gives -32768.
    loc.SetStringHitCount(cafe, 32767);
    loc.GetString(&text, "cafe", LOCALIZATION_CASE_NONE);
    EXPECT_EQ(loc.GetStringHitCount(cafe), -32768);
    // Texts the table lacks have no count.
    EXPECT_EQ(loc.GetStringHitCount("nothing"), 0);
    EXPECT_TRUE(Asserted("Could not get hitcount!"));
    // Turning tracking off discards the counts, so "cafe" starts again from 0.
    loc.DisableMetricsTracking();
    loc.EnableMetricsTracking();
    EXPECT_EQ(loc.GetStringHitCount("cafe"), 0);
}

}  // namespace
}  // namespace dbotest
