// Texts from the server as the screens show them: each bad byte and each
// control character becomes U+FFFD, the rest of the text stays, and what the
// collections hand the scripts is that form.
#include <string>

#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"
#include "quibinterface/trell_api_helper/shown_text.h"
#include "tests/quibinterface/support/binding_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

class ShownTextTest : public zqtest::BindingTest {};

const std::string R = "\xEF\xBF\xBD";

struct ShownCase {
    std::string in;
    std::string out;
};

TEST_F(ShownTextTest, EachBadByteIsReplacedAndTheRestOfTheRowKept) {
    const ShownCase cases[] = {
        {"Alice", "Alice"},
        {"", ""},
        {"Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // 2-, 3-, 4-byte
        {"Bo\xFF" "b", "Bo" + R + "b"},                        // a byte no character starts with
        {"\x80\x80x", R + R + "x"},                           // stray continuations, one each
        {"ab\xC3", "ab" + R},                                 // cut by the end
        {"\xE2\x82x", R + R + "x"},                           // cut by a plain byte
        {"\xC0\xAF/", R + R + "/"},                           // overlong
        {"\xE0\x80\xAF", R + R + R},                          // overlong, three bytes
        {"\xED\xA0\x80z", R + R + R + "z"},                   // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},                  // past U+10FFFF
        {"two\nlines", "two" + R + "lines"},                  // a line break cut its row
        {"tab\there\r", "tab" + R + "here" + R},
        {"del\x7F", "del" + R},
        {"c1\xC2\x85" "end", "c1" + R + R + "end"},          // NEL, a C1 control: both its bytes
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},                     // the first character past C1 stays
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(std::string(ShownText(c.in.c_str()).c_str()), c.out);
    }
    EXPECT_EQ(std::string(ShownText(nullptr).c_str()), "");
    for (const ShownCase& c : cases) {
        char copy[64];
        EXPECT_EQ(ShownTextCopy(c.in.c_str(), copy, int32_t(sizeof copy)), int32_t(c.out.size()));
        EXPECT_EQ(std::string(copy), c.out);
    }
}

// A buffer too small for the shown form holds its whole characters only.
TEST_F(ShownTextTest, ACopyIntoASmallBufferEndsOnAWholeCharacter) {
    char copy[6];
    EXPECT_EQ(ShownTextCopy("ab\xFF\xC3\xA9z", copy, int32_t(sizeof copy)), 8);
    EXPECT_EQ(std::string(copy), "ab" + R);
    EXPECT_EQ(ShownTextCopy("abcdefgh", copy, int32_t(sizeof copy)), 8);
    EXPECT_EQ(std::string(copy), "abcde");
    EXPECT_EQ(ShownTextCopy("abc", nullptr, 0), 3);
}

// A shown form past the string's maximum is refused whole: the empty text
// and one report, never a text cut piece by piece.
TEST_F(ShownTextTest, AShownFormPastTheMaximumIsRefusedWholeWithOneReport) {
    const std::string plain(size_t(kVyStringMaxLength), 'a');
    struct Case {
        const char* name;
        std::string in;
        size_t shown;  // 0: refused
    } cases[] = {
        {"plain, at the maximum", plain, size_t(kVyStringMaxLength)},
        {"plain, one past", plain + "a", 0},
        {"replaced, at the maximum", plain.substr(3) + "\xFF", size_t(kVyStringMaxLength)},
        {"replaced, one past", plain.substr(2) + "\xFF", 0},
        {"30,000 bad bytes and an a", std::string(30000, '\xFF') + "a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqtest::KivHost::Reports().clear();
        const VyStringC shown = ShownText(c.in.c_str());
        EXPECT_EQ(size_t(shown.GetLength()), c.shown);
        if (c.shown == 0) {
            EXPECT_STREQ(shown.c_str(), "");
            EXPECT_EQ(zqtest::KivHost::ReportCount(), zqtest::WhereChecked(size_t{1}))
                << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports().front() : std::string());
        } else {
            EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);
        }
    }
    zqtest::KivHost::Reports().clear();
}

TEST_F(ShownTextTest, CollectionsHandTheScriptsTheShownForm) {
    CSetDataCollectionVector rows;
    rows.BeginCollection();
    rows.SetNumEntries(1);
    rows.SetUTF8String(0, "name", "Eve\n\xFFx");
    auto* array = static_cast<KivArray*>(rows.EndCollection());
    sRoot->Set(VyStringC("rows"), array);
    ASSERT_EQ(array->GetLength(), 1);
    EXPECT_EQ(Describe(KivValue::LookupMember(array->GetAt(0), VyStringC("name"))), "s:Eve" + R + R + "x");

    CSetStringVector names;
    names.BeginCollection();
    names.SetString(0, "\x01host");
    auto* list = static_cast<KivArray*>(names.EndCollection());
    sRoot->Set(VyStringC("names"), list);
    ASSERT_EQ(list->GetLength(), 1);
    EXPECT_EQ(Describe(list->GetAt(0)), "s:" + R + "host");
}

}  // namespace
