// The web offer service: the collections it hands the screens, the texts it
// checks, and its module's life from Initialize to Terminate.
#include <cstring>

#include "tests/quibinterface/common/weboffer/web_offer_fixture.h"

namespace QuibTest {
namespace {

TEST_F(WebOfferServiceTest, ValidatesTextsByType) {
    struct Case {
        int32_t type;
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {0, "12", false},           {0, "123", true},           {0, "12a4", false},
        {1, " abc", false},         {2, "a b", true},           {3, "ab", false},
        {4, "joe@mail.com", true},  {4, "joe@mail", false},     {4, "@joe@mail.com", true},
        {4, "@mail.com", false},    {4, "joe@.com", false},     {4, "joe@mail.", false},
    };
    for (const Case& c : cases) {
        // All rows share the one check below; the trace tells which type and text failed.
        SCOPED_TRACE(std::to_string(c.type) + " '" + c.text + "'");
        EXPECT_EQ(service->ValidateString(c.type, c.text), c.valid);
    }
    // Comes before the unknown type on purpose: a text that fails is a normal answer and reports
    // nothing, while type 9 does report.
    EXPECT_TRUE(game.debug.reports.empty());
    EXPECT_FALSE(service->ValidateString(9, "anything"));
    EXPECT_EQ(game.debug.Count("CWebOffer::ValidateString: unknown string type = 9."), 1);
}

TEST_F(WebOfferServiceTest, ListsTakeOnlyWholeEntries) {
    // Room for 11 characters and the closing zero.
    char list[12] = "";
    CWebOffer::AppendListEntry(list, sizeof list, "", "one");
    CWebOffer::AppendListEntry(list, sizeof list, "^", "two");
    EXPECT_STREQ(list, "one|^two");
    CWebOffer::AppendListEntry(list, sizeof list, "", "four");  // 8 + 1 + 4 does not fit in 11
    EXPECT_STREQ(list, "one|^two");
    // 8 + 1 + 2 = 11 fills the list exactly. An entry that was left out does not keep a later,
    // shorter one from being added.
    CWebOffer::AppendListEntry(list, sizeof list, "", "ab");
    EXPECT_STREQ(list, "one|^two|ab");
}

TEST_F(WebOfferServiceTest, LongArticleTitlesAreCutAtABlank) {
    char out[80];
    // 61 characters is the longest title here that passes unchanged.
    const std::string exact(61, 'x');
    CWebOffer::CutArticleTitle(exact.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), exact);

    // The blank is at index 50, within the first 61 characters, so the title ends before it and
    // the blank itself goes too: 50 letters and three dots.
    const std::string words = std::string(50, 'a') + " " + std::string(19, 'b');  // 70 characters
    CWebOffer::CutArticleTitle(words.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(50, 'a') + "...");

    // Without a blank there is no better place, so the cut falls after 61 characters. With the
    // dots that makes 64, which fits in out.
    const std::string solid(70, 'z');
    CWebOffer::CutArticleTitle(solid.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(61, 'z') + "...");
}

TEST_F(WebOfferServiceTest, AlertDetailsWriteButtonsWithMarkersAndPlaceholders) {
    service->Initialize();
    ASSERT_NE(service->module, nullptr);
    // The second button has no text and is written as "~", so the third keeps its position. A
    // blank style adds no marker; '^' is put before the text, which gives "OK|~|^Buy".
    service->module->alert.buttons = {ScriptedButton("OK"), ScriptedButton("", ' '), ScriptedButton("Buy", '^')};
    RecordingCollection out;
    service->AlertGetDetails(&out);
    EXPECT_EQ(out.values["strTitle"], "Alert");
    EXPECT_EQ(out.values["strBody"], "Body");
    EXPECT_EQ(out.values["nColor"], std::to_string(0x00FF00));
    EXPECT_EQ(out.values["strButtons"], "OK|~|^Buy");
    // Uses count, because out.values["strImage"] would add the entry it looks for.
    EXPECT_EQ(out.values.count("strImage"), 0u);

    service->module->alert.image = "banner";
    service->AlertGetDetails(&out);
    EXPECT_EQ(out.values["strImage"], "banner");
    EXPECT_EQ(out.values["imgWdt"], "0");  // the module has no such image
    EXPECT_EQ(out.values["imgHgt"], "0");
}

TEST_F(WebOfferServiceTest, ArticlesListTheirEntriesAndFixedImages) {
    service->Initialize();
    ScriptedArticles& articles = service->module->articles;
    // The second title has 40 + 1 + 30 = 71 characters, so it is cut at its blank and comes out as
    // 40 letters and three dots. It has no image, and its entry must not get a strImage.
    articles.articles = {ScriptedArticle("First", "pic"), ScriptedArticle(std::string(40, 'w') + " " + std::string(30, 'v'))};
    articles.fixedImages = {ScriptedFixedImage("top"), ScriptedFixedImage("")};
    RecordingCollection details;
    service->ArticlesGetDetails(&details);
    EXPECT_EQ(details.values["strFixedImages"], "top|~");
    RecordingVector list;
    service->GetArticles(&list);
    // Two entries, the number of valid articles, not the 16 that GetNumArticles reports.
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0]["strTitle"], "First");
    EXPECT_EQ(list.entries[0]["strImage"], "pic");
    EXPECT_EQ(list.entries[0]["strType"], "story");
    EXPECT_EQ(list.entries[1]["strTitle"], std::string(40, 'w') + "...");
    EXPECT_EQ(list.entries[1].count("strImage"), 0u);
}

// The field index is the end of each name on the way out and on the way back: strUserValue0
// belongs to field 0.
TEST_F(WebOfferServiceTest, FormsGoOutFieldByFieldAndComeBackWithTheUsersValues) {
    service->Initialize();
    ScriptedForm& form = service->module->form;
    form.fields = {{"Name", Quib::QUIB_WEBOFFER_FIELD_STYLE_STRING, "Ann", {}},
                   {"Team", Quib::QUIB_WEBOFFER_FIELD_STYLE_LIST, "Reds", {"Reds", "Blues"}}};
    form.valid = 2;
    RecordingCollection out;
    service->FormGetInfo(&out);
    EXPECT_EQ(out.values["nValidFields"], "2");
    EXPECT_EQ(out.values["strFieldName0"], "Name");
    EXPECT_EQ(out.values["strUserValue0"], "Ann");
    EXPECT_EQ(out.values["nMaxWidth1"], "11");
    EXPECT_EQ(out.values["nStyle1"], "1");
    // The items are joined with '|', in the same way as buttons. Field 0 is a string field and
    // gets no such entry.
    EXPECT_EQ(out.values["strListValues1"], "Reds|Blues");
    EXPECT_EQ(out.values.count("strListValues0"), 0u);

    EnteredValues entered;
    // Each value comes with the style of its field, 0 for the string and 1 for the list, the same
    // numbers FormGetInfo wrote.
    entered.values = {{"strUserValue0", "Bob"}, {"nStyle0", "0"}, {"strUserValue1", "Blues"}, {"nStyle1", "1"}};
    service->FormRespond(3, &entered);
    EXPECT_EQ(form.fields[0].value, "Bob");
    EXPECT_EQ(form.fields[1].value, "Blues");
    // The button number reaches the module once, after both values have arrived in the form.
    EXPECT_EQ(service->module->answers, std::vector<std::string>{"form 3"});

    // The fields are still there; the valid count alone decides that the form is reported as
    // empty.
    form.valid = 0;
    service->FormGetInfo(&out);
    EXPECT_EQ(game.debug.Count("CWebOffer::FormGetInfo - Form doesn't contain any valid fields."), 1);
}

TEST_F(WebOfferServiceTest, TheModuleLivesFromInitializeToTerminate) {
    RecordingCollection out;
    service->ResourceCleanup();  // nothing before Initialize
    service->AlertGetDetails(&out);
    EXPECT_EQ(game.debug.Count("CWebOffer::AlertGetDetails called on a deinitialized adaptor"), 1);
    EXPECT_EQ(service->Process(), 0);
    EXPECT_EQ(game.debug.Count("CWebOffer::Process called on a deinitialized adaptor"), 1);
    // Starts as "x", so that an empty result cannot simply be the buffer's first content.
    char word[8] = "x";
    EXPECT_STREQ(service->GetWordIndex(0, word, sizeof word), "");
    EXPECT_EQ(game.debug.Count("CWebOffer::GetWordIndex could not run because weboffer is not initialized."), 1);

    // Taken before Initialize and compared after Terminate, to show that everything drawn from
    // this heap was given back.
    const size_t before = game.webOfferHeap.Outstanding();
    service->Initialize();
    EXPECT_EQ(game.webOfferHeap.lastSize, CWebOffer::kParagraphBufferSize);
    // A second Initialize changes nothing: created stays 1, so the module and what it recorded are
    // kept.
    service->Initialize();
    EXPECT_TRUE(service->IsInitialized());
    EXPECT_EQ(service->created, 1);
    service->ResourceCleanup();
    service->MediaRespond(2);
    // Must be read before Terminate, after which the module pointer may no longer be used.
    EXPECT_EQ(service->module->answers, (std::vector<std::string>{"cleanup", "media 2"}));

    service->Terminate();
    EXPECT_FALSE(service->IsInitialized());
    EXPECT_EQ(service->GetWebOffer(), nullptr);
    EXPECT_EQ(game.webOfferHeap.Outstanding(), before);
    // Without a module the media answer is reported and still announced.
    service->MediaRespond(1);
    EXPECT_EQ(game.debug.Count("CWebOffer::MediaRespond called on a deinitialized adaptor"), 1);
    EXPECT_EQ(service->ResourceGetList(), nullptr);
}

}  // namespace
}  // namespace QuibTest
