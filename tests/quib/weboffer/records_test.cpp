// Web-offer screen records: index checks, button styles, the credit setters'
// room answers, texts kept inside their fields whatever the library sends,
// the news word index and the form's valid fields, both from raw library
// bytes and from records the library builds out of a script.
#include <cstring>
#include <string>
#include <vector>

#include "pellnet/webofferapi.h"
#include "quib/weboffer/weboffer_credit.h"
#include "quib/weboffer/weboffer_form.h"
#include "quib/weboffer/weboffer_news.h"
#include "quib/weboffer/weboffer_screens.h"
#include "tests/quib/weboffer/weboffer_fixture.h"

namespace {

using namespace Quib;

class RecordsTest : public QuibTest::WebOfferTest {};

// A library instance running one script, for records built by the library.
class LibraryScript {
  public:
    explicit LibraryScript(const std::string& script) : m_Buffer(256 * 1024) {
        offer = WebOfferCreate(m_Buffer.data(), static_cast<int32_t>(m_Buffer.size()));
        WebOfferExecute(offer, script.c_str());
    }
    ~LibraryScript() { WebOfferDestroy(offer); }
    WebOfferRefT* offer = nullptr;

  private:
    std::vector<uint8_t> m_Buffer;
};

void PutButton(uint8_t* record, size_t offset, char style, const char* label, uint32_t value) {
    record[offset] = static_cast<uint8_t>(style);
    memcpy(record + offset + 1, label, strlen(label));
    for (int i = 0; i < 4; ++i) record[offset + 41 + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

TEST_F(RecordsTest, ButtonStylesAndValuesComeFromTheLibraryBytes) {
    uint8_t record[WEBOFFER_ALERT_SIZE] = {};
    PutButton(record, 1124, ' ', "QUIB_OK", 7);
    PutButton(record, 1124 + 45, '^', "QUIB_BUY", 0x01020304);
    PutButton(record, 1124 + 90, 'x', "ODD", 0);
    WebOfferAlertConcrete alert;
    alert.FillFromRecord(record);
    struct Case {
        uint32_t index;
        int style;
        char styleChar;
        const char* text;
        uint32_t value;
        bool valid;
    } cases[] = {{0, 32, ' ', "QUIB_OK", 7, true},
                 {1, 94, '^', "QUIB_BUY", 0x01020304, true},
                 {2, 0, 'x', "ODD", 0, true},
                 {3, 0, '\0', "", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        WebOfferButton* button = alert.GetButton(c.index);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetStyle(), c.style);
        EXPECT_EQ(button->GetStyleChar(), c.styleChar);
        EXPECT_STREQ(button->GetText(), c.text);
        EXPECT_EQ(button->GetValue(), c.value);
        EXPECT_EQ(button->IsValid(), c.valid);
    }
}

TEST_F(RecordsTest, IndexesPastTheFixedCountsReportAndAnswerNull) {
    WebOfferHTTPConcrete http;
    WebOfferMenuConcrete menu;
    WebOfferArticlesConcrete articles;
    WebOfferCreditConcrete credit;
    WebOfferPromoConcrete promo;
    EXPECT_NE(menu.GetButton(7), nullptr);
    EXPECT_NE(http.GetButton(0), nullptr);
    EXPECT_TRUE(facade.debug.reports.empty());

    struct Case {
        bool answeredNull;
        const char* expression;
        const char* message;
    } cases[] = {
        {http.GetButton(1) == nullptr, "uButtonNum < QUIB_WEBOFFER_HTTP_NUMBUTTONS",
         "Asked for a button number [1] in an array of [1] buttons"},
        {menu.GetButton(8) == nullptr, "uButtonNum < QUIB_WEBOFFER_MENU_NUMBUTTONS",
         "Asked for a button number [8] in an array of [8] buttons."},
        {articles.GetFixedImage(4) == nullptr, "uFixedImageNum < QUIB_WEBOFFER_ARTICLES_NUMFIXEDIMAGES",
         "Asked for a fixed image number [4] in an array of [4] fixed images."},
        {credit.GetFixedImage(9) == nullptr, "uFixedImageNum < QUIB_WEBOFFER_CREDIT_NUMFIXEDIMAGES",
         "Asked for a fixed image number [9] in an array of [4] fixed images"},
        {promo.GetButton(4) == nullptr, "uButtonNum < QUIB_WEBOFFER_PROMO_NUMBUTTONS",
         "Asked for a button number [4] in an array of [4] buttons."},
        {articles.GetArticle(16) == nullptr, "uArticleNum < QUIB_WEBOFFER_ARTICLES_NUMARTICLES",
         "Article number [16] does not exist in an article list of [0]"},
    };
    ASSERT_EQ(facade.debug.reports.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].message);
        EXPECT_TRUE(cases[i].answeredNull);
        EXPECT_EQ(facade.debug.reports[i].expression, cases[i].expression);
        EXPECT_EQ(facade.debug.reports[i].message, cases[i].message);
    }
}

TEST_F(RecordsTest, CreditSettersAnswerTheRoomLeft) {
    WebOfferCreditConcrete credit;
    EXPECT_EQ(credit.SetFirstName(nullptr), 100u);
    EXPECT_EQ(credit.SetFirstName("Ann"), 96u);
    EXPECT_STREQ(credit.GetFirstName(), "Ann");
    EXPECT_EQ(credit.SetCardNumber(std::string(60, '4').c_str()), 0u);
    EXPECT_EQ(std::string(credit.GetCardNumber()), std::string(39, '4'));
    EXPECT_EQ(credit.SetCountry("Norway"), 43u);
    // Address lines are chosen modulo 2.
    credit.SetAddress("line one", 2);
    credit.SetAddress("line two", 3);
    EXPECT_STREQ(credit.GetAddress(0), "line one");
    EXPECT_STREQ(credit.GetAddress(1), "line two");
    credit.SetExpiryMonth(11);
    credit.SetExpiryYear(2031);
    EXPECT_EQ(credit.GetExpiryMonth(), 11);
    EXPECT_EQ(credit.GetExpiryYear(), 2031);
}

TEST_F(RecordsTest, UnterminatedLibraryTextsStayInsideTheirFields) {
    uint8_t record[WEBOFFER_ARTICLES_SIZE];
    memset(record, 'A', sizeof record);
    WebOfferArticlesConcrete articles;
    articles.FillFromRecord(record);
    EXPECT_EQ(strlen(articles.GetTitle()), 63u);
    EXPECT_EQ(articles.GetNumValidArticles(), 16u);
    EXPECT_EQ(strlen(articles.GetArticle(5)->GetType()), 3u);
    EXPECT_EQ(strlen(articles.GetArticle(15)->GetDescription()), 511u);
    EXPECT_EQ(strlen(articles.GetButton(3)->GetText()), 39u);
    EXPECT_EQ(strlen(articles.GetFixedImage(3)->GetName()), 31u);

    uint8_t form[WEBOFFER_FORM_SIZE];
    memset(form, 'B', sizeof form);
    WebOfferFormConcrete formRecord;
    formRecord.FillFromRecord(form, nullptr);
    EXPECT_EQ(formRecord.GetNumValidFields(), 16u);
    EXPECT_EQ(strlen(formRecord.GetFieldName(15)), 63u);
    EXPECT_EQ(strlen(formRecord.GetFieldUserValue(15)), 127u);
    EXPECT_EQ(formRecord.GetListItem(0, 0), nullptr);  // style 'BBBB' is no list
}

TEST_F(RecordsTest, TheLibraryBuildsRecordsFromTheScriptFields) {
    LibraryScript script(
        "%{\n CMD=alrt TITLE=\"Hello\" IMAGE=logo MESG=\"Two words\" COLOR=0x11223344"
        " BTN1=QUIB_OK BTN1-GOTO=\"$exit=0\" BTN2=^QUIB_BUY\n%}\n");
    WebOfferAlertConcrete alert;
    alert.Fill(script.offer);
    EXPECT_STREQ(alert.GetTitle(), "Hello");
    EXPECT_STREQ(alert.GetBody(), "Two words");
    EXPECT_TRUE(alert.HasImage());
    EXPECT_EQ(alert.GetColour(), 0x11223344u);
    EXPECT_STREQ(alert.GetButton(0)->GetText(), "QUIB_OK");
    EXPECT_EQ(alert.GetButton(0)->GetValue(), 1u);
    EXPECT_EQ(alert.GetButton(1)->GetStyle(), 94);
    EXPECT_STREQ(alert.GetButton(1)->GetText(), "QUIB_BUY");
    EXPECT_FALSE(alert.GetButton(2)->IsValid());
    // A record of another command comes back empty.
    WebOfferMenuConcrete menu;
    menu.Fill(script.offer);
    EXPECT_STREQ(menu.GetTitle(), "");
}

TEST_F(RecordsTest, CreditListsAreReadThroughTheLibrary) {
    LibraryScript script("%{\n CMD=card COUNTRIES=\"Norway,Peru\" CARDTYPES=VISA YEAR-START=2026 YEAR-END=2036\n%}");
    WebOfferCreditConcrete credit;
    credit.Fill(script.offer);
    EXPECT_STREQ(credit.GetCountryListItem(1), "Peru");
    EXPECT_EQ(credit.GetCountryListItem(2), nullptr);
    EXPECT_STREQ(credit.GetCardTypeListItem(0), "VISA");
    EXPECT_EQ(credit.GetExpiryYearStart(), 2026);
    EXPECT_EQ(credit.GetExpiryYearEnd(), 2036);
}

TEST_F(RecordsTest, FormFieldsCountOnlyNamedOnesAndCheckTheirStyles) {
    LibraryScript script(
        "%{\n CMD=form TITLE=Sign FLD1-NAME=user FLD1-STYLE=0 FLD1-VALUE=ann"
        " FLD2-NAME=team FLD2-STYLE=1 FLD2-LIST=\"Reds,Blues,Greens\""
        " FLD4-NAME=mail FLD4-STYLE=6 FLD4-WIDTH=30\n%}");
    WebOfferFormConcrete form;
    form.Fill(script.offer);
    EXPECT_EQ(form.GetNumValidFields(), 3u);
    EXPECT_STREQ(form.GetString(0), "ann");
    EXPECT_STREQ(form.GetListItem(1, 2), "Greens");
    EXPECT_EQ(form.GetListItem(1, 3), nullptr);
    EXPECT_EQ(form.GetListItem(0, 0), nullptr);
    EXPECT_TRUE(facade.debug.reports.empty());

    // The blank third field pushes the fourth out of range.
    EXPECT_EQ(form.GetFieldName(3), nullptr);
    EXPECT_EQ(facade.debug.Count("Asked for the NAME of field [3] in an array of [3] fields."), 1);
    EXPECT_EQ(form.SetUserValue(3, "x"), 0u);
    EXPECT_EQ(facade.debug.Count("Tried to set the USER_VALUE of field [3]"), 1);

    // A style getter on a field of another style reports and answers the value.
    EXPECT_STREQ(form.GetEmailString(0), "ann");
    EXPECT_EQ(facade.debug.reports.back().expression, "(GetFieldType(iField) == QUIB_WEBOFFER_FIELD_STYLE_EMAIL)");
    EXPECT_EQ(form.SetUserValue(0, "bob"), 124u);
    EXPECT_STREQ(form.GetFieldUserValue(0), "bob");
}

class NewsTest : public RecordsTest {
  protected:
    std::string Word(uint32_t index) {
        char buffer[64];
        const char* word = news.GetWord(index, buffer, sizeof buffer);
        return word != nullptr ? word : "<null>";
    }
    void Fill(const char* text, int32_t style = 0) {
        uint8_t record[WEBOFFER_NEWS_SIZE] = {};
        memcpy(record, "Title", 5);
        for (int i = 0; i < 4; ++i) record[284 + i] = static_cast<uint8_t>(static_cast<uint32_t>(style) >> (8 * i));
        news.FillFromRecord(record, text);
    }
    WebOfferNewsConcrete news;
};

TEST_F(NewsTest, WordsAreSeparatorsOrRunsBetweenThem) {
    struct Case {
        const char* text;
        uint32_t numWords;
        std::vector<std::string> words;
    } cases[] = {
        {"a b", 2, {"a", " ", "b"}},
        // A text ending in a separator ends with an empty word.
        {"one/two\r\n", 5, {"one", "/", "two", "\r", "\n", ""}},
        {"word", 0, {"word"}},
        {"", 0, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fill(c.text);
        EXPECT_EQ(news.GetNumWords(), c.numWords);
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(Word(static_cast<uint32_t>(i)), c.words[i]) << i;
    }
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(NewsTest, InOrderReadsUseTheCacheAndJumpsUseTheMarkers) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "w" + std::to_string(i) + " ";  // 40,000 words, two per entry
    Fill(text.c_str());
    EXPECT_EQ(news.GetNumWords(), 40000u);
    EXPECT_EQ(news.GetValidWordMarkers(), 256u);
    EXPECT_EQ(facade.debug.Count("Out of word markers in news article."), 1);
    EXPECT_EQ(facade.debug.reports.back().severity, Quib::kSeverityWarning);
    EXPECT_EQ(Word(39998), "w19999");  // beyond the last marker: walked from it
    EXPECT_EQ(Word(300), "w150");
    EXPECT_FALSE(news.LastWordWasCached());
    EXPECT_EQ(Word(301), " ");
    EXPECT_TRUE(news.LastWordWasCached());
    EXPECT_EQ(Word(302), "w151");
    EXPECT_TRUE(news.LastWordWasCached());
}

TEST_F(NewsTest, BadRequestsReport) {
    Fill(nullptr, 3);
    EXPECT_EQ(facade.debug.Count("WebOffer: Illegal style [3] specified in weboffer script - should be in the range [0..2]"),
              1);
    EXPECT_EQ(news.GetNumWords(), 0u);
    EXPECT_EQ(Word(0), "<null>");
    EXPECT_EQ(facade.debug.Count("No news words to fetch - news pointer is NULL."), 1);

    Fill("abcdefghij");
    char small[4];
    EXPECT_STREQ(news.GetWord(0, small, sizeof small), "abc");
    EXPECT_EQ(facade.debug.Count("Word is too long [11] for the destination buffer of length [4]"), 1);
    EXPECT_EQ(news.GetWord(0, nullptr, 0), nullptr);
    EXPECT_EQ(facade.debug.Count("sent to receive a word"), 1);

    // The deprecated form asserts once per process, then warns.
    uint32_t length = 0;
    facade.debug.Clear();
    const char* word = news.GetWord(0, length);
    EXPECT_EQ(std::string(word, length), "abcdefghij");
    news.GetWord(0, length);
    ASSERT_EQ(facade.debug.reports.size(), 2u);
    EXPECT_EQ(facade.debug.reports[0].severity, Quib::kSeverityAssertion);
    EXPECT_EQ(facade.debug.reports[1].severity, Quib::kSeverityWarning);
}

}  // namespace
