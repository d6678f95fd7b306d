// The web offer adaptor as the screens use it: two offers side by side, each
// known to the image renderer under its own number, the news word ranges,
// the media methods with and without a media manager, and the objects the
// answer methods hand back.
#include <string>
#include <vector>

#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/value/kiv_value.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_web_offer.h"
#include "quibinterface/common/adaptors/script_event_sink.h"
#include "quibinterface/common/adaptors/web_offer_adaptor.h"
#include "quibinterface/common/renderer/custom_renderer.h"
#include "quibinterface/common/webmedia/web_media_manager.h"
#include "tests/quibinterface/support/binding_fixture.h"

namespace {

// The two offers and the renderer write into this one list, so a test can check the order of calls
// across objects and not just within one. SetUp empties it before each test, and some tests empty
// it again to drop their own preparation.
std::vector<std::string> gCalls;

// Stands in for the offer service. Methods whose order or arguments matter write to gCalls under
// the name given to the constructor; the rest do nothing or return a fixed value, such as 6 from
// Process.
class RecordingWebOffer final : public IWebOffer {
  public:
    explicit RecordingWebOffer(std::string name) : m_Name(std::move(name)) {}
    // The parameter is empty and no number is passed. The 0 or 1 that arrives at the sink
    // therefore comes from the pairing with the adaptor, which is what the first test checks.
    void Send(const char* event) { SendEventWithCallbackId(event, ""); }

    void Terminate() override {
        Record("Terminate");
        // IsInitialized reports this flag, so after Terminate the service counts as not
        // initialised again.
        initialized = false;
    }
    void Initialize() override {
        Record("Initialize");
        initialized = true;
    }
    Quib::WebOffer* GetWebOffer() override { return nullptr; }
    bool WebOfferQuery(uint8_t timeCheck, int32_t type) override {
        Record("Query " + std::to_string(timeCheck) + " " + std::to_string(type));
        return true;
    }
    bool WebOfferInstigate(uint8_t, int32_t) override { return true; }
    int32_t Process() override { return 6; }
    // Writes the offer's own name as the title, so the result alone tells which instance answered.
    void AlertGetDetails(ISetDataCollection* out) override { out->SetUTF8String("strTitle", m_Name.c_str()); }
    void AlertRespond(int32_t button) override { Record("AlertRespond " + std::to_string(button)); }
    void ArticlesGetDetails(ISetDataCollection*) override {}
    const char* ArticlesGetBackupImageInfo(const char*) override { return nullptr; }
    void GetArticles(ISetDataCollectionVector* out) override { out->SetNumEntries(0); }
    void ArticlesRespond(int32_t) override {}
    void HTTPGetDetails(ISetDataCollection*) override {}
    void HTTPRespond(int32_t) override {}
    void CreditGetDetails(ISetDataCollection*) override {}
    void CreditRespond(int32_t button, IGetDataCollection* entries) override {
        // Reads the name back through the collection the adaptor built from the script's object.
        // The buffer size goes along with it and leaves room for 15 characters and the terminator.
        char name[16];
        entries->GetUTF8String("sFirstName", name, sizeof name);
        Record("CreditRespond " + std::to_string(button) + " " + name);
    }
    void PromoGetDetails(ISetDataCollection*) override {}
    void PromoRespond(int32_t, const char*) override {}
    void NewsGetDetails(ISetDataCollection*) override {}
    const char* GetWordIndex(uint32_t index, char* buffer, uint32_t size) override {
        // Makes the word from its index, so a wrong start or a skipped index shows up in the text:
        // index 7 gives "w7".
        std::snprintf(buffer, size, "w%u", index);
        return buffer;
    }
    uint32_t GetNumWords() override { return lastWord; }
    void NewsRespond(int32_t) override {}
    void StoryGetDetails(ISetDataCollection*) override {}
    void StoryRespond(int32_t) override {}
    void MediaGetDetails(ISetDataCollection*) override {}
    void MediaRespond(int32_t) override {}
    const char* ResourceGetList() override { return nullptr; }
    void MenuGetDetails(ISetDataCollection*) override {}
    void MenuRespond(int32_t) override {}
    bool ValidateString(int32_t, const char*) override { return true; }
    void ResourceCleanup() override { Record("ResourceCleanup"); }
    void ClearOffer() override {}
    void FormGetInfo(ISetDataCollection*) override {}
    void FormRespond(int32_t button, IGetDataCollection*) override { Record("FormRespond " + std::to_string(button)); }
    bool IsInitialized() override { return initialized; }

    bool initialized = false;
    uint32_t lastWord = 9;  // the module counts words by the last one's index

  private:
    void Record(const std::string& call) { gCalls.push_back(m_Name + " " + call); }
    std::string m_Name;
};

class RecordingRenderer final : public CustomRenderer {
  public:
    RecordingRenderer() : CustomRenderer(kWebOfferRendererId) {}
    int32_t SetWebOffer(IWebOffer* offer, int32_t n) override {
        // The mask keeps the index inside the two slots whatever number arrives: 0 and 1 map to
        // themselves, and a 2 would land in slot 0. The call is still recorded with the unmasked
        // number.
        offers[n & 1] = offer;
        // The comma operator records the call first and then yields 0 as the return value.
        return Record("SetWebOffer " + std::to_string(n)), 0;
    }
    void ClearWebOffer(int32_t n) override { Record("ClearWebOffer " + std::to_string(n)); }
    void BeginInstance(int32_t n) override { Record("BeginInstance " + std::to_string(n)); }
    void EndInstance(int32_t n) override { Record("EndInstance " + std::to_string(n)); }
    void SetInstanceActive(int32_t n, bool on) override {
        Record("SetInstanceActive " + std::to_string(n) + (on ? " on" : " off"));
    }
    void ClearFailedImage() override { Record("ClearFailedImage"); }
    bool RenderCustomControl(const CustomControlRecord&) override { return false; }
    // Plain pointers to the fixture's offers, not owned. ClearWebOffer records its call but leaves
    // them set.
    IWebOffer* offers[2] = {};

  private:
    static void Record(const std::string& call) { gCalls.push_back("renderer " + call); }
};

class RecordingSink final : public IScriptEventSink {
  public:
    void CallScriptEvent(const char* adaptor, const char* event, const char* parameter, const char* id) override {
        // Joins the four texts with bars, so an empty parameter stays visible as two bars in a
        // row: "QUIB_WebOfferAdaptor|UPDATE||0".
        events.push_back(std::string(adaptor) + "|" + event + "|" + parameter + "|" + id);
    }
    std::vector<std::string> events;
};

class WebOfferAdaptorTest : public zqtest::BindingTest {
  protected:
    void SetUp() override {
        BindingTest::SetUp();
        gCalls.clear();
        // The sink is a member of the fixture, so TearDown has to set the pointer back to null
        // before the fixture goes away.
        SetScriptEventSink(&sink);
        renderers.AddRenderer(&renderer);
        adaptor = new WebOfferAdaptor();
        // The order of these two calls gives the numbers: first becomes instance 0 and second
        // instance 1. Swapping them would break the expectations of nearly every test here.
        adaptor->SetServiceInterface(&first);
        adaptor->SetServiceInterface(&second);
        // The calls below look the adaptor up by name in the script's root, so it has to be
        // registered first. The assertion stops the test here if that failed.
        adaptor->UpdateRegistration(Quib::QUIB_STATE_FRONT_END, true);
        ASSERT_TRUE(adaptor->IsRegistered());
    }
    void TearDown() override {
        // Some tests have already unregistered the adaptor, hence the check. It comes before
        // ClearAdaptor so that the services are still paired while unregistration ends their
        // instances.
        if (adaptor->IsRegistered()) adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
        first.ClearAdaptor();
        second.ClearAdaptor();
        SetScriptEventSink(nullptr);
        BindingTest::TearDown();
    }
    // Calls a method with arguments given last first, as the script pushes
    // them, and keeps the result in the root variable "r".
    void Call(const char* method, const std::string& reversedArguments, int count) {
        // The name "r" lies at the bottom of the stack until setvariable pairs it with the result.
        // With "5, true, 0" and 3 the first line reads push "r", 5, true, 0, 3,
        // "QUIB_WebOfferAdaptor", so the method sees 0, true, 5. The count must match the
        // arguments listed; an empty list adds no comma, which keeps the script well formed.
        Run("push \"r\"" + (reversedArguments.empty() ? std::string() : ", " + reversedArguments) + ", " +
            std::to_string(count) + ", \"QUIB_WebOfferAdaptor\"\n getvariable\n push \"" + method +
            "\"\n callmethod\n setvariable\n");
    }
    static std::string Member(KivValue* object, const char* name) {
        // A null object skips the lookup and goes to Describe as null, so a failed call shows as a
        // mismatch in the expectation and not as a crash.
        return Describe(object != nullptr ? KivValue::LookupMember(object, VyStringC(name)) : nullptr);
    }

    RecordingSink sink;
    // Declared before the renderer that is added to it, so it is destroyed after that renderer.
    CustomRenderManager renderers;
    RecordingRenderer renderer;
    RecordingWebOffer first{"first"};
    RecordingWebOffer second{"second"};
    WebOfferAdaptor* adaptor = nullptr;
};

TEST_F(WebOfferAdaptorTest, TwoOffersRunSideBySideUnderTheirOwnNumbers) {
    // Nothing has initialised the offer yet, so this one call sets it up: the renderer learns of
    // the offer, its instance begins, the service is initialised, and then the query runs with 1
    // for true and type 5.
    Call("WebOfferQuery", "5, true, 0", 3);
    EXPECT_EQ(Root("r"), "b:true");
    Call("WebOfferQuery", "6, false, 1", 3);
    Call("WebOfferQuery", "7, false, 0", 3);  // already initialised: not again
    // The last query adds a single entry, because instance 0 reports itself initialised by then.
    // Instance 1 went through the full sequence on its own, untouched by the first.
    EXPECT_EQ(gCalls, (std::vector<std::string>{
                          "renderer SetWebOffer 0", "renderer BeginInstance 0", "first Initialize", "first Query 1 5",
                          "renderer SetWebOffer 1", "renderer BeginInstance 1", "second Initialize", "second Query 0 6",
                          "first Query 0 7"}));
    EXPECT_EQ(renderer.offers[0], &first);
    EXPECT_EQ(renderer.offers[1], &second);

    first.Send("UPDATE");
    second.Send("UPDATE");
    EXPECT_EQ(sink.events, (std::vector<std::string>{"QUIB_WebOfferAdaptor|UPDATE||0", "QUIB_WebOfferAdaptor|UPDATE||1"}));

    // Details go to the instance named, which the renderer is told is active.
    gCalls.clear();
    // The argument is the instance number, and the title that comes back is the name of the second
    // offer.
    Call("AlertGetDetails", "1", 1);
    EXPECT_EQ(Member(RootValue("r"), "strTitle"), "s:second");
    Call("ResourceCleanup", "0", 1);
    // Asking for the alert's details switches the renderer's instance 1 on. Cleaning up instance 0
    // switches it off in the renderer before the service drops its resources.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"renderer SetInstanceActive 1 on", "renderer SetInstanceActive 0 off",
                                                "first ResourceCleanup"}));
}

TEST_F(WebOfferAdaptorTest, UnregisteringEndsBothInstances) {
    // Initialises instance 0 alone. The list below still names both, so unregistration doesn't
    // depend on an instance having been initialised.
    Call("InitializeAdaptor", "0", 1);
    gCalls.clear();
    adaptor->UpdateRegistration(Quib::QUIB_STATE_CONNECTED_TO_LOBBY, false);
    EXPECT_FALSE(adaptor->IsRegistered());
    // For each instance the renderer ends and forgets the offer before the service is terminated,
    // so it no longer holds the offer when Terminate runs. Instance 0 is finished completely
    // before instance 1 begins.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"renderer EndInstance 0", "renderer ClearWebOffer 0", "first Terminate",
                                                "renderer EndInstance 1", "renderer ClearWebOffer 1", "second Terminate"}));
    // Registered again from below, the scripts start over.
    adaptor->UpdateRegistration(Quib::QUIB_STATE_CONNECTED_TO_LOBBY, true);
    EXPECT_TRUE(adaptor->IsRegistered());
}

TEST_F(WebOfferAdaptorTest, OnlyTwoInstancesExist) {
    RecordingWebOffer third("third");
    adaptor->SetServiceInterface(&third);
    EXPECT_EQ(game.debug.Count("Attempt to invalid weboffer instance."), 1);
    third.ClearAdaptor();

    gCalls.clear();
    // The valid numbers are 0 and 1, so 2 is the first one past the end. It is reported and
    // reaches no service.
    Call("InitializeAdaptor", "2", 1);
    EXPECT_EQ(game.debug.Count("Attempt to initialize IWebOffer when it isn't active."), 1);
    // A number below the range gives undefined, which a script can tell apart from the 6 that a
    // real instance returns.
    Call("WebOfferProcess", "-1", 1);
    EXPECT_EQ(Root("r"), "undefined");
    Call("WebOfferProcess", "1", 1);
    EXPECT_EQ(Root("r"), "i:6");
    // Process leaves no entry of its own, so an empty list shows that neither the refused calls
    // nor the valid one initialised an offer or touched the renderer.
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(WebOfferAdaptorTest, NewsWordRangesStopAtTheLastWord) {
    struct Case {
        int first, count;
        std::vector<std::string> words;
    };
    // With lastWord at 9 there are ten words, w0 to w9. Starting at 7 and asking for 5 would reach
    // index 11, so the range is cut to three words. Starting at 12 lies past the end, where an
    // unsigned 9 - 12 would turn into a huge count.
    const Case cases[] = {
        {0, 4, {"w0", "w1", "w2", "w3"}},
        {7, 5, {"w7", "w8", "w9"}},
        {9, 1, {"w9"}},
        {12, 3, {}},  // past the end: nothing, and no wrapped count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count));
        // Arguments are given last first: the count, the first index, then instance 0.
        Call("NewsGetWordIndexRange", std::to_string(c.count) + ", " + std::to_string(c.first) + ", 0", 3);
        auto* array = static_cast<KivArray*>(RootValue("r"));
        ASSERT_NE(array, nullptr);
        // An assertion and not an expectation, because the loop below indexes the array by the
        // expected length and must not run past a shorter result.
        ASSERT_EQ(array->GetLength(), int32_t(c.words.size()));
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(Member(array->GetAt(int32_t(i)), "word"), "s:" + c.words[i]);
    }
}

TEST_F(WebOfferAdaptorTest, MediaMethodsWithAndWithoutAMediaManager) {
    Call("MediaGetType", "", 0);
    EXPECT_EQ(Root("r"), "s:UNKNOWN");
    Call("MediaGetStatus", "", 0);
    EXPECT_EQ(Member(RootValue("r"), "sPlayerState"), "s:UNKNOWN");
    // Without a manager the status object carries just part of its members: this one is missing
    // altogether, not zero.
    EXPECT_EQ(Member(RootValue("r"), "frameTotal"), "none");
    Call("MediaGetVolumeDetails", "", 0);
    EXPECT_EQ(Member(RootValue("r"), "uVolume"), "i:0");
    EXPECT_EQ(Member(RootValue("r"), "bMute"), "b:false");
    Call("MediaPause", "", 0);  // nothing to do

    // Constructing the manager is all the adaptor needs to find it; nothing is handed over. The
    // calls above had to come first to see the state without one.
    WebMediaManager media;
    Call("MediaSetVolume", "35", 1);
    Call("MediaSetMute", "true", 1);
    Call("MediaGetVolumeDetails", "", 0);
    EXPECT_EQ(Member(RootValue("r"), "uVolume"), "i:35");
    EXPECT_EQ(Member(RootValue("r"), "bMute"), "b:true");
    Call("MediaGetStatus", "", 0);
    // No media has been started, yet the status is now filled in: an idle player, an error text,
    // an unknown type and zero bytes, where the same call had answered with an unknown state
    // before.
    EXPECT_EQ(Member(RootValue("r"), "sPlayerState"), "s:IDLE");
    EXPECT_EQ(Member(RootValue("r"), "sErrorString"), "s:QUIB_NO_MEDIA_ERROR");
    EXPECT_EQ(Member(RootValue("r"), "sMediaType"), "s:UNKNOWN");
    EXPECT_EQ(Member(RootValue("r"), "totalBytes"), "i:0");
    EXPECT_EQ(Member(RootValue("r"), "bSkipEnabled"), "b:false");

    // Unregistration shuts playback down.
    adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
    EXPECT_EQ(media.GetState(), WebMediaManager::kShutdown);
}

TEST_F(WebOfferAdaptorTest, AnswersWithAnObjectGiveItBack) {
    // Creates an object without members, stores it in the root as "o", then fetches it again to
    // set the name that CreditRespond will read.
    Run(R"(
        push "o", 0
        initobject
        setvariable
        push "o"
        getvariable
        push "sFirstName", "Ann"
        setmember
    )");
    // The object is pushed first and is therefore the last argument. CreditRespond sees instance
    // 0, button 4 and the object; FormRespond sees instance 1, button 2 and the same object.
    Run(R"(
        push "r", "o"
        getvariable
        push 4, 0, 3, "QUIB_WebOfferAdaptor"
        getvariable
        push "CreditRespond"
        callmethod
        setvariable
        push "f", "o"
        getvariable
        push 2, 1, 3, "QUIB_WebOfferAdaptor"
        getvariable
        push "FormRespond"
        callmethod
        setvariable
    )");
    // Compares addresses, so the methods must hand back the very object they were given; a copy
    // with equal members would fail.
    EXPECT_EQ(RootValue("r"), RootValue("o"));
    EXPECT_EQ(RootValue("f"), RootValue("o"));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first CreditRespond 4 Ann", "second FormRespond 2"}));
    Call("ResourceGetList", "0", 1);
    // The service returns a null list here, and the script gets an empty string for it.
    EXPECT_EQ(Root("r"), "s:");
}

}  // namespace
