// The ad manager: the uninitialised manager the system leaves in place, the
// checks of the initialisation structure, the kit's start-up record, and the
// state machine from connection through zones to disconnection against the
// kit stand-in serving files from a temporary folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/admanager/admanager_fixture.h"

namespace {

using AdManager::AdManagerConcrete;
using AdTest::AdManagerTest;

// Matched as a part of the reported message, so it must agree with the manager's text character by
// character.
constexpr const char kNotInitialized[] = "AdManagerAbstract: AdManager not initialized, all operations are inoperative.";

// A media folder with one service folder, removed again at the end.
class MediaFolder {
  public:
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a literal.
    MediaFolder() {
        char pattern[] = "/tmp/zq_adkit_XXXXXX";
        m_Root = mkdtemp(pattern);
        adkit::SetMediaFolder(m_Root.c_str());
    }
    // Runs when the test body ends, before the fixture's destructor shuts the manager down and
    // clears the kit's folder setting.
    ~MediaFolder() { std::filesystem::remove_all(m_Root); }
    void AddService(const char* service) { std::filesystem::create_directories(m_Root / service); }
    // Creates the service folder first, since opening an output file does not create its
    // directories.
    void AddMedia(const char* service, const char* file, const std::string& bytes) {
        AddService(service);
        std::ofstream(m_Root / service / file, std::ios::binary) << bytes;
    }

  private:
    std::filesystem::path m_Root;
};

// Polls for about two seconds, 400 rounds of 5 ms, and looks once more after the last sleep. It
// returns as soon as the condition holds, so the limit costs time only when a test is failing.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Uses the shared instance, which this test leaves uninitialised, and not the fixture's own
// manager.
TEST_F(AdManagerTest, TheHostsCallsOnTheUninitialisedManagerReportAndDoNothing) {
    AdManagerConcrete& instance = AdManagerConcrete::GetInstance();
    instance.ZoneEnter("TestZone2");
    instance.CreateAdElement("Test2", &observer, 0);
    instance.ZoneLeave("TestZone2");
    EXPECT_STREQ(instance.GetCurrentZone(), "");
    instance.Connect("player");
    instance.Tick();
    // Six calls come before this count and five reports are expected, so an extra report fails the
    // test as well as a missing one.
    EXPECT_EQ(debug.Count(kNotInitialized), 5);
    EXPECT_EQ(instance.GetState(), 0);
    EXPECT_STREQ(instance.GetVersion(), "1.02.04");
    EXPECT_EQ(observer.downloads.load(), 0);
}

// Each case breaks one field of a structure that is otherwise valid, so the condition reported can
// come from that field alone.
TEST_F(AdManagerTest, EveryBrokenConditionOfTheInitStructureIsReported) {
    struct Case {
        void (*breakIt)(AdManager::AdManagerInitInfo&);
        const char* condition;
    } cases[] = {
        {[](auto& i) { i.pSKU = nullptr; }, "(pInitInfo->pSKU != NULL)"},
        {[](auto& i) { i.pSKUVersion = nullptr; }, "(pInitInfo->pSKUVersion != NULL)"},
        {[](auto& i) { i.uMaxElementsPerZone = 65; }, "(pInitInfo->uMaxElementsPerZone <= ADMANAGER_ELEMENTSPERZONE_MAX)"},
        {[](auto& i) { i.eAngleUnits = AdManager::ADELEMENTANGLE_NONE; },
         "(pInitInfo->eAngleUnits != AdManager::ADELEMENTANGLE_NONE)"},
        {[](auto& i) { i.eSizeUnits = AdManager::ADELEMENTSIZE_NONE; },
         "(pInitInfo->eSizeUnits != AdManager::ADELEMENTSIZE_NONE)"},
        {[](auto& i) { i.pZoneMap = nullptr; }, "(pInitInfo->pZoneMap != NULL)"},
        {[](auto& i) { i.uScreenHeight = 0; }, "(pInitInfo->uScreenHeight > 0)"},
        {[](auto& i) { i.uScreenWidth = 0; }, "(pInitInfo->uScreenWidth > 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        AdManagerConcrete fresh;
        // A fresh copy for each case keeps one broken field from leaking into the next.
        AdManager::AdManagerInitInfo broken = info;
        c.breakIt(broken);
        fresh.Initialize(&broken);
        EXPECT_FALSE(fresh.IsInitialized());
        EXPECT_EQ(fresh.GetState(), 0);
        // Reports pile up over the loop, but the condition texts differ and the brackets close
        // them, so pSKU does not also match pSKUVersion.
        EXPECT_EQ(debug.Count(std::string("Error in init structure, parameter [") + c.condition + "]"), 1);
    }
    // The general report comes once for each refused structure, here eight times, beside the one
    // that names the condition.
    EXPECT_EQ(debug.Count("called with invalid startup parameters."), int(std::size(cases)));
    manager.Initialize(nullptr);
    EXPECT_EQ(debug.Count("called with NULL initialize structure."), 1);
    EXPECT_EQ(manager.GetState(), 0);
}

TEST_F(AdManagerTest, TheKitsStartUpRecordIsRecoded) {
    // The fixture's manager has not been initialised at this point, so these are the values the
    // record starts with.
    EXPECT_EQ(manager.GetClientRecord().iAngleUnits, 3);
    EXPECT_EQ(manager.GetClientRecord().iSizeUnits, 2);
    const uint8_t key[4] = {1, 2, 3, 4};
    info.pPublicKey = key;
    info.uConfigFlags = AdManager::bFlushMediaBuffer | AdManager::bCreateDebugCSV | AdManager::bEnableFastNetwork |
                        AdManager::bEnableSmallNetwork;
    // Known units come out one lower for the kit: angle 2 becomes 1 and size 1 becomes 0. Size 7
    // is no known unit and becomes 2, the value the record starts with.
    struct Case {
        int32_t angle, size, kitAngle, kitSize;
    } cases[] = {{2, 1, 1, 0}, {3, 2, 2, 1}, {1, 7, 0, 2}};
    for (const Case& c : cases) {
        AdManagerConcrete fresh;
        info.eAngleUnits = c.angle;
        info.eSizeUnits = c.size;
        fresh.Initialize(&info);
        EXPECT_EQ(fresh.GetClientRecord().iAngleUnits, c.kitAngle);
        EXPECT_EQ(fresh.GetClientRecord().iSizeUnits, c.kitSize);
        // The four flags asked for come out as the four bits set in 0x65, the same in each case.
        EXPECT_EQ(fresh.GetClientRecord().uFlags, 0x65);
        fresh.Shutdown();
    }
    // The key bytes 1, 2, 3, 4 are printed as one 32-bit word read in little-endian order, so the
    // last byte stands first.
    EXPECT_TRUE(debug.Printed("\t                    pPublicKey : [04030201...]"));
    EXPECT_TRUE(debug.Printed("\t\tTestZone2=Test1,Test2"));
    // Comes from the third case, whose size unit 7 has no name to print.
    EXPECT_TRUE(debug.Printed("\t                    eSizeUnits : [Unknown]"));
}

// Follows one element through its whole life: zone asked for while offline, connection, download,
// view, and removal when the zone is left.
TEST_F(AdManagerTest, AZoneEnteredBeforeTheConnectionIsEnteredOnTheTickThatConnects) {
    MediaFolder media;
    media.AddMedia("svc", "Test2.png", "PNGBYTES");
    manager.Initialize(&info);
    EXPECT_EQ(manager.GetState(), 1);
    // The zone becomes current at once although the state stays at 1; the entry itself waits for
    // the connection.
    manager.ZoneEnter("TestZone2");
    EXPECT_TRUE(debug.Printed("AdManagerAbstract::ZoneEnter [TestZone2] - waiting for the client to go online"));
    EXPECT_STREQ(manager.GetCurrentZone(), "TestZone2");
    manager.Connect("player");
    manager.Tick();
    EXPECT_EQ(manager.GetState(), 3);
    // One tick passes through connected on its way into the zone, so the recorder sees 2 before 3
    // even though the test finds only 3.
    EXPECT_EQ(states.states, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_STREQ(adkit::GetZone(manager.GetClient()), "TestZone2");

    // An element of the zone connects at once and the kit serves its file.
    manager.CreateAdElement("Test2", &observer, 77);
    // Download and view arrive on their own time, so both are awaited before the results are read.
    ASSERT_TRUE(WaitFor([&] { return observer.completes.load() > 0 && observer.views.load() > 0; }));
    {
        // Held for this block alone, so that the kit's later calls to the observer are not kept
        // waiting.
        std::lock_guard<std::mutex> lock(observer.mutex);
        EXPECT_EQ(observer.lastData, "PNGBYTES");
        EXPECT_EQ(observer.lastType, 3u);
        EXPECT_EQ(observer.lastContext, 77u);
    }
    AdManager::AdElement* element = manager.FindAdElement("Test2");
    ASSERT_NE(element, nullptr);
    EXPECT_NE(element->GetAssetId(), 0u);
    // The view state may lag behind the observer's first view call, so it gets a wait of its own.
    EXPECT_TRUE(WaitFor([&] { return element->GetViewState() == 3; }));

    // Leaving destroys the elements and falls back to connected; the zone stays current.
    manager.ZoneLeave(nullptr);
    EXPECT_EQ(manager.GetState(), 2);
    EXPECT_EQ(manager.FindAdElement("Test2"), nullptr);
    EXPECT_STREQ(manager.GetCurrentZone(), "TestZone2");
    EXPECT_TRUE(manager.Disconnect(0, nullptr));
    EXPECT_EQ(manager.GetState(), 1);
    // The process-wide allocator outlives each manager: a later one re-initialising it is reported.
    for (const AdTest::Report& r : debug.reports)
        if (r.message.find("already initialized") == std::string::npos) ADD_FAILURE() << r.message;
}

// Connect is called once; the name it was given is kept, and a later tick tries again by itself.
TEST_F(AdManagerTest, AFailedConnectionIsRetriedEveryTick) {
    MediaFolder media;
    manager.Initialize(&info);
    manager.Connect("player");
    // The media folder has no "svc" folder yet, so the service cannot be reached and the state
    // stays at 1.
    manager.Tick();
    EXPECT_TRUE(debug.Printed("AdManagerAbstract::Failed to connect [name=player][service=svc]"));
    EXPECT_EQ(manager.GetState(), 1);
    media.AddService("svc");
    manager.Tick();
    EXPECT_EQ(manager.GetState(), 2);
    EXPECT_TRUE(debug.Printed("AdManagerAbstract::Connected [name=player][service=svc]"));
}

TEST_F(AdManagerTest, ElementsAreCreatedOnlyFromTheCurrentZone) {
    MediaFolder media;
    media.AddService("svc");
    manager.Initialize(&info);
    manager.ZoneEnter("Nowhere");
    // An initialised manager without a zone answers null, where the uninitialised one answers an
    // empty string.
    EXPECT_EQ(manager.GetCurrentZone(), nullptr);
    EXPECT_EQ(debug.Count("Could not find zone [Nowhere] in zone map."), 1);
    manager.ZoneLeave(nullptr);  // no current zone: nothing happens
    EXPECT_TRUE(!debug.Printed("ZoneLeave"));

    manager.ZoneEnter("TestZone2");
    manager.CreateAdElement("Test3", &observer, 0);  // an element of TestZone1 only
    manager.CreateAdElement("Test3", &observer, 0);
    // Two identical requests give one report at level 1 and one at level 0, so a repeated request
    // is reported at a different level from the first.
    EXPECT_EQ(debug.Count("Requested element [Test3] does not exist in the current zone [TestZone2]", 1), 1);
    EXPECT_EQ(debug.Count("Requested element [Test3] does not exist in the current zone [TestZone2]", 0), 1);
    manager.CreateAdElement(nullptr, &observer, 0);
    manager.CreateAdElement("", &observer, 0);
    // A null name and an empty one are refused with different messages, so each is counted by
    // itself.
    EXPECT_EQ(debug.Count("with a <null> element name."), 1);
    EXPECT_EQ(debug.Count("with an empty [\"\"] name."), 1);
    manager.ZoneLeave("Elsewhere");
    EXPECT_EQ(debug.Count("AdManagerAbstract::ZoneLeave Could not find zone [Elsewhere]"), 1);
}

// Covers an element made in state 2, after the zone was left but while the client is still online.
TEST_F(AdManagerTest, ConnectedOutsideAZoneAnElementConnectsAtOnce) {
    MediaFolder media;
    media.AddService("svc");
    manager.Initialize(&info);
    manager.ZoneEnter("TestZone2");
    manager.Connect("player");
    manager.Tick();
    ASSERT_EQ(manager.GetState(), 3);
    manager.ZoneLeave("TestZone2");
    // The zone is still the current one after it was left, yet a tick does not enter it again: the
    // state stays at 2.
    manager.Tick();
    ASSERT_EQ(manager.GetState(), 2);

    // Set before the element is created, because the question about the download may come at any
    // time after that.
    observer.wantMedia = false;
    manager.CreateAdElement("Test1", &observer, 0);
    // FindAdElement answers the base type, and IsConnected is asked of the concrete one.
    auto* element = static_cast<AdManager::AdElementConcrete*>(manager.FindAdElement("Test1"));
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->IsConnected());
    // Entering the zone again makes the pool connect its elements: this one
    // already is, and stays so without a second connect (each visit to a
    // screen with an ad would warn of one).
    manager.ZoneEnter("TestZone2");
    manager.Tick();
    EXPECT_TRUE(element->IsConnected());
    EXPECT_EQ(debug.Count("AdElementConcrete: Element [Test1] Already Connected!", 0), 0);
    // The kit serves nothing to an element that declines the download.
    EXPECT_TRUE(WaitFor([&] { return observer.completes.load() > 0; }));
    std::lock_guard<std::mutex> lock(observer.mutex);
    EXPECT_EQ(observer.lastData, "");
}

// The second Suspend must change nothing, and a single Resume has to undo both.
TEST_F(AdManagerTest, SuspendAndResumeReachTheKitOnce) {
    MediaFolder media;
    media.AddService("svc");
    manager.Initialize(&info);
    manager.Connect("player");
    manager.Tick();
    manager.Suspend();
    manager.Suspend();
    EXPECT_EQ(adkit::GetState(manager.GetClient()), adkit::kStatePaused);
    manager.Resume();
    EXPECT_NE(adkit::GetState(manager.GetClient()), adkit::kStatePaused);
    manager.SetKitOption(9);
    EXPECT_EQ(manager.QueryKitOption(), 9u);
}

}  // namespace
