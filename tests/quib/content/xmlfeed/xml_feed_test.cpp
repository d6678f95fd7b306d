// XML feeds against the tests' HTTP server, with the SDK's state raised to
// the lobby connection by a stand-in for the facade's services.
#include <memory>
#include <string>
#include <vector>

#include "quib/content/xmlfeed/xml_feed_util.h"
#include "quib/core/state/facade_services.h"
#include "tests/quib/content/support/content_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class XmlFeedRecorder final : public XmlFeedObserver {
  public:
    void XmlFeedComplete(XmlFeedUtil*) override { events.push_back(0); }
    void XmlFeedFailed(XmlFeedUtil*, int32_t code) override { events.push_back(code); }
    std::vector<int32_t> events;
};

class XmlFeedTest : public ContentTest {
  protected:
    void SetUp() override {
        ContentTest::SetUp();
        real = GetFacadeServices();
        services = std::make_unique<StateServices>(real);
        SetFacadeServices(services.get());
        feed = XmlFeedUtil::Create(0, &game.defaultHeap);
    }
    void TearDown() override {
        feed = nullptr;
        SetFacadeServices(real);
        ContentTest::TearDown();
    }
    FacadeServices* real = nullptr;
    std::unique_ptr<StateServices> services;
    RefPtr<XmlFeedUtil> feed;
    XmlFeedRecorder recorder;
};

const char kScores[] =
    "<?xml version=\"1.0\"?>\n<feed version=\"2\">\n  <Title> Evening scores </Title>\n"
    "  <HomeGoals>3</HomeGoals>\n  <item><away>1</away></item>\n</feed>\n";

TEST_F(XmlFeedTest, PropertiesAreFoundByNameInAnyCase) {
    http.Serve("/scores.xml", kScores);
    ASSERT_TRUE(feed->Fetch(http.Url("/scores.xml").c_str(), &recorder));
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, std::vector<int32_t>{0});
    EXPECT_EQ(feed->GetInteger("homegoals", -1), 3);
    // The away element sits inside item, yet its own name is enough to find it.
    EXPECT_EQ(feed->GetInteger("AWAY", -1), 1);
    // An attribute is reached as element, dot, attribute name.
    EXPECT_EQ(feed->GetInteger("feed.version", -1), 2);
    char out[32];
    // The document has a space on each side of the text; 14 is the length of the trimmed value
    // without its terminator.
    EXPECT_EQ(feed->GetString("title", "none", out, sizeof out), 14u);
    EXPECT_STREQ(out, "Evening scores");
    // A missing property gives the whole default; a small buffer cuts.
    EXPECT_EQ(feed->GetString("missing", "default", out, sizeof out), 7u);
    EXPECT_STREQ(out, "default");
    char small[5];
    // Five bytes hold four characters and the terminator, and the result counts what was written,
    // not the full 14.
    EXPECT_EQ(feed->GetString("title", "none", small, sizeof small), 4u);
    EXPECT_STREQ(small, "Even");
    EXPECT_EQ(feed->GetInteger("missing", 42), 42);
}

TEST_F(XmlFeedTest, NothingIsFetchedBeforeTheLobbyConnection) {
    services->state = QUIB_STATE_CONNECTED_TO_ISP;
    http.Serve("/scores.xml", kScores);
    EXPECT_FALSE(feed->Fetch(http.Url("/scores.xml").c_str(), &recorder));
    // Pumping after the refusal gives a late callback or request the chance to show up.
    PumpFor(30);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(http.Requests(), 0);
    char out[8];
    feed->GetString("title", "no", out, sizeof out);
    EXPECT_STREQ(out, "no");
}

TEST_F(XmlFeedTest, BrokenDocumentsAndFailedTransfersFail) {
    http.Serve("/broken.xml", "<feed><open></feed>");
    http.ServeStatus("/gone.xml", 500, "oops");
    for (const char* path : {"/broken.xml", "/gone.xml"}) {
        SCOPED_TRACE(path);
        recorder.events.clear();
        ASSERT_TRUE(feed->Fetch(http.Url(path).c_str(), &recorder));
        ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
        // The extra pumping would let a second callback arrive, which the exact comparison then
        // catches.
        PumpFor(10);
        EXPECT_EQ(recorder.events, std::vector<int32_t>{XmlFeedObserver::kFailed});
        // After a failure no property can be read, so the caller's default of 5 comes back.
        EXPECT_EQ(feed->GetInteger("feed", 5), 5);
    }
    recorder.events.clear();
    // Fetch still accepts an address where no server is expected to answer; the failure comes only
    // through the observer.
    ASSERT_TRUE(feed->Fetch("http://192.0.2.1/far.xml", &recorder));
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, std::vector<int32_t>{XmlFeedObserver::kFailed});
}

TEST_F(XmlFeedTest, ACancelledFetchCallsNobody) {
    http.Serve("/scores.xml", kScores);
    ASSERT_TRUE(feed->Fetch(http.Url("/scores.xml").c_str(), &recorder));
    feed->Cancel();
    PumpFor(50);
    EXPECT_TRUE(recorder.events.empty());
    // Refetch listens again.
    feed->Refetch();
    // Refetch takes no arguments, so the feed must have kept both the address and the observer of
    // the cancelled fetch.
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(feed->GetInteger("HomeGoals", 0), 3);
}

}  // namespace
}  // namespace QuibTest
