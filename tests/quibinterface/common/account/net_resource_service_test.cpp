// The net resource service against the tests' HTTP server: one download per
// new URL, the second URL as a fall-back, a third ignored, and a resource the
// SDK still holds announced at once.
#include "quibinterface/common/c_net_resource.h"
#include "tests/quibinterface/common/account/front_end_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class NetResourceServiceTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        log.Attach(service);
        service.Initialize();
    }
    void TearDown() override {
        service.Terminate();
        service.ClearAdaptor();
        FrontEndTest::TearDown();
    }
    void Load(std::vector<std::string> urls) {
        GivenStrings list(std::move(urls));
        service.LoadURL(&list);
    }
    void Settle() {
        for (int i = 0; i < 40; ++i) Frame();
    }

    EventLog log;
    CNetResource service;
};

TEST_F(NetResourceServiceTest, AResourceIsAnnouncedOnceAndAskingAgainDoesNothing) {
    http.Serve("/res/a.txt", "alpha");
    const std::string url = http.Url("/res/a.txt");
    Load({url});
    ASSERT_TRUE(PumpUntilSent(log, "RESOURCE_AVAILABLE:" + url));
    EXPECT_FALSE(service.IsDownloading());
    Load({url, http.Url("/res/other.txt")});
    Settle();
    EXPECT_EQ(log.events, std::vector<std::string>{"RESOURCE_AVAILABLE:" + url});
    EXPECT_EQ(http.Requests(), 1);
}

TEST_F(NetResourceServiceTest, TheSecondUrlStandsInForAMissingFirstAndAThirdIsIgnored) {
    http.Serve("/res/b.txt", "bravo");
    http.Serve("/res/c.txt", "charlie");
    const std::string second = http.Url("/res/b.txt");
    Load({http.Url("/res/missing.txt"), second, http.Url("/res/c.txt")});
    ASSERT_TRUE(PumpUntilSent(log, "RESOURCE_AVAILABLE:" + second));
    EXPECT_STREQ(service.GetLastRequestedUrl(), http.Url("/res/missing.txt").c_str());

    log.Clear();
    Load({http.Url("/res/gone1.txt"), http.Url("/res/gone2.txt"), http.Url("/res/c.txt")});
    ASSERT_TRUE(PumpUntil([&] { return !service.IsDownloading(); }));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(NetResourceServiceTest, AResourceTheSdkStillHoldsIsAnnouncedWithoutADownload) {
    http.Serve("/res/a.txt", "alpha");
    http.Serve("/res/b.txt", "bravo");
    const std::string first = http.Url("/res/a.txt");
    Load({first});
    ASSERT_TRUE(PumpUntilSent(log, "RESOURCE_AVAILABLE:" + first));
    Load({http.Url("/res/b.txt")});
    ASSERT_TRUE(PumpUntilSent(log, "RESOURCE_AVAILABLE:" + http.Url("/res/b.txt")));
    // The service keeps the last arrival only; the first is held by another owner.
    CNetResource other;
    log.Attach(other);
    other.Initialize();
    log.Clear();
    GivenStrings again({http.Url("/res/b.txt")});
    other.LoadURL(&again);
    EXPECT_EQ(log.events, std::vector<std::string>{"RESOURCE_AVAILABLE:" + http.Url("/res/b.txt")});
    EXPECT_EQ(http.Requests(), 2);
    other.Terminate();
    other.ClearAdaptor();
}

TEST_F(NetResourceServiceTest, TerminateCancelsTheDownloadAndInitializeForgetsTheUrl) {
    http.Serve("/res/a.txt", "alpha");
    const std::string url = http.Url("/res/a.txt");
    Load({url});
    service.Terminate();
    Settle();
    EXPECT_TRUE(log.events.empty());
    // The same URL is ignored until Initialize forgets it.
    Load({url});
    Settle();
    EXPECT_TRUE(log.events.empty());
    service.Initialize();
    Load({url});
    ASSERT_TRUE(PumpUntilSent(log, "RESOURCE_AVAILABLE:" + url));
}

TEST_F(NetResourceServiceTest, AnEmptyListAsksForNothing) {
    Load({});
    Settle();
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(http.Requests(), 0);
}

}  // namespace
}  // namespace QuibTest
