// Debug clients and the debug manager: slots by module name, switches from
// the configuration text and from UpdateSettings, lines printed as text, the
// log file, rescanning, and the bounded configuration file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "quib/core/base/facade_link.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/debug/debug_configuration_text.h"
#include "quib/core/debug/debug_manager_concrete.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

using Quib::DebugClient;
using Quib::DebugManagerConcrete;

// Each test writes its configuration first, then calls Start, then makes its clients: the manager
// reads the text when it is constructed, and a client registers when it is constructed, with the
// manager linked at that moment.
class DebugManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { facade.debugManager.configuration = "LoginModule_verbosity=2 NewsModule_enabled=2"; }
    // The link is cleared first so that nothing can reach the manager while it goes. Dropping the
    // fixture's reference then destroys it, and only after that can the heap it came from be
    // empty.
    void TearDown() override {
        Quib::SetDebugManager(nullptr);
        manager = nullptr;
        EXPECT_EQ(facade.persistentHeap.Outstanding(), 0u);
    }

    // The manager is taken from the persistent heap so that TearDown can see whether it was
    // released. The RefPtr holds it before it is linked.
    DebugManagerConcrete* Start() {
        manager = new (__FILE__, __LINE__, 0, &facade.persistentHeap) DebugManagerConcrete();
        Quib::SetDebugManager(manager);
        return manager;
    }

    QuibTest::TestGameFacade facade;
    Quib::RefPtr<DebugManagerConcrete> manager;
};

TEST_F(DebugManagerTest, ConstructionPrintsAndReadsTheConfigurationOnce) {
    Start();
    // The whole list is compared, so any additional line printed during construction fails the
    // test.
    EXPECT_EQ(facade.debug.prints, (std::vector<std::string>{"QUIB version dev : Debug Manager initializing.",
                                                             "[DebugManager] DebugManager is enabled."}));
    EXPECT_EQ(facade.debugManager.reloads, 1);
    EXPECT_TRUE(manager->IsEnabled());
    // Slots start out enabled although no module has them yet, so a module without configuration
    // keys is on by default.
    for (uint32_t slot = 0; slot < DebugManagerConcrete::kMaximumModules; ++slot) {
        EXPECT_EQ(manager->GetEntry(slot).enabled, 1);
        EXPECT_EQ(manager->GetEntry(slot).registered, 0);
    }
}

TEST_F(DebugManagerTest, ThirtyThreeModulesFillTheTableAndTheLastGetsTheFallbackId) {
    Start();
    std::vector<std::unique_ptr<DebugClient>> clients;
    // Slots are given out in ascending order, and 32 clients use up ids 0 to 31.
    for (int i = 0; i < 32; ++i) {
        clients.push_back(std::make_unique<DebugClient>(("Module" + std::to_string(i)).c_str()));
        EXPECT_EQ(clients.back()->GetModuleId(), uint32_t(i));
    }
    EXPECT_TRUE(facade.debug.reports.empty());

    // The 33rd name finds no slot. The client still exists but holds the fallback id, and what it
    // prints is dropped.
    DebugClient late("Module32");
    EXPECT_EQ(late.GetModuleId(), DebugClient::kUnregistered);
    ASSERT_EQ(facade.debug.reports.size(), 1u);
    EXPECT_EQ(facade.debug.reports[0].severity, Quib::kSeverityAssertion);
    EXPECT_EQ(facade.debug.reports[0].message, "DebugManagerConcrete::Register - Registration failed. Module count exceeded!");

    facade.debug.Clear();
    late.Print(5, "gone");
    EXPECT_TRUE(facade.debug.prints.empty());

    // An equal name shares the registered slot, even with the table full.
    DebugClient twin("Module7");
    EXPECT_EQ(twin.GetModuleId(), 7u);
    twin.Print(0, "shared");
    EXPECT_EQ(facade.debug.prints, (std::vector<std::string>{"[Module7] (Time Unknown) shared"}));

    // Unregistering frees the slot for a new name.
    manager->Unregister(clients[3].get());
    EXPECT_EQ(clients[3]->GetModuleId(), DebugClient::kUnregistered);
    DebugClient newcomer("Newcomer");
    // Slot 3 is the only free one, so the new name must get it.
    EXPECT_EQ(newcomer.GetModuleId(), 3u);
}

TEST_F(DebugManagerTest, LongNamesAreCutTo31CharactersForClientAndTable) {
    Start();
    // 40 characters, of which 31 remain. Client and table must cut at the same place, otherwise a
    // long name would not match its own slot when looked up again.
    const std::string name(40, 'n');
    DebugClient client(name.c_str());
    EXPECT_EQ(std::string(client.GetModuleName()), name.substr(0, 31));
    EXPECT_EQ(std::string(manager->GetEntry(client.GetModuleId()).name), name.substr(0, 31));
}

TEST_F(DebugManagerTest, VerbosityAndEnabledComeFromTheConfigurationAndUpdateSettings) {
    // Replaces the text from SetUp, which has an effect only because Start has not run yet.
    facade.debugManager.configuration = "LoginModule_verbosity=2 NewsModule_enabled=2 TickerModule_enabled=0";
    Start();
    DebugClient login("LoginModule");
    DebugClient news("NewsModule");
    DebugClient ticker("TickerModule");
    DebugClient other("OperationModule");
    facade.debug.Clear();

    // With verbosity 2, level 1 is dropped and 2 passes, so the threshold itself is included. Read
    // as signed, 0xFFFFFFFF would be -1 and would be dropped.
    login.Print(1, "below");
    login.Print(2, "at %d", 2);
    login.Print(0xFFFFFFFFu, "high");  // levels compare unsigned
    news.Print(9, "off: only exactly 1 switches a module on from the file");
    ticker.Print(9, "off");
    other.Print(0, "defaults: verbosity 0, on");
    EXPECT_EQ(facade.debug.prints, (std::vector<std::string>{"[LoginModule] (Time Unknown) at 2",
                                                             "[LoginModule] (Time Unknown) high",
                                                             "[OperationModule] (Time Unknown) defaults: verbosity 0, on"}));

    // Here any non-zero value switches on; absent keys keep the current values.
    facade.debug.Clear();
    // The keys have no module prefix here, because the module is named by the first argument. The
    // same value 2 that left the module off in the configuration text now switches it on.
    manager->UpdateSettings("NewsModule", "enabled=2");
    manager->UpdateSettings("LoginModule", "verbosity=0");
    // No slot has this name, so the call must leave the registered modules as they are.
    manager->UpdateSettings("Nobody", "enabled=0");
    news.Print(0, "on");
    login.Print(0, "all");
    // Only verbosity was given in the update, so the enabled switch keeps its value.
    EXPECT_EQ(manager->GetEntry(login.GetModuleId()).enabled, 1);
    EXPECT_EQ(facade.debug.prints,
              (std::vector<std::string>{"[NewsModule] (Time Unknown) on", "[LoginModule] (Time Unknown) all"}));
    // One text can carry both keys, and each is applied.
    manager->UpdateSettings("NewsModule", "verbosity=4 enabled=0");
    EXPECT_EQ(manager->GetEntry(news.GetModuleId()).verbosity, 4u);
    EXPECT_EQ(manager->GetEntry(news.GetModuleId()).enabled, 0);
}

TEST_F(DebugManagerTest, TextsAreNeverUsedAsFormats) {
    Start();
    DebugClient client("StreamModule");
    facade.debug.Clear();
    // The percent signs in an argument must come out unchanged; formatting the finished line a
    // second time would read them as conversions with no arguments behind them.
    client.Print(0, "%s", "100%s %n %d");
    // Log takes a finished text, so even its message is printed as it stands, whereas LogByName on
    // the next line formats its arguments into the line once.
    manager->Log(client.GetModuleId(), 0, "%s%s%s");
    manager->LogByName("Observable", "%s", "%x%p");
    Quib::LogThroughDebugManager("Observable", "%s as text");
    EXPECT_EQ(facade.debug.prints, (std::vector<std::string>{"[StreamModule] (Time Unknown) 100%s %n %d",
                                                             "[StreamModule] (Time Unknown) %s%s%s",
                                                             "[Observable] (Time Unknown) %x%p",
                                                             "[Observable] (Time Unknown) %s as text"}));
}

TEST_F(DebugManagerTest, LongLinesAreCutAndTheGuardHolds) {
    Start();
    DebugClient client("ImageModule");
    facade.debug.Clear();
    // Far longer than a line may be, so both ways of printing have to cut it.
    const std::string text(2000, 'x');
    client.Print(0, "%s", text.c_str());
    manager->LogByName("AnyName", "%s", text.c_str());
    ASSERT_EQ(facade.debug.prints.size(), 2u);
    // The limit covers the prefix too: "[ImageModule] (Time Unknown) " takes 29 characters and
    // leaves 733 for the rest, while the shorter "[AnyName]" prefix takes 25 and leaves 737. Both
    // lines therefore end at the same length.
    EXPECT_EQ(facade.debug.prints[0].size(), 762u);
    EXPECT_EQ(facade.debug.prints[1].size(), 762u);
    EXPECT_EQ(facade.debug.prints[1].rfind("[AnyName] (Time Unknown) xxx", 0), 0u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(DebugManagerTest, RescanResetsModulesWhoseKeysWereRemoved) {
    facade.debugManager.configuration = "LoginModule_verbosity=3 LoginModule_enabled=0 NewsModule_verbosity=1";
    Start();
    DebugClient login("LoginModule");
    DebugClient news("NewsModule");
    EXPECT_EQ(manager->GetEntry(login.GetModuleId()).verbosity, 3u);
    EXPECT_EQ(manager->GetEntry(login.GetModuleId()).enabled, 0);

    // The new text is only stored in the facade; the manager does not see it until RescanConfig
    // asks for a reload.
    facade.debugManager.configuration = "NewsModule_verbosity=5";
    // A setting made by hand, which the rescan must throw away along with the old configuration.
    manager->UpdateSettings("LoginModule", "verbosity=9");
    facade.debug.Clear();
    manager->RescanConfig();
    // The first reload came from construction.
    EXPECT_EQ(facade.debugManager.reloads, 2);
    // Neither the 3 of the old text nor the 9 set by hand survives. A module with no keys returns
    // to verbosity 0 and enabled 1, which is why a rescan has to reset the slots before applying
    // the text.
    EXPECT_EQ(manager->GetEntry(login.GetModuleId()).verbosity, 0u);
    EXPECT_EQ(manager->GetEntry(login.GetModuleId()).enabled, 1);
    EXPECT_EQ(manager->GetEntry(news.GetModuleId()).verbosity, 5u);
    EXPECT_EQ(facade.debug.prints, (std::vector<std::string>{"[DebugManager] RescanConfig: Reloading configuration from disk."}));
}

TEST_F(DebugManagerTest, TheLogFileTakesEveryAcceptedLineWhateverItsLevel) {
    facade.debugManager.configuration = "LoginModule_verbosity=2";
    Start();
    DebugClient login("LoginModule");
    EXPECT_TRUE(manager->StartLoggingToFile("vorolog.txt"));
    EXPECT_TRUE(manager->StartLoggingToFile("other"));  // already open: no second open
    EXPECT_EQ(facade.debugManager.opened, (std::vector<std::string>{"vorolog.txt"}));

    facade.debug.Clear();
    // Level 0 is below the module's verbosity 2, so this line reaches the file but is not printed.
    // LogByName takes no level, and its line goes to both.
    login.Print(0, "quiet");
    manager->LogByName("Named", "n=%d", 7);
    EXPECT_EQ(facade.debugManager.logLines,
              (std::vector<std::string>{"[Time Unknown] Starting DebugManager log session.",
                                        "[LoginModule] (Time Unknown) quiet", "[Named] (Time Unknown) n=7"}));
    EXPECT_EQ(facade.debug.prints, (std::vector<std::string>{"[Named] (Time Unknown) n=7"}));

    manager->StopLoggingToFile();
    EXPECT_EQ(facade.debugManager.closes, 1);
    login.Print(5, "after");
    // Once the log is closed, a line that passes the level is printed only. The three lines are
    // the session header and the two from above.
    EXPECT_EQ(facade.debugManager.logLines.size(), 3u);

    facade.debugManager.openSucceeds = false;
    EXPECT_FALSE(manager->StartLoggingToFile("unwritable"));
    // A failed open writes no session header either.
    EXPECT_EQ(facade.debugManager.logLines.size(), 3u);

    // Destruction (through disabling) closes an open log.
    facade.debugManager.openSucceeds = true;
    EXPECT_TRUE(manager->StartLoggingToFile("again"));
    // The fixture still holds a reference after the link is cleared, so the manager is destroyed
    // by the next line. That makes the second close, after the one from StopLoggingToFile.
    Quib::SetDebugManager(nullptr);
    manager = nullptr;
    EXPECT_EQ(facade.debugManager.closes, 2);
    EXPECT_EQ(facade.debug.prints.back(), "[DebugManager] DebugManager is disabled.");
}

TEST_F(DebugManagerTest, ADisabledManagerRefusesWithWarningsAndKeepsEarlyClientsOut) {
    Start();
    // Registered while the manager is enabled, so it has slot 0 and keeps it through everything
    // below.
    DebugClient before("LoginModule");
    manager->Disable();
    EXPECT_FALSE(manager->IsEnabled());
    facade.debug.Clear();

    // Eight calls on a disabled manager, but only five make a warning: Log, LogByName and
    // RescanConfig return silently. The warnings are compared by position, so the calls and the
    // list below must stay in the same order.
    manager->Disable();
    manager->Unregister(&before);
    EXPECT_FALSE(manager->StartLoggingToFile("x"));
    manager->StopLoggingToFile();
    manager->UpdateSettings("LoginModule", "enabled=0");
    manager->Log(0, 0, "dropped");
    manager->LogByName("Named", "dropped");
    manager->RescanConfig();
    const std::vector<std::string> warnings = {
        "DebugManagerConcrete::Disable: DebugManager is not initalized.",
        "DebugManagerConcrete::Unregister - Unregistration failed. DebugManager is disabled.",
        "DebugManagerConcrete::StartLoggingToFile - Logging failed. DebugManager is disabled.",
        "DebugManagerConcrete::StopLoggingToFile - Log file not open. DebugManager is disabled.",
        "DebugManagerConcrete::UpdateSettings - Update failed. DebugManager is disabled."};
    ASSERT_EQ(facade.debug.reports.size(), warnings.size());
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_EQ(facade.debug.reports[i].message, warnings[i]);
        EXPECT_EQ(facade.debug.reports[i].severity, Quib::kSeverityWarning);
    }
    EXPECT_TRUE(facade.debug.prints.empty());
    // The refused Unregister did not touch the client, which still holds its slot.
    EXPECT_EQ(before.GetModuleId(), 0u);

    // Registration is tried only when a client is constructed. This one gets the fallback id and
    // stays out even after the manager is enabled again.
    DebugClient whileDisabled("NewsModule");
    EXPECT_EQ(whileDisabled.GetModuleId(), DebugClient::kUnregistered);
    manager->Enable();
    // Drops what the first Enable printed, so that only the report of the second one is counted.
    facade.debug.Clear();
    manager->Enable();
    ASSERT_EQ(facade.debug.reports.size(), 1u);
    EXPECT_EQ(facade.debug.reports[0].message, "DebugManagerConcrete::Enable - DebugManager is already initalized.");
    whileDisabled.Print(9, "still out");
    // Disabling and enabling does not clear the table, so the old client prints again without
    // registering anew.
    before.Print(9, "still in");
    EXPECT_EQ(facade.debug.prints, (std::vector<std::string>{"[LoginModule] (Time Unknown) still in"}));

    facade.debug.Clear();
    // Valid slots are 0 to 31, so 32 is the first id past the table.
    manager->Log(32, 0, "nowhere");
    ASSERT_EQ(facade.debug.reports.size(), 1u);
    EXPECT_EQ(facade.debug.reports[0].message, "DebugManagerConcrete::Log - Invalid module specified.");
}

// Only the facade exists here and no manager is linked, so a client must cope with having nothing
// to register with.
TEST(DebugManagerWithoutManager, ClientsStayUnregisteredAndSilent) {
    QuibTest::TestGameFacade facade;
    DebugClient client("OperationModule");
    EXPECT_EQ(client.GetModuleId(), DebugClient::kUnregistered);
    client.Print(0, "nothing");
    EXPECT_TRUE(facade.debug.prints.empty());
}

// The bounded configuration file: what the host reads for the manager.
class DebugConfigurationTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the directory name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/zq_dbgcfg_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The file goes first because rmdir removes only empty directories. A test that already
        // removed it loses nothing, as the failed call is ignored.
        std::remove(Path().c_str());
        rmdir(dir.c_str());
    }
    std::string Path() const { return dir + "/" + Quib::kDebugManagerConfigurationFile; }
    // The temporary stream is closed at the end of the statement, so the content is in the file
    // before a test reads it. Binary mode keeps the byte count exact.
    void Write(const std::string& content) const { std::ofstream(Path(), std::ios::binary) << content; }

    std::string dir;
    Quib::DebugConfigurationText text;
};

TEST_F(DebugConfigurationTextTest, TheTextIsBoundedAndAlwaysTerminated) {
    constexpr size_t kCapacity = Quib::DebugConfigurationText::kCapacity;
    // A file of exactly kCapacity bytes is kept whole, so the terminator needs room beyond the
    // capacity. One that is 900 bytes longer is cut, and an empty file is a successful read that
    // gives an empty text.
    struct Case {
        size_t fileSize;
        size_t textSize;
    } cases[] = {{0, 0}, {10, 10}, {kCapacity - 1, kCapacity - 1}, {kCapacity, kCapacity}, {kCapacity + 900, kCapacity}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileSize);
        Write(std::string(c.fileSize, 'k'));
        // The same object is read into each time, so every read must also replace the text from
        // the case before.
        ASSERT_TRUE(text.Read(Path().c_str()));
        EXPECT_EQ(std::string(text.GetText()), std::string(c.textSize, 'k'));
    }
}

TEST_F(DebugConfigurationTextTest, AMissingFileKeepsThePreviousTextAndTheManagerReadsIt) {
    Write("LoginModule_verbosity=2 LoginModule_enabled=0");
    ASSERT_TRUE(text.Read(Path().c_str()));
    std::remove(Path().c_str());
    // A failed read must leave the buffer alone, so the manager goes on with the last good
    // configuration.
    EXPECT_FALSE(text.Read(Path().c_str()));
    EXPECT_STREQ(text.GetText(), "LoginModule_verbosity=2 LoginModule_enabled=0");
    EXPECT_FALSE(text.Read(nullptr));

    QuibTest::TestGameFacade facade;
    facade.debugManager.configuration = text.GetText();
    // Constructed after the configuration is set, because the constructor reads it. Being a local,
    // the manager must be unlinked before the test ends, or the global link would point at a dead
    // object.
    DebugManagerConcrete manager;
    Quib::SetDebugManager(&manager);
    DebugClient login("LoginModule");
    Quib::SetDebugManager(nullptr);
    // The entry outlasts the unlinking, since the table belongs to the manager and not to the
    // link.
    EXPECT_EQ(manager.GetEntry(login.GetModuleId()).verbosity, 2u);
    EXPECT_EQ(manager.GetEntry(login.GetModuleId()).enabled, 0);
}

}  // namespace
