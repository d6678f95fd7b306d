// The persistent lobby against a real lobby server: dispatch of pushed
// messages, keep-alive requests, the lobby time-out, custom commands and the
// region measurement.
#include "pellnet/nettick.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/lobby/lobby_commands.h"
#include "quib/lobby/offline_report.h"
#include "quib/lobby/region_probe.h"
#include "tests/quib/lobby/lobby_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Keeps the text of each message in order, but only the newest type and status. The status starts
// at -1, so a delivered 0 can be told from no message at all.
class MessageLog final : public LobbyMessageObserver {
  public:
    void LobbyMessageReceived(uint32_t type, int32_t status, const char* text) override {
        messages.push_back(std::string(text));
        lastType = type;
        lastStatus = status;
    }
    std::vector<std::string> messages;
    uint32_t lastType = 0;
    int32_t lastStatus = -1;
};

// The lobby's own entries are for 'chat', 'move' and 'stat', so a message of this type reaches
// only handlers that a test has added.
constexpr uint32_t kNote = PELL_FOURCC('n', 'o', 't', 'e');

TEST_F(LobbyTest, EveryHandlerOfATypeHearsEachMessageOnce) {
    MessageLog first, second, other;
    persistent->AddDispatchHandler(&first, kNote);
    persistent->AddDispatchHandler(&second, kNote);
    persistent->AddDispatchHandler(&first, kNote);  // a duplicate keeps one entry
    persistent->AddDispatchHandler(&other, PELL_FOURCC('n', 'o', 'p', 'e'));
    EXPECT_EQ(game.debug.Count("Duplicate lobby dispatch observer request for message"), 1);
    Push("note", "TEXT=hello");
    ASSERT_TRUE(PumpUntil([&] { return !first.messages.empty() && !second.messages.empty(); }));
    // The extra frames let a second delivery show up, which a duplicate entry for the first
    // handler would cause.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(first.messages, std::vector<std::string>{"TEXT=hello"});
    EXPECT_EQ(second.messages, std::vector<std::string>{"TEXT=hello"});
    EXPECT_EQ(first.lastType, kNote);
    EXPECT_TRUE(other.messages.empty());
    // Removed handlers hear nothing more.
    persistent->RemoveDispatchHandler(&first, kNote);
    Push("note", "TEXT=again");
    // The second handler is still registered, so its second message proves that the push was
    // dispatched before the first handler is checked for silence.
    ASSERT_TRUE(PumpUntil([&] { return second.messages.size() == 2; }));
    EXPECT_EQ(first.messages.size(), 1u);
    // The handlers live on this test's stack, so the remaining ones are taken out of the table
    // before it returns.
    persistent->RemoveDispatchHandler(&second, kNote);
    persistent->RemoveDispatchHandler(&other, PELL_FOURCC('n', 'o', 'p', 'e'));
}

TEST_F(LobbyTest, TheDispatchTableHoldsTwentyFourEntries) {
    // One handler more than the table has places, so it must overflow even if it starts out empty.
    // The vector never grows afterwards, so the registered addresses stay good.
    std::vector<MessageLog> handlers(LobbyPersistentConcrete::kDispatchEntries + 1);
    // The lobby itself already holds three entries ('chat', 'move', 'stat').
    uint32_t added = 0;
    for (MessageLog& handler : handlers) {
        persistent->AddDispatchHandler(&handler, kNote);
        // Counted before the check for a full table, so the refused handler is included: 24 places
        // less the lobby's 3 leave 21, and the 22nd attempt is the one that reports.
        ++added;
        if (game.debug.Count("Lobby dispatch observer list full") > 0) break;
    }
    EXPECT_EQ(added, LobbyPersistentConcrete::kDispatchEntries - 3 + 1);
    EXPECT_EQ(game.debug.Count("Invalid dispatch message type"), 0);
    // Type 0 is reported as invalid even though the table is full at this point.
    persistent->AddDispatchHandler(&handlers[0], 0);
    EXPECT_EQ(game.debug.Count("Invalid dispatch message type"), 1);
    // Goes over the handlers that were never added as well, so removing one that has no entry has
    // to be harmless.
    for (MessageLog& handler : handlers) persistent->RemoveDispatchHandler(&handler, kNote);
}

TEST_F(LobbyTest, KeepAliveRequestsSendSeleAtOnceAndEveryInterval) {
    const std::string line = "Sending 'sele' keep-alive message to lobby server.";
    // A short interval lets several messages go out within the pump's limit.
    facade->GetCoreGameParameters()->m_Server.m_uLobbyKeepAliveInterval = 60;
    PumpUntil([] { return false; }, 30);
    EXPECT_EQ(CountLogged(line), 0);  // nobody asked

    persistent->AddKeepAliveRequest();
    Frame();
    EXPECT_EQ(CountLogged(line), 1);  // the first goes out on the next frame
    // Three lines are the immediate message and two that came from the interval.
    ASSERT_TRUE(PumpUntil([&] { return CountLogged(line) >= 3; }, 2000));

    persistent->RemoveKeepAliveRequest();
    // Counted after the request is withdrawn, so each line beyond this number would be a message
    // that nobody asked for.
    const int sent = CountLogged(line);
    PumpUntil([] { return false; }, 150);
    EXPECT_EQ(CountLogged(line), sent);

    // A new request after the last one went sends at once again.
    persistent->AddKeepAliveRequest();
    Frame();
    // Exactly one more after a single frame: a new first request does not wait for the rest of the
    // old interval.
    EXPECT_EQ(CountLogged(line), sent + 1);
    persistent->RemoveKeepAliveRequest();

    // The count is unsigned, so one removal too many must not take it below zero and wrap it. It
    // is reported instead, and the count stays at 0.
    persistent->RemoveKeepAliveRequest();
    EXPECT_EQ(game.debug.Count("No active KeepAlive requests!"), 1);
    EXPECT_EQ(persistent->GetKeepAliveCount(), 0u);
}

TEST_F(LobbyTest, TheLobbyTimeoutWantsMilliseconds) {
    struct Case {
        uint32_t milliseconds;
        int reports;
    };
    // The limit lies between 300 and 301: a value up to 300 looks like seconds and is reported,
    // one above it is not.
    for (const Case& c : {Case{300, 1}, Case{301, 0}, Case{45000, 0}}) {
        game.debug.Clear();
        lobby->SetLobbyTimeout(c.milliseconds);
        EXPECT_EQ(game.debug.Count("Timeout value should be in milliseconds"), c.reports) << c.milliseconds;
        // The value read back from the lobby connection is the one that was set, so a reported
        // value is still put into effect: 300 gives one report and a time-out of 300.
        EXPECT_EQ(LobbyApiStatus(facade->GetLobbyApi(), PELL_FOURCC('r', 't', 'i', 'm'), nullptr, 0),
                  static_cast<int32_t>(c.milliseconds));
    }
    // The last case left 45000 behind, so reading 30000 shows that the default has been restored.
    lobby->ResetLobbyTimeout();
    EXPECT_EQ(LobbyApiStatus(facade->GetLobbyApi(), PELL_FOURCC('r', 't', 'i', 'm'), nullptr, 0), 30000);
}

// Reads the reply inside the callback and keeps only copies, so the dictionary need not outlive
// the call. The default "?" would stand out if the reply had no such key.
class CommandRecorder final : public LobbyCommandCallback {
  public:
    void LobbyCommandReply(uint32_t kind, int32_t error, Dictionary* reply) override {
        replies.push_back(kind);
        lastError = error;
        char text[64] = {};
        reply->GetString("FRIEND", "?", text, sizeof text);
        friends = text;
    }
    void LobbyCommandFailed(int32_t code) override { failures.push_back(code); }
    std::vector<uint32_t> replies;
    std::vector<int32_t> failures;
    int32_t lastError = -1;
    std::string friends;
};

TEST_F(LobbyTest, ACustomCommandHandsItsReplyOverAsADictionary) {
    CommandRecorder recorder;
    RefPtr<DictionaryConcrete> parameters = DictionaryConcrete::Create(64, nullptr);
    // Asks the server for one tag by name, the same one the recorder reads out of the reply.
    parameters->SetString("TAG", "FRIEND");
    RefPtr<Operation> operation = lobby->SendCommand(PELL_FOURCC('f', 'g', 'e', 't'), parameters, &recorder);
    ASSERT_NE(operation.Get(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.replies.empty(); }));
    EXPECT_EQ(recorder.replies[0], PELL_FOURCC('f', 'g', 'e', 't'));
    EXPECT_EQ(recorder.lastError, 0);
    // Empty rather than "?", so the reply does carry the tag, with nothing in it.
    EXPECT_EQ(recorder.friends, "");
    // Without a callback nothing comes back.
    EXPECT_EQ(lobby->SendCommand(PELL_FOURCC('f', 'g', 'e', 't'), parameters, nullptr), nullptr);
}

TEST_F(LobbyTest, AnOfflineReportEndsWhenTheServerWillNotCreateTheGame) {
    // Two refusals are lined up because two reports reach the server: the first and the third. The
    // second is turned down on this side and uses none.
    Script("CMD=gcre CODE=perm");
    Script("CMD=gcre CODE=perm");
    RefPtr<DictionaryConcrete> report = DictionaryConcrete::Create(512, nullptr);
    persistent->ReportOfflineGame(3, report);
    persistent->ReportOfflineGame(3, report);
    EXPECT_EQ(game.debug.Count("ReportOfflineGame operation already in progress"), 1);
    // The server refuses the one-user game: the report ends without sending
    // anything, so the next report may start.
    PumpUntil([] { return false; }, 300);
    persistent->ReportOfflineGame(3, report);
    // Still one line in the log, so the third report was accepted and the first had really ended.
    EXPECT_EQ(game.debug.Count("ReportOfflineGame operation already in progress"), 1);
    // The play message is what brings the AUTH value, as the next test shows. No game was created,
    // so the caller's dictionary has been left without it.
    EXPECT_FALSE(report->KeyExists("AUTH"));
    // Gives the third report time to run into its own refusal before the fixture is taken down.
    PumpUntil([] { return false; }, 300);
}

TEST_F(LobbyTest, APlayMessageCompletesTheOfflineReport) {
    RefPtr<DictionaryConcrete> report = DictionaryConcrete::Create(512, nullptr);
    report->SetInteger("GOALS", 3);
    bool done = false;
    auto* operation = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        ReportOfflineGameOperation(0, report, [](void* c) { *static_cast<bool*>(c) = true; }, &done);
    // Holds the operation for the whole test, so its status can still be read after it has
    // finished.
    RefPtr<ReportOfflineGameOperation> keep = operation;
    // The message is handed straight to the handler, so no game has to be created on the server.
    // The quotes let the AUTH value contain a space, and they are gone from the stored text.
    operation->LobbyMessageReceived(kLobbyPlay, 0, "GID=9 WHEN=2026-01-02T03:04:05Z AUTH=\"token 1\"");
    // The report went out; it counts as sent once the server answered it
    // (here it knows no such match, which is an answer all the same).
    EXPECT_EQ(operation->GetStatus(), ReportOfflineGameOperation::RUNNING);
    // The test drives the operation by hand. True means it still has work to do, here waiting for
    // the server's answer; once the status is SENT the same call gives false.
    EXPECT_TRUE(operation->OperationProcess(nullptr));
    ASSERT_TRUE(PumpUntil([&] { return operation->GetStatus() != ReportOfflineGameOperation::RUNNING; }));
    EXPECT_EQ(operation->GetStatus(), ReportOfflineGameOperation::SENT);
    char text[32] = {};
    report->GetString("AUTH", "", text, sizeof text);
    EXPECT_STREQ(text, "token 1");
    // SKU and REPT are not in the play message, so the operation adds them itself; REPT is the
    // name of the logged-in user.
    report->GetString("SKU", "", text, sizeof text);
    EXPECT_STREQ(text, "PC");
    report->GetString("REPT", "", text, sizeof text);
    EXPECT_STREQ(text, "Alice");
    // WHEN is stored as seconds since 1970: midnight of that day is 1767312000, and 3 hours, 4
    // minutes and 5 seconds add 11045, which gives 1767323045.
    EXPECT_EQ(report->GetEpoch("WHEN", 0), 1767323045u);
    // The caller's own entries survive the additions.
    EXPECT_EQ(report->GetInteger("GOALS", 0), 3);
    EXPECT_FALSE(operation->OperationProcess(nullptr));
    EXPECT_TRUE(done);
}

// A probe stand-in: names resolve to the address in the name ("r45" -> 45),
// "bad" never resolves, and a probe answers its address as the time.
struct FakeProbes {
    // The address of a static serves as the handle; all that matters is that it is not null.
    static void* CreateManager() { return &manager; }
    static void DestroyManager(void*) { ++destroyed; }
    // The copied name is the look-up handle. It belongs to the caller until ReleaseLookup frees
    // it, so each look-up has to be released once.
    static void* StartLookup(const char* name) { return strdup(name); }
    // Gives -1 for a failed look-up and 1 for a finished one. The first letter is skipped, so
    // "r120" gives the address 120; the port is left as the caller set it.
    static int32_t LookupStatus(void* lookup, uint32_t* address, uint16_t*) {
        const char* name = static_cast<const char*>(lookup);
        if (strcmp(name, "bad") == 0) return -1;
        *address = static_cast<uint32_t>(atoi(name + 1));
        return 1;
    }
    static void ReleaseLookup(void* lookup) { free(lookup); }
    // Calls done before it returns, so the caller gets the result before it has the probe's id and
    // must cope with that order.
    static int32_t Ping(void*, uint32_t address, uint16_t, void (*done)(void*, int32_t), void* context) {
        done(context, static_cast<int32_t>(address));
        return 1;
    }
    static void CancelPing(void*, int32_t) {}
    static inline int manager = 0;
    static inline int destroyed = 0;
    static void* NoManager() { return nullptr; }
    static constexpr RegionProbeApi kApi = {&CreateManager, &DestroyManager, &StartLookup, &LookupStatus,
                                            &ReleaseLookup, &Ping, &CancelPing};
    static constexpr RegionProbeApi kNoManagerApi = {&NoManager, &DestroyManager, &StartLookup, &LookupStatus,
                                                     &ReleaseLookup, &Ping, &CancelPing};
};

TEST_F(LobbyTest, RegionTimesFollowTheConfiguredOrderWithMinusOneForAFailure) {
    struct Case {
        const char* regions;
        const char* expected;
    };
    // One region that fails takes its place as -1 and does not stop the ones after it. In the last
    // case four values of six digits and three commas make 27 characters; a fifth would bring that
    // to 34, more than the 32 bytes hold.
    const Case cases[] = {
        {"r45,bad,r120", "45,-1,120"},
        {"r1", "1"},
        // The 32-byte result stops growing; earlier values stay.
        {"r123456,r123456,r123456,r123456,r123456", "123456,123456,123456,123456"},
    };
    // The replacement is global, so it is taken back at the end of the test; the last test
    // measures with the real look-up and probe.
    SetRegionProbeApi(&FakeProbes::kApi);
    // In place of the server's configuration, which names pelld's own region.
    const uint32_t kServerConfiguration = PELL_FOURCC('c', 'l', 'n', 't');
    for (const Case& c : cases) {
        RefPtr<DictionaryConcrete> configuration = DictionaryConcrete::Create(256, nullptr);
        configuration->SetString("GPS_REGIONS", c.regions);
        static_cast<DictionaryCollection*>(facade->GetDictionaryCollection())
            ->SetDictionary(kServerConfiguration, configuration);
        char result[LobbyPersistentConcrete::kRegionTimesSize] = {};
        RefPtr<GetGpsRegionResponseTimesStrategy> probe = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
            GetGpsRegionResponseTimesStrategy(result, sizeof result, nullptr, nullptr);
        // Bounded, so a probe that never ends shows up as a wrong state below and does not hang
        // the test.
        for (int i = 0; i < 20 && probe->OperationProcess(nullptr); ++i) {
        }
        // FINISHED is expected for the list with "bad" in it too: a region without an answer is a
        // result, not a failure of the measurement.
        EXPECT_EQ(probe->GetState(), GetGpsRegionResponseTimesStrategy::FINISHED) << c.regions;
        EXPECT_STREQ(result, c.expected) << c.regions;
    }
    SetRegionProbeApi(&FakeProbes::kNoManagerApi);
    // Without a probe manager the measurement fails with an empty result.
    char result[LobbyPersistentConcrete::kRegionTimesSize] = "x";
    // The buffer starts as "x", so the empty string below shows that the failing strategy cleared
    // it and did not just leave it alone.
    RefPtr<GetGpsRegionResponseTimesStrategy> probe = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        GetGpsRegionResponseTimesStrategy(result, sizeof result, nullptr, nullptr);
    EXPECT_FALSE(probe->OperationProcess(nullptr));
    EXPECT_EQ(probe->GetState(), GetGpsRegionResponseTimesStrategy::FAILED);
    EXPECT_STREQ(result, "");
    // Puts the real probes back, and the next line takes the made-up configuration out of the
    // shared collection.
    SetRegionProbeApi(nullptr);
    static_cast<DictionaryCollection*>(facade->GetDictionaryCollection())->RemoveDictionary(kServerConfiguration);
}

TEST_F(LobbyTest, ThePersistentLobbyMeasuresTheServersRegionOnceAndThenAnswersTheText) {
    // pelld names its rebroadcaster as the one region and answers its probes:
    // the network library's look-up and probe measure it.
    ASSERT_TRUE(PumpUntil([&] { return persistent->GetGpsRegionResponseTimes() != nullptr; }));
    // The getter gives null until the measurement is done, so the text is read only after the wait
    // above.
    const std::string times = persistent->GetGpsRegionResponseTimes();
    ASSERT_FALSE(times.empty());
    // Regions are separated by commas, so none here means a single region. A failed probe would
    // read as -1 and fail the check for a positive time.
    EXPECT_EQ(times.find(','), std::string::npos);
    EXPECT_GT(atoi(times.c_str()), 0) << times;
}

}  // namespace
}  // namespace QuibTest
