// The text filter's verdicts through operations, and text localisation
// requests against the lobby server.
#include <gtest/gtest.h>

#include <string>

#include "pellnet/netconn.h"
#include "pellnet/server/lobby_server.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/text/text_filter.h"
#include "quib/core/text/text_localize.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Runs the text filter and the text localiser as operations and checks what their callbacks
// receive. A request returns before its result exists; the result comes as the manager is
// processed, which each test does by hand, in frames or by pumping. The recorded verdicts are 0
// for a clean text, 1 for a listed word and 2 for undecided. The localising tests build on the
// filter fixture and add a lobby server with a logged-in client.
class Verdicts final : public TextFilterCallback {
  public:
    void FilterComplete(const char* text, int32_t verdict) override { results.push_back(text + std::string("=") + std::to_string(verdict)); }
    std::vector<std::string> results;
};

class FilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The collector is created before the first counted object, and TearDown destroys it after
        // the last reference held here is dropped.
        GarbageCollector::Create();
        manager = new (__FILE__, __LINE__, 0, &game.persistentHeap) OperationManagerConcrete();
        SetOperationManager(manager);
        filter = new (__FILE__, __LINE__, 0, &game.persistentHeap) TextFilterConcrete();
        // One word per line. The tests also find it written as DARN, so case does not matter.
        ProtoFilterSetList(filter->GetFilter(), "darn\n");
    }
    void TearDown() override {
        filter = nullptr;
        SetOperationManager(nullptr);
        manager = nullptr;
        GarbageCollector::Destroy();
        // Counted last, when the references and the collector are gone, so whatever is still
        // outstanding is a leak.
        EXPECT_EQ(game.persistentHeap.Outstanding(), 0u);
    }
    // One frame is a round of operations followed by a collection.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            manager->Process();
            GarbageCollector::GetInstance()->Collect();
        }
    }

    TestGameFacade game;
    RefPtr<OperationManagerConcrete> manager;
    RefPtr<TextFilterConcrete> filter;
    Verdicts verdicts;
};

TEST_F(FilterTest, VerdictsArriveThroughTheOperation) {
    filter->FilterText("hello there", &verdicts);
    filter->FilterText("oh DARN", &verdicts);
    Frames(1);
    // One frame is too early for a verdict; after three in total both are in, in the order of the
    // requests.
    EXPECT_TRUE(verdicts.results.empty());
    Frames(2);
    EXPECT_EQ(verdicts.results, (std::vector<std::string>{"hello there=0", "oh DARN=1"}));
    EXPECT_EQ(manager->GetOperationCount(), 0u);
}

TEST_F(FilterTest, ARequestTheFilterRefusesEndsUndecidedAtTheFirstFrame) {
    // Takes up every request the filter accepts. The null callback keeps these out of the recorded
    // results, so only the extra request can appear there.
    for (int i = 0; i < PROTOFILTER_MAX_REQUESTS; ++i) filter->FilterText("x", nullptr);
    filter->FilterText("one too many", &verdicts);
    Frames(1);
    EXPECT_EQ(verdicts.results, (std::vector<std::string>{"one too many=2"}));
}

TEST_F(FilterTest, ARequestOutlivingItsFilterEndsUndecided) {
    filter->FilterText("oh darn", &verdicts);
    // The operation lives on without the filter. The text holds a listed word, so a 2 instead of a
    // 1 shows that it was never judged.
    filter = nullptr;
    Frames(1);
    EXPECT_EQ(verdicts.results, (std::vector<std::string>{"oh darn=2"}));
}

TEST_F(FilterTest, CancellingForgetsTheCallback) {
    RefPtr<Operation> operation = filter->FilterText("oh darn", &verdicts);
    operation->Cancel();
    // Three frames are enough for a verdict in the first test, so an empty list means the callback
    // was dropped and is not merely late.
    Frames(3);
    EXPECT_TRUE(verdicts.results.empty());
}

TEST(LocaleCode, FirstTwoLowerNextTwoUpper) {
    EXPECT_EQ(MakeLocaleCode("ENus"), PELL_FOURCC('e', 'n', 'U', 'S'));
    EXPECT_EQ(MakeLocaleCode("frCA"), PELL_FOURCC('f', 'r', 'C', 'A'));
    // Characters the text does not have become zero bytes, and a digit passes unchanged.
    EXPECT_EQ(MakeLocaleCode("e1"), PELL_FOURCC('e', '1', 0, 0));
}

class Localized final : public TextLocalizeCallback {
  public:
    // The placeholder for a null dictionary keeps the text non-empty, so a test waiting for a
    // success still stops waiting.
    void LocalizeSuccess(Dictionary* d) override { success = d != nullptr ? d->GetData() : "<null>"; }
    void LocalizeFailure(bool cancelled) override { failures.push_back(cancelled); }
    std::string success;
    std::vector<bool> failures;
};

class LocalizeTest : public FilterTest {
  protected:
    void SetUp() override {
        // The base fixture comes first because the pump below needs its manager.
        FilterTest::SetUp();
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("user", "pass", "persona"));
        NetConnStartup("");
        NetConnConnect(nullptr, 0);
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "user", "pass"));
        // Handed over only once the login has succeeded; TearDown takes it back before anything
        // else is dismantled.
        SetLobbyHandle(client.Lobby());
    }
    void TearDown() override {
        SetLobbyHandle(nullptr);
        FilterTest::TearDown();
        NetConnShutdown(0);
    }
    bool PumpUntil(const std::function<bool()>& done) {
        // The qualified name is needed, as the bare one would call this method again. Operations
        // move only when processed, so each round runs the manager before it asks whether the wait
        // is over.
        return pellnet::testing::PumpUntil([&] {
            manager->Process();
            return done();
        });
    }

    pellnet::testing::TestServer server;
    pellnet::testing::TestClient client;
    Localized localized;
};

TEST_F(LocalizeTest, TheReplyFillsTheCallersDictionary) {
    RefPtr<DictionaryConcrete> texts = DictionaryConcrete::CreateFromText(256, "HELLO=x BYE=y", &game.defaultHeap);
    TextLocalizeConcrete localize;
    localize.LocalizeText(texts, "ENus", &localized, &game.defaultHeap);
    // Waits for either outcome, so a failure shows in the next check instead of as a timeout.
    ASSERT_TRUE(PumpUntil([&] { return !localized.success.empty() || !localized.failures.empty(); }));
    EXPECT_TRUE(localized.failures.empty());
    // The caller's x and y are replaced in place; this server answers each key with its own name.
    EXPECT_EQ(localized.success, "HELLO=HELLO BYE=BYE");
}

TEST_F(LocalizeTest, ARefusedRequestReportsAFailure) {
    // Tells the test server to answer loct requests with the code nope.
    ASSERT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC('c', 't', 'r', 'l'), "CMD=loct CODE=nope", nullptr,
                                nullptr),
              0);
    // Gives the control request time to take effect before the localising request follows.
    pellnet::testing::PumpFor(50);
    RefPtr<DictionaryConcrete> texts = DictionaryConcrete::CreateFromText(256, "HELLO=x", &game.defaultHeap);
    TextLocalizeConcrete localize;
    localize.LocalizeText(texts, "", &localized, &game.defaultHeap);
    ASSERT_TRUE(PumpUntil([&] { return !localized.failures.empty(); }));
    // One failure, with the flag false because the server refused and nobody cancelled.
    EXPECT_EQ(localized.failures, (std::vector<bool>{false}));
    EXPECT_EQ(game.debug.Count("Localize text result error code nope unexpected."), 1);
}

TEST_F(LocalizeTest, CancellingReportsACancelledFailure) {
    RefPtr<DictionaryConcrete> texts = DictionaryConcrete::CreateFromText(256, "HELLO=x", &game.defaultHeap);
    TextLocalizeConcrete localize;
    RefPtr<Operation> operation = localize.LocalizeText(texts, "", &localized, &game.defaultHeap);
    ASSERT_NE(operation, nullptr);
    // Nothing is pumped between the request and the check, so the failure must be reported from
    // within Cancel.
    operation->Cancel();
    EXPECT_EQ(localized.failures, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace QuibTest
